// Scenarios for the probe program: each ends the process the way the
// library ends it, so the tests can check its output and status.
#ifndef BATCH2D_TESTS_PROBE_H
#define BATCH2D_TESTS_PROBE_H

#include <functional>
#include <map>
#include <string>

std::map<std::string, std::function<void()>>& probe_scenarios();

// Registers a scenario at static initialisation: `static ProbeScenario s{"name", fn};`
struct ProbeScenario {
    ProbeScenario(const std::string& name, std::function<void()> fn)
    {
        probe_scenarios()[name] = std::move(fn);
    }
};

#endif
