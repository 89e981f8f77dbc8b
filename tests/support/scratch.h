#pragma once
// Scratch folders and small file helpers shared by the tests.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrel::test {

namespace fs = std::filesystem;

// A fresh empty folder, removed with everything in it when the object ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::string readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const std::string& bytes);

// Every regular file below folder, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const fs::path& folder);

// Every regular file below folder with its bytes, by its relative path.
std::map<std::string, std::string> snapshotBelow(const fs::path& folder);

// names, sorted as filesBelow sorts.
std::vector<std::string> sorted(std::vector<std::string> names);

// Runs a shell command line; returns its exit status and what it printed on
// standard output (standard error is captured into errors when given).
struct CommandResult {
    int status = -1;
    std::string output;
    std::string errors;
};
CommandResult runShell(const std::string& commandLine);

// Quotes text for a POSIX shell.
std::string shellQuote(const std::string& text);

}  // namespace tavrel::test
