/*
 * Builds tavrel-cli's short answers to a command line it cannot take. unknownVerb walks the
 * arguments to find the first word that is neither an option nor an option's value. If that word
 * names no verb, unknownVerbText reports it and asks nearestWord, which ranks the verbs by
 * editDistance, for a suggestion. printUsageError prints only the first line of an error text,
 * then the pointer to --help.
 */
#include "app/cli/usage.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

namespace tavrel::cli {

namespace {

// Edits (a letter changed, missing, added, or two neighbours swapped) that
// turn a into b, letters compared regardless of case.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    // d[i][j] holds the edits between the first i letters of a and the first j of b; row and
    // column 0 count pure additions or removals.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // An adjacent swap counts as one edit, so "stauts" to "status" costs 1, not 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearestWord(std::string_view word, const std::vector<std::string>& words)
{
    // Two edits at most, and never more than half the word: "x" is no verb mistyped.
    const std::size_t allowed = std::min<std::size_t>(2, word.size() / 2);
    std::string nearest;
    // best starts one past the limit, so farther words are never taken, and on a tie the earlier
    // verb wins. A one-letter word gets limit 0, so it matches only itself ignoring case; "stauts"
    // gets 2.
    std::size_t best = allowed + 1;
    for (const auto& candidate : words) {
        const std::size_t distance = editDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string unknownVerbText(std::string_view word, const std::vector<std::string>& verbs)
{
    std::string text = "unknown verb '" + std::string(word) + "'";
    const std::string nearest = nearestWord(word, verbs);
    if (!nearest.empty())
        text += " (did you mean '" + nearest + "'?)";
    return text;
}

std::optional<std::string> unknownVerb(const CLI::App& app, int argc, const char* const* argv)
{
    std::vector<std::string> verbs;
    for (const CLI::App* verb : app.get_subcommands([](const CLI::App*) { return true; }))
        verbs.push_back(verb->get_name());
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" every argument is data, so no verb check is made.
        if (argument == "--")
            return std::nullopt;
        if (argument.size() > 1 && argument[0] == '-') {
            // An option that takes a value, given apart, is followed by it.
            const CLI::Option* option = app.get_option_no_throw(std::string(argument));
            // The next argument is skipped only for an option app knows, that expects at least one
            // item, and that was not written as "--name=value". An unknown option skips only
            // itself.
            if (option && option->get_items_expected_min() > 0 && argument.find('=') == std::string_view::npos)
                ++i;
            continue;
        }
        if (std::find(verbs.begin(), verbs.end(), argument) != verbs.end())
            return std::nullopt;
        return unknownVerbText(argument, verbs);
    }
    return std::nullopt;
}

std::string firstLine(std::string_view text)
{
    // With no line end, find_first_of gives npos and the whole text is kept.
    const auto end = text.find_first_of("\r\n");
    return std::string(text.substr(0, end));
}

void printUsageError(std::ostream& out, std::string_view text)
{
    out << "tavrel-cli: " << firstLine(text) << "\nRun 'tavrel-cli --help' for more.\n" << std::flush;
}

}  // namespace tavrel::cli
