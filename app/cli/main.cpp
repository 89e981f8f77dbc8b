// tavrel-cli: locks, unlocks and lists the pictures of a site folder and
// edits the options, as the window does, for scripts.

#include "engine/commands.h"
#include "engine/pagefiles.h"
#include "engine/sitelisting.h"
#include "options/optionschoice.h"
#include "platform/failure.h"
#include "platform/programfolder.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace tavrel;

constexpr int exitDone = 0;
constexpr int exitNotDone = 1;
constexpr int exitUsage = 2;

constexpr const char* usageText =
    "Usage: tavrel-cli [--program-folder DIR] VERB ...\n"
    "\n"
    "  status DIR                 one line per picture of DIR: locked NAME or unlocked NAME\n"
    "  lock DIR NAME...|--all     lock the named pictures (a locked one gets new keys)\n"
    "  unlock DIR NAME...|--all   unlock the named pictures\n"
    "  options [--quality TEXT] [--key-length 10|50|100|1000] [--mosaic off|normal|reinforced]\n"
    "          [--private-metadata keep|remove]\n"
    "                             print the options, after changing and saving them if asked;\n"
    "                             remove: pictures stored whole are published without their\n"
    "                             location, camera serial, comments and other EXIF/XMP/IPTC data\n"
    "\n"
    "The program folder (options.dat and the backup folder) is the folder of this\n"
    "executable when it is writable, else the user's data folder (~/.local/share/Tavrel),\n"
    "unless --program-folder names another.\n"
    "Exit status: 0 when everything asked was done, 1 when something was not, 2 for a usage error.\n";

struct UsageError {
    std::string text;
};

// Prints engine messages as "Tavrel: <text>", clearing a progress line first.
class StderrMessages : public MessageSink {
public:
    void warning(std::string_view text) override
    {
        clearProgress();
        std::cerr << "Tavrel: " << text << '\n';
    }
    void showProgress(const std::string& line)
    {
        std::cerr << '\r' << line << "\x1b[K" << std::flush;
        progressShown_ = true;
    }
    void clearProgress()
    {
        if (progressShown_)
            std::cerr << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }

private:
    bool progressShown_ = false;
};

fs::path siteFolderFrom(const std::string& argument)
{
    fs::path folder = fs::path(argument).lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    // The tile folder is never worked on itself: its site folder is meant.
    if (folder.filename() == std::string(tileFolderName))
        folder = folder.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

ProtectionOptions loadOrWarn(const fs::path& programFolder, StderrMessages& messages)
{
    try {
        return loadOptions(optionsFilePath(programFolder));
    } catch (const Failure& failure) {
        messages.warning(std::string("Reading the options failed: ") + failure.what());
        return {};
    }
}

int status(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw UsageError{"status takes one folder"};
    for (const auto& node : siteNodes(siteFolderFrom(args[0])))
        std::cout << (node.locked ? "locked " : "unlocked ") << node.text << '\n';
    return exitDone;
}

int lockOrUnlock(Command command, const std::vector<std::string>& args, const fs::path& programFolder)
{
    if (args.size() < 2)
        throw UsageError{std::string(command == Command::Lock ? "lock" : "unlock")
                         + " takes a folder and picture names or --all"};
    const bool all = args.size() == 2 && args[1] == "--all";
    StderrMessages messages;
    const fs::path folder = siteFolderFrom(args[0]);
    const auto nodes = siteNodes(folder);

    std::vector<NavigatorNode> ticked;
    std::vector<std::string> notDone;
    if (all) {
        ticked = nodes;
    } else {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--all")
                throw UsageError{"--all stands alone after the folder"};
            bool found = false;
            for (const auto& node : nodes) {
                if (node.text == args[i]) {
                    ticked.push_back(node);
                    found = true;
                }
            }
            if (!found) {
                messages.warning(args[i] + " is no picture of " + displayPath(folder));
                notDone.push_back(args[i]);
            }
        }
    }

    const ProtectionOptions options = loadOrWarn(programFolder, messages);
    RandomGenerator random;
    const EngineContext context{folder, programFolder, options, messages, realFileSystem(), random};
    const bool terminal = isatty(fileno(stderr)) != 0;
    const char* doing = command == Command::Lock ? "Locking" : "Unlocking";
    CommandProgress progress;
    if (terminal && ticked.size() > 1) {
        progress = [&](std::size_t done, std::size_t total, const std::string& name) {
            if (done == total)
                messages.clearProgress();
            else
                messages.showProgress(std::string(doing) + " " + std::to_string(done + 1) + " of "
                                      + std::to_string(total) + ": " + name);
        };
    }
    const auto failed = runCommand(command, ticked, context, progress);
    notDone.insert(notDone.end(), failed.begin(), failed.end());
    if (notDone.empty())
        return exitDone;
    std::string list;
    for (const auto& name : notDone)
        list += (list.empty() ? "" : ", ") + name;
    messages.warning(std::to_string(notDone.size())
                     + (notDone.size() == 1 ? " picture was not " : " pictures were not ")
                     + (command == Command::Lock ? "locked: " : "unlocked: ") + list);
    return exitNotDone;
}

