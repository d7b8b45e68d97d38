// Runs one scenario named on the command line: `probe NAME`.
#include "probe.h"

#include <cstdio>

std::map<std::string, std::function<void()>>& probe_scenarios()
{
    static std::map<std::string, std::function<void()>> scenarios;
    return scenarios;
}

int main(int argc, char** argv)
{
    if (argc < 2 || probe_scenarios().count(argv[1]) == 0) {
        fprintf(stderr, "probe: unknown scenario\n");
        return 2;
    }
    probe_scenarios().at(argv[1])();
    fprintf(stderr, "probe: scenario returned\n");
    return 3;
}
