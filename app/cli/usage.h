#pragma once
// How tavrel-cli answers a command line it cannot take: one line that says
// what is wrong, and where the whole help is, as in
//   tavrel-cli: unknown verb 'stauts' (did you mean 'status'?)
//   Run 'tavrel-cli --help' for more.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace tavrel::cli {

// The word of words nearest to word, when it is near enough to be what was
// meant (a letter or two wrong, missing, added or swapped); else "".
std::string nearestWord(std::string_view word, const std::vector<std::string>& words);

// "unknown verb 'WORD'", with the nearest verb suggested when there is one.
std::string unknownVerbText(std::string_view word, const std::vector<std::string>& verbs);

// When the first word of the command line that is neither an option of
// app nor an option's value names none of app's verbs: unknownVerbText.
std::optional<std::string> unknownVerb(const CLI::App& app, int argc, const char* const* argv);

// The first line of text, without its line end.
std::string firstLine(std::string_view text);

// Writes the one line of a usage error and the hint to out.
void printUsageError(std::ostream& out, std::string_view text);

}  // namespace tavrel::cli
