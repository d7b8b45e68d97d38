/*
 * Makes a uniquely named directory under the system's temporary path, writes files inside it and
 * deletes the whole tree on destruction.
 */
#include "support_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    path = pattern;
    // mkdtemp creates the directory with mode 0700, so other users could not enter it without
    // this.
    chmod(path.c_str(), 0755);
}

TempDir::~TempDir() { std::filesystem::remove_all(path); }

std::string TempDir::file(const std::string& name) const { return (path / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    std::filesystem::create_directories((path / name).parent_path());
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
}
