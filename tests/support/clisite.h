#pragma once
// A scratch site and program folder for running the real tavrel-cli
// (TAVREL_CLI, defined for every test) on them.

#include "support/scratch.h"

#include <filesystem>
#include <string>

namespace tavrel::test {

struct CliSite {
    CliSite()
    {
        std::filesystem::create_directories(site);
        std::filesystem::create_directories(program);
    }
    // The command line that runs tavrel-cli with arguments on this program folder.
    std::string command(const std::string& arguments) const
    {
        return shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string()) + " " + arguments;
    }
    CommandResult run(const std::string& arguments) const { return runShell(command(arguments)); }
    std::string siteArg() const { return shellQuote(site.string()); }

    ScratchFolder root;
    std::filesystem::path site = root / "site";
    std::filesystem::path program = root / "program";
};

}  // namespace tavrel::test
