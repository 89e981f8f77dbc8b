/*
 * Gives each test its own temporary folder, reads and writes whole files as raw bytes, and lists
 * and snapshots folder trees by sorted relative path. It also runs shell command lines with their
 * output, errors and exit status captured. Failing to read, write or start a command throws
 * std::runtime_error.
 */
#include "support/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {

// mkdtemp replaces the XXXXXX in place and creates the folder exclusively, so two scratch folders
// never share a path; hence the writable std::string.
ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "tavrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Owner permissions are added back on the folder itself first, so a test that took them away
    // still lets remove_all in. The error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> filesBelow(const fs::path& folder)
{
    std::vector<std::string> names;
    // A missing folder gives an empty list instead of throwing. generic_string gives '/'
    // separators, and the sort makes the order independent of the directory walk.
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> snapshotBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& name : filesBelow(folder))
        files[name] = readBytes(folder / name);
    return files;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s'.
    for (const char ch : text) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

CommandResult runShell(const std::string& commandLine)
{
    // Standard error goes to a file named by process id and rand(), so several test processes do
    // not share it; it is read and removed after pclose.
    const fs::path errorsFile =
        fs::temp_directory_path()
        / ("tavrel-test-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    CommandResult result;
    FILE* pipe = ::popen((commandLine + " 2>" + shellQuote(errorsFile.string())).c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + commandLine);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    // -1 means the command did not exit normally, for example when a signal killed it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ignored;
    if (fs::exists(errorsFile)) {
        result.errors = readBytes(errorsFile);
        fs::remove(errorsFile, ignored);
    }
    return result;
}

}  // namespace tavrel::test
