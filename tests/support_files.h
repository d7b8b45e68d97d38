// Scratch files: private temporary directories that clean up after
// themselves.
#ifndef BATCH2D_TESTS_SUPPORT_FILES_H
#define BATCH2D_TESTS_SUPPORT_FILES_H

#include <filesystem>
#include <string>

// A private directory, removed with everything in it when the value goes.
// It is reachable by the unprivileged user some tests run scenarios as.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix = "batch2d-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The path of name inside the directory.
    std::string file(const std::string& name) const;
    // Writes content to name (creating its directories) and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
};

#endif