void printOptions(const ProtectionOptions& o)
{
    std::cout << "JpegQuality " << o.JpegQuality << '\n'
              << "MosaicReinforced " << o.MosaicReinforced << '\n'
              << "MosaicEnabled " << o.MosaicEnabled << '\n'
              << "TileWidth " << o.TileWidth << '\n'
              << "TileHeight " << o.TileHeight << '\n'
              << "KeyLength " << o.KeyLength << '\n'
              << "PrivateMetadataRemoved " << o.PrivateMetadataRemoved << '\n';
}

int options(const std::vector<std::string>& args, const fs::path& programFolder)
{
    StderrMessages messages;
    const fs::path file = optionsFilePath(programFolder);
    ProtectionOptions record;
    try {
        record = loadOptions(file);
    } catch (const Failure& failure) {
        if (args.empty()) {
            messages.warning(std::string("Reading the options failed: ") + failure.what());
            return exitNotDone;
        }
    }
    OptionsChoice choice = choiceFromOptions(record);
    bool changed = false;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            throw UsageError{args[i] + " needs a value"};
        const std::string& value = args[i + 1];
        if (args[i] == "--quality") {
            choice.qualityText = value;
        } else if (args[i] == "--key-length") {
            std::optional<int> button;
            for (std::size_t b = 0; b < keyLengthChoices.size(); ++b) {
                if (value == std::to_string(keyLengthChoices[b]))
                    button = static_cast<int>(b);
            }
            if (!button)
                throw UsageError{"--key-length takes 10, 50, 100 or 1000"};
            choice.keyLengthButton = button;
        } else if (args[i] == "--mosaic") {
            if (value == "off") {
                choice.mosaicActivated = false;
            } else if (value == "normal" || value == "reinforced") {
                choice.mosaicActivated = true;
                choice.reinforced = value == "reinforced";
            } else {
                throw UsageError{"--mosaic takes off, normal or reinforced"};
            }
        } else if (args[i] == "--private-metadata") {
            if (value != "keep" && value != "remove")
                throw UsageError{"--private-metadata takes keep or remove"};
            choice.privateMetadataRemoved = value == "remove";
        } else {
            throw UsageError{"unknown option " + args[i]};
        }
        changed = true;
    }
    if (changed) {
        applyOptionsChoice(record, choice);
        try {
            saveOptions(record, file);
        } catch (const Failure& failure) {
            messages.warning(std::string("Saving the options failed: ") + failure.what());
            return exitNotDone;
        }
    }
    printOptions(record);
    return exitDone;
}

int run(std::vector<std::string> args)
{
    fs::path programFolder = dataFolderFor(executableFolder());
    if (!args.empty() && args[0] == "--program-folder") {
        if (args.size() < 2)
            throw UsageError{"--program-folder needs a folder"};
        programFolder = fs::absolute(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << usageText;
        return exitDone;
    }
    if (args.empty())
        throw UsageError{"no verb given"};
    const std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "status")
        return status(args);
    if (verb == "lock")
        return lockOrUnlock(Command::Lock, args, programFolder);
    if (verb == "unlock")
        return lockOrUnlock(Command::Unlock, args, programFolder);
    if (verb == "options")
        return options(args, programFolder);
    throw UsageError{"unknown verb " + verb};
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "Tavrel: " << error.text << "\n\n" << usageText;
        return exitUsage;
    } catch (const Failure& failure) {
        std::cerr << "Tavrel: " << failure.what() << '\n';
        return exitNotDone;
    }
}
