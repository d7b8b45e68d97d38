// Under AddressSanitizer a refused allocation prints a warning of its own on
// standard error; tests of exact error output compare what is left.
#ifndef BATCH2D_TESTS_SANITIZER_NOISE_H
#define BATCH2D_TESTS_SANITIZER_NOISE_H

#include <sstream>
#include <string>

inline std::string without_sanitizer_lines(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("==", 0) == 0 &&
            line.find("AddressSanitizer failed to allocate") != std::string::npos)
            continue;
        kept += line + "\n";
    }
    return kept;
}

#endif
