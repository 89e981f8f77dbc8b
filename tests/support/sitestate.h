#pragma once
// The rule every site folder must keep after any command, whatever stopped
// an earlier one: each picture is either whole in the site folder or fully
// locked, and nothing else of a lock is lying about.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrel::test {

namespace fs = std::filesystem;

// What breaks the rule in site (with program folder program), one sentence
// each; empty when the site is sound. originals maps each picture name to
// its bytes. A picture is whole when it stands in the site with its bytes
// and has no page or script; locked when its page and script are exactly
// Tavrel's, every tile its script names is there, its backup holds its bytes
// and it is gone from the site. Besides, no tile that no live page script
// names, no temporary file and no open transaction record may be left.
std::vector<std::string> siteProblems(const fs::path& site, const fs::path& program,
                                      const std::map<std::string, std::string>& originals);

// Where the backup of picture name of site lives in program folder program.
fs::path backupFileOf(const fs::path& site, const fs::path& program, const std::string& name);

// "locked" or "whole" for picture name, as the rule above sees it.
bool isLocked(const fs::path& site, const std::string& name);

}  // namespace tavrel::test
