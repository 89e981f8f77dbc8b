// tavrel-cli: locks, unlocks and lists the pictures of a site folder (or of
// every folder of a site), audits the site's pages for links that locking
// broke, verifies (and repairs) the files of its locked pictures, and edits
// the options, as the window does, for scripts.

#include "app/cli/jsonwriter.h"
#include "app/cli/optionstext.h"
#include "app/cli/terminal.h"
#include "app/cli/usage.h"
#include "engine/commands.h"
#include "engine/mosaicstage.h"
#include "engine/pagefiles.h"
#include "engine/sitelisting.h"
#include "options/optionschoice.h"
#include "platform/failure.h"
#include "platform/memorypages.h"
#include "platform/programfolder.h"
#include "site/audit.h"
#include "site/embed.h"
#include "site/selection.h"
#include "site/sitefolders.h"
#include "site/verify.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tavrel;
using cli::jsonName;
using cli::jsonString;
using cli::Terminal;

// main returns exitUsage for a UsageError. checkedOutput turns exitDone into exitNotDone when
// standard output could not be written.
constexpr int exitDone = 0;
constexpr int exitNotDone = 1;
constexpr int exitUsage = 2;

// run prints this text for -h or --help after any verb.
constexpr const char* usageText =
    "Usage: tavrel-cli [--program-folder DIR] [--quiet] VERB ...\n"
    "\n"
    "  status DIR [-r] [--json]       one line per picture of DIR: locked NAME or unlocked NAME\n"
    "  lock DIR NAME...|--all [-r] [--dry-run]\n"
    "                                 lock the named pictures (a locked one gets new keys)\n"
    "  unlock DIR NAME...|--all [-r] [--dry-run]\n"
    "                                 unlock the named pictures\n"
    "  audit DIR                      list the links of the site's pages, style sheets and scripts\n"
    "                                 that name a locked picture or reach into Tavrelfiles\n"
    "  embed DIR [-r] [--dry-run] [--undo]\n"
    "                                 show the locked pictures in place in the pages (img src and\n"
    "                                 srcset, picture sources, links to them), and list with advice\n"
    "                                 what it cannot change; --undo gives the pages back as they were\n"
    "  verify DIR [-r] [--repair] [--json]\n"
    "                                 check every locked picture's files (page, page script, tiles,\n"
    "                                 backup) and list, one line each, what is wrong or left over;\n"
    "                                 --repair finishes or undoes unfinished work and removes\n"
    "                                 temporary files and orphan tiles (never a backup, nor a\n"
    "                                 picture whose bytes are not in its backup)\n"
    "  options [--quality N] [--key-length 10|50|100|1000] [--mosaic off|normal|reinforced]\n"
    "          [--private-metadata keep|remove] [--page classic|responsive]\n"
    "                                 print the options, after changing and saving them if asked;\n"
    "                                 N: JPEG quality of mosaic tiles, above 10 and at most 100;\n"
    "                                 remove: pictures stored whole are published without their\n"
    "                                 location, camera serial, comments and other EXIF/XMP/IPTC data;\n"
    "                                 responsive: pictures locked from then on scale with the page\n"
    "\n"
    "  -r, --recursive   work on DIR and every folder below it (never Tavrelfiles, hidden\n"
    "                    folders or links to folders); pictures are named by their path\n"
    "                    relative to DIR, as in gallery/photo.jpg\n"
    "  --json            status as JSON: {\"folder\": DIR, \"pictures\": [{\"path\", \"locked\"}]};\n"
    "                    verify as JSON: {\"folder\", \"sound\", \"findings\", \"repaired\", \"problems\"};\n"
    "                    a name that is not UTF-8 also comes as \"path_bytes\" (\"folder_bytes\", ...),\n"
    "                    percent-encoded\n"
    "  --dry-run         print what would be done (embed: as a unified diff) and change nothing\n"
    "  -q, --quiet       no progress line and nothing on standard output; failures are still\n"
    "                    reported on standard error\n"
    "  --version         print the version\n"
    "  -h, --help        print this text\n"
    "A NAME that starts with a dash goes after --, as in: lock DIR -- -photo.jpg\n"
    "\n"
    "On a terminal, lock and unlock show one progress line on standard error.\n"
    "The program folder (options.dat and the backup folder) is the folder of this\n"
    "executable when it is writable and neither an installed program folder nor a build\n"
    "folder (one that holds them already is kept), else the user's data folder\n"
    "(~/.local/share/Tavrel), unless --program-folder names another.\n"
    "Exit status: 0 when everything asked was done (audit: nothing to fix; verify: every\n"
    "picture's files are sound, after the repair when asked), 1 when something was not\n"
    "(audit, verify: something to fix), 2 for a usage error.\n";

// Thrown by run and by the verbs for a bad command line. main prints it through printUsageError
// and exits with exitUsage.
struct UsageError {
    std::string text;
};

// What the command line asks for, as the parser fills it in.
struct Request {
    // Empty when --program-folder is not given; run then asks dataFolderFor for the folder.
    std::string programFolder;
    bool quiet = false;
    bool version = false;
    std::string dir;
    bool recursive = false;
    bool json = false;
    bool repair = false;
    // lockOrUnlock requires exactly one of all and a non-empty names.
    bool all = false;
    bool dryRun = false;
    bool undo = false;
    std::vector<std::string> names;
    // The options verb treats any of these optionals being set as a request to change and save the
    // options.
    std::optional<std::string> quality;
    std::optional<std::string> keyLength;
    std::optional<std::string> mosaic;
    std::optional<std::string> privateMetadata;
    std::optional<std::string> page;
};

// One folder of the site a verb works on: its path, and its path relative
// to DIR ("" for DIR itself), which prefixes the results of a recursive run.
struct SiteFolder {
    fs::path path;
    fs::path relative;
};

// Turns the DIR argument into the site folder. For example, "site/" normalizes to a path whose
// filename is empty, so its parent "site" is used. An empty argument ends as ".".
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
// Finishes or undoes, in each folder, whatever a command that ended half-way
// left there, before the folder is read or changed.
void recoverFolders(const std::vector<SiteFolder>& folders, const fs::path& program, MessageSink& messages)
{
    // Recovery runs with default options and one generator for all folders. Each folder's messages
    // are prefixed with its relative path.
    const ProtectionOptions options;
    RandomGenerator random;
    for (const auto& folder : folders) {
        PrefixedMessages inFolder(messages, folder.relative.generic_string());
        recoverIfIdle(EngineContext{folder.path, program, options, inFolder, realFileSystem(), random});
    }
}

// The folders of DIR as they are: DIR itself or, when recursive, every folder
// of the site at DIR. Folders that cannot be read are reported and set
// complete to false; DIR itself unreadable throws Failure.
std::vector<SiteFolder> listSiteFolders(const Request& request, Terminal& terminal, bool& complete)
{
    const fs::path root = siteFolderFrom(request.dir);
    std::vector<SiteFolder> folders;
    // Without -r, DIR is listed as it is and nothing is read here, so an unreadable DIR shows up
    // only when a verb reads it.
    if (!request.recursive) {
        folders.push_back({root, {}});
        return folders;
    }
    const SiteFolders site = siteFolders(root, realFileSystem());
    for (const auto& problem : site.unreadable) {
        terminal.warning(problem);
        complete = false;
    }
    for (const auto& relative : site.folders)
        folders.push_back({relative.empty() ? root : root / relative, relative});
    return folders;
}

// The folders a verb works on, as listSiteFolders lists them. Every verb
// that takes DIR but verify opens its folders here and only here, so
// whatever must be done to a site folder before it is read or changed
// belongs in this function. (verify reports what a command that ended
// half-way left, so it opens the folders itself, changing nothing.)
std::vector<SiteFolder> openSiteFolders(const Request& request, const fs::path& program, Terminal& terminal,
                                        bool& complete)
{
    std::vector<SiteFolder> folders = listSiteFolders(request, terminal, complete);
    // Recovery comes after listing and before the caller reads any folder, so no verb sees a
    // half-done command.
    recoverFolders(folders, program, terminal);
    return folders;
}

// The pictures of a folder for status, each once. A picture both beside
// its page and in the folder is half-way through a lock or an unlock: when
// another command is at work on the folder, it is listed in its committed
// state (locked while its page is there: the page is written before the
// picture goes, and goes only after the picture is back), with a note.
// Otherwise the listing is taken again under the site lock, as it stands.
std::vector<NavigatorNode> statusNodes(const SiteFolder& folder, const fs::path& programFolder, Terminal& terminal)
{
    // A name that appears twice in the listing is the only sign of a picture caught half-way.
    std::vector<NavigatorNode> nodes = siteNodes(folder.path, realFileSystem());
    std::map<std::string, std::size_t> seen;
    bool twice = false;
    for (const auto& node : nodes)
        twice = !seen.emplace(node.text, 0).second || twice;
    if (!twice)
        return nodes;
    // When the site lock can be taken, no other command is at work. The listing is read again
    // while the lock is held.
    if (const auto idle = SiteLock::tryTake(siteLockFile(folder.path, programFolder)))
        return siteNodes(folder.path, realFileSystem());
    terminal.warning("another Tavrel is working on the site folder " + displayPath(folder.path)
                     + "; a picture it is changing is listed as last committed");
    std::vector<NavigatorNode> once;
    seen.clear();
    // Duplicates are merged into the first entry, which counts as locked if any copy is. For
    // example, [a unlocked, b, a locked] becomes [a locked, b].
    for (const auto& node : nodes) {
        const auto [at, added] = seen.emplace(node.text, once.size());
        if (added)
            once.push_back(node);
        else
            once[at->second].locked = once[at->second].locked || node.locked;
    }
    return once;
}

int status(const Request& request, const fs::path& programFolder)
{
    Terminal terminal(request.quiet);
    bool complete = true;
    std::vector<std::pair<std::string, bool>> pictures;
    for (const auto& folder : openSiteFolders(request, programFolder, terminal, complete)) {
        try {
            for (const auto& node : statusNodes(folder, programFolder, terminal))
                pictures.emplace_back(sitePath(folder.relative, node.text), node.locked);
        } catch (const Failure& failure) {
            // Only a subfolder that fails is skipped with a warning; a failure of DIR itself ends
            // the verb.
            if (folder.relative.empty())
                throw;
            terminal.warning(failure.what());
            complete = false;
        }
    }
    // A quiet run prints nothing, but its exit status still tells whether every folder could be
    // read.
    if (request.quiet) {
    } else if (request.json) {
        std::cout << "{\n  " << jsonName("folder", siteFolderFrom(request.dir).generic_string())
                  << ",\n  \"pictures\": [";
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            std::cout << (i ? ",\n" : "\n") << "    {" << jsonName("path", pictures[i].first)
                      << ", \"locked\": " << (pictures[i].second ? "true" : "false") << '}';
        }
        // An empty list is written as "[]" on the same line.
        std::cout << (pictures.empty() ? "]\n}\n" : "\n  ]\n}\n");
    } else {
        for (const auto& [path, locked] : pictures)
            std::cout << (locked ? "locked " : "unlocked ") << printable(path) << '\n';
    }
    return complete ? exitDone : exitNotDone;
}

// The options as saved, or the defaults after a warning when they cannot be read.
ProtectionOptions loadOrWarn(const fs::path& programFolder, MessageSink& messages)
{
    try {
        return loadOptions(optionsFilePath(programFolder), realFileSystem());
    } catch (const Failure& failure) {
        messages.warning(Message("Reading the options failed: %1", failure.message()));
        return {};
    }
}

// What lock or unlock --dry-run says of the pictures ticked in folder: what
// would be locked (whole, or cut rows x cols) or unlocked.
void printDryRun(Command command, const SiteFolder& folder, const std::vector<NavigatorNode>& ticked,
                 const ProtectionOptions& options, const fs::path& programFolder, Terminal& terminal,
                 RandomGenerator& random, bool quiet)
{
    PrefixedMessages messages(terminal, folder.relative.generic_string());
    const EngineContext context{folder.path, programFolder, options, messages, realFileSystem(), random};
    for (const auto& node : ticked) {
        const std::string path = sitePath(folder.relative, node.text);
        if (command == Command::Unlock) {
            // Ticked pictures that are already unlocked are passed over without a line.
            if (node.locked && !quiet)
                std::cout << "would unlock " << printable(path) << '\n';
            continue;
        }
        const LockRequest lockRequest = requestFor(node);
        const PictureFiles set = filesOf(context, node.text);
        // A locked picture is cut again from its backup; an unlocked one from the picture file
        // itself.
        const fs::path source = node.locked ? set.backup : set.picture;
        const PictureFormat format = formatOf(lockRequest);
        std::string cut = "whole";
        try {
            if (format == PictureFormat::Jpeg || mosaicCanCut(format)) {
                const MosaicCut planned = prepareMosaic(format, source, context, true);
                // A 1 x 1 cut is reported as "whole"; a 2 x 3 plan prints "cut 2 x 3".
                if (planned.rows * planned.cols > 1)
                    cut = "cut " + std::to_string(planned.rows) + " x " + std::to_string(planned.cols);
            }
        } catch (const std::exception& failure) {
            // A picture that cannot be read is reported on standard error and left out of the
            // listing.
            terminal.warning(path + " cannot be read: " + failure.what());
            continue;
        }
        if (!quiet)
            std::cout << (node.locked ? "would lock again " : "would lock ") << printable(path) << ": " << cut << '\n';
    }
}

// After an unlock: the pages that still show an unlocked picture in place,
// through the page script the unlock removed.
void warnOfEmbeddingPages(const Request& request, const std::set<std::string>& unlocked, Terminal& terminal)
{
    if (unlocked.empty())
        return;
    // The pages of the whole site below DIR are searched, whether or not -r was given.
    const fs::path root = siteFolderFrom(request.dir);
    std::vector<fs::path> folders;
    try {
        folders = siteFolders(root, realFileSystem()).folders;
    } catch (const Failure&) {
        // When the site's folders cannot be listed, no notice is given.
        return;
    }
    for (const auto& page : pagesEmbedding(root, folders, unlocked, realFileSystem()))
        terminal.warning(stillEmbeddedNotice(page));
}

int embed(const Request& request, const fs::path& programFolder)
{
    Terminal terminal(request.quiet);
    bool complete = true;
    // A dry run writes nothing, so it skips the recovery that openSiteFolders does.
    const auto pageFolders = request.dryRun ? listSiteFolders(request, terminal, complete)
                                            : openSiteFolders(request, programFolder, terminal, complete);
    // Locked pictures are looked for in the whole site below DIR.
    Request whole = request;
    whole.recursive = true;
    bool wholeComplete = true;
    std::vector<fs::path> siteFolderPaths;
    for (const auto& folder : listSiteFolders(whole, terminal, wholeComplete))
        siteFolderPaths.push_back(folder.relative);
    std::vector<fs::path> pageFolderPaths;
    for (const auto& folder : pageFolders)
        pageFolderPaths.push_back(folder.relative);
    // No lock or unlock changes the pictures or pages while embed works.
    std::vector<SiteLock> siteLocks;
    if (!request.dryRun) {
        try {
            // siteLocks holds the locks for the rest of embed. When they cannot be taken, nothing
            // is changed and the verb reports not done.
            siteLocks = takeEmbedLocks(siteFolderFrom(request.dir), pageFolderPaths, siteFolderPaths, programFolder,
                                       realFileSystem());
        } catch (const Failure& failure) {
            terminal.warning(failure.message());
            return exitNotDone;
        }
    }
    const EmbedRun run = embedSite(siteFolderFrom(request.dir), pageFolderPaths, siteFolderPaths, request.undo,
                                   request.dryRun, realFileSystem());
    for (const auto& problem : run.problems)
        terminal.warning(problem);
    if (!request.quiet) {
        if (request.dryRun) {
            std::cout << run.diff;  // the pages' own bytes, as patch wants them
        } else {
            for (const auto& [page, tags] : run.changed)
                std::cout << (request.undo ? "undone: " : "embedded: ") << printable(page) << " (" << tags
                          << (tags == 1 ? " tag)\n" : " tags)\n");
        }
        for (const auto& advice : run.advice)
            std::cout << printable(adviceLine(advice).text()) << '\n';
    }
    // Advice about links embed could not change also counts as not done.
    return complete && run.problems.empty() && run.advice.empty() ? exitDone : exitNotDone;
}

int lockOrUnlock(Command command, const Request& request, const fs::path& programFolder)
{
    // Both --all and names, or neither, is a usage error. For example, "lock DIR --all photo.jpg"
    // is refused here.
    if (request.all == !request.names.empty())
        throw UsageError{std::string(command == Command::Lock ? "lock" : "unlock")
                         + " takes a folder and picture names or --all"};
    Terminal terminal(request.quiet);
    bool complete = true;
    std::vector<std::string> notDone;
    std::set<std::string> unlocked;  // site paths

    // The pictures asked for, folder by folder; by their path relative to DIR
    // in a recursive run.
    struct Work {
        SiteFolder folder;
        std::vector<NavigatorNode> ticked;
    };
    std::vector<Work> work;
    // Set by choosePictures, index for index with request.names, for each name that matched a
    // picture in some folder.
    std::vector<bool> named(request.names.size(), false);
    std::size_t total = 0;
    // A dry run reads the folders as they are: nothing is written, not even
    // the recovery of a command that ended half-way.
    auto folders = request.dryRun ? listSiteFolders(request, terminal, complete)
                                  : openSiteFolders(request, programFolder, terminal, complete);
    for (auto& folder : folders) {
        std::vector<NavigatorNode> nodes;
        try {
            nodes = siteNodes(folder.path, realFileSystem());
        } catch (const Failure& failure) {
            if (folder.relative.empty())
                throw;
            terminal.warning(failure.what());
            complete = false;
            continue;
        }
        auto ticked = choosePictures(nodes, folder.relative, request.names, request.all, named);
        // total is the number of pictures the batch will work on, which picturesWorkedOn counts
        // for the command.
        total += picturesWorkedOn(command, ticked);
        work.push_back(Work{std::move(folder), std::move(ticked)});
    }
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        // A name matched in no folder is reported and counts as not done.
        if (!named[i]) {
            terminal.warning(request.names[i] + " is no picture of " + displayPath(siteFolderFrom(request.dir)));
            notDone.push_back(request.names[i]);
        }
    }

    // Reading the options creates a missing options.dat; a dry run writes nothing.
    const bool noOptions = request.dryRun && !fs::exists(optionsFilePath(programFolder));
    // Without options.dat, a dry run plans with the default options instead of loading them.
    const ProtectionOptions options = noOptions ? ProtectionOptions{} : loadOrWarn(programFolder, terminal);
    if (command == Command::Lock && total > 0 && !request.quiet && !request.dryRun) {
        if (const std::string note = cli::emptyKeyNote(options); !note.empty())
            terminal.warning(note);
    }
    RandomGenerator random;
    // A dry run returns before any batch starts, so no progress line or engine run is started.
    if (request.dryRun) {
        for (const auto& [folder, ticked] : work)
            printDryRun(command, folder, ticked, options, programFolder, terminal, random, request.quiet);
        return notDone.empty() && complete ? exitDone : exitNotDone;
    }
    terminal.startBatch(command == Command::Lock ? "Locking" : "Unlocking", total);
    // All folders in one run, so that their groups span folders.
    std::vector<std::unique_ptr<PrefixedMessages>> messages;
    std::vector<FolderCommand> commands;
    // folderOf has the same index as commands, so failed[f] and progress callbacks can be mapped
    // back to their folder.
    std::vector<const SiteFolder*> folderOf;
    for (const auto& [folder, ticked] : work) {
        if (ticked.empty())
            continue;
        messages.push_back(std::make_unique<PrefixedMessages>(terminal, folder.relative.generic_string()));
        commands.push_back(FolderCommand{
            EngineContext{folder.path, programFolder, options, *messages.back(), realFileSystem(), random}, ticked});
        // The pointers point into work, which is not changed after this loop.
        folderOf.push_back(&folder);
    }
    std::size_t done = 0;
    FolderProgress progress;
    if (terminal.showsProgress()) {
        // done counts the pictures started across all folders. The callback is set only when the
        // terminal shows progress, and stays empty otherwise.
        progress = [&](std::size_t f, const std::string& name) {
            terminal.progress(done++, sitePath(folderOf[f]->relative, name));
        };
    }
    // failed has the same index as commands and lists the names of the pictures the command failed
    // on.
    const auto failed = runOnFolders(command, commands, progress);
    for (std::size_t f = 0; f < failed.size(); ++f) {
        for (const auto& name : failed[f])
            notDone.push_back(sitePath(folderOf[f]->relative, name));
        for (const auto& node : commands[f].ticked) {
            // Only pictures that were locked before and did not fail count as unlocked for the
            // page warning.
            if (command == Command::Unlock && node.locked
                && std::find(failed[f].begin(), failed[f].end(), node.text) == failed[f].end())
                unlocked.insert(sitePath(folderOf[f]->relative, node.text));
        }
    }
    terminal.endBatch();
    warnOfEmbeddingPages(request, unlocked, terminal);

    if (!notDone.empty()) {
        std::string list;
        for (const auto& name : notDone)
            list += (list.empty() ? "" : ", ") + name;
        terminal.warning(std::to_string(notDone.size())
                         + (notDone.size() == 1 ? " picture was not " : " pictures were not ")
                         + (command == Command::Lock ? "locked: " : "unlocked: ") + list);
    }
    return notDone.empty() && complete ? exitDone : exitNotDone;
}

int audit(Request request, const fs::path& programFolder)
{
    Terminal terminal(request.quiet);
    bool complete = true;
    // The request is taken by value, so forcing recursive does not change the caller's copy.
    request.recursive = true;  // a site's links run between all of its folders
    std::vector<fs::path> folders;
    for (const auto& folder : openSiteFolders(request, programFolder, terminal, complete))
        folders.push_back(folder.relative);
    const SiteAudit result = auditSite(siteFolderFrom(request.dir), folders, realFileSystem());
    for (const auto& problem : result.problems)
        terminal.warning(problem);
    if (!request.quiet) {
        for (const auto& finding : result.findings)
            std::cout << printable(auditLine(finding).text()) << '\n';
    }
    return complete && result.problems.empty() && result.findings.empty() ? exitDone : exitNotDone;
}

std::string findingJson(const VerifyFinding& finding)
{
    // Each finding becomes one JSON object. The file and picture names go through jsonName, so
    // they get _bytes members when they are not UTF-8.
    return "{\"kind\": " + jsonString(finding.kind) + ", " + jsonName("file", finding.file) + ", "
           + jsonName("picture", finding.picture) + ", \"damage\": " + (finding.damage ? "true" : "false")
           + ", \"repairable\": " + (finding.repairable ? "true" : "false")
           + ", \"text\": " + jsonString(finding.message.text()) + "}";
}

// Prints one array member of the verify object. last leaves out the trailing comma after the final
// member. Items go one per line, and an empty list prints "[]".
template <typename Item, typename Show>
void printJsonList(const char* key, const std::vector<Item>& items, Show show, bool last)
{
    std::cout << "  \"" << key << "\": [";
    for (std::size_t i = 0; i < items.size(); ++i)
        std::cout << (i ? ",\n    " : "\n    ") << show(items[i]);
    std::cout << (items.empty() ? "]" : "\n  ]") << (last ? "\n" : ",\n");
}

int verify(const Request& request, const fs::path& programFolder)
{
    Terminal terminal(request.quiet);
    bool complete = true;
    std::vector<fs::path> folders;
    // verify lists its folders without recovery; verifySite repairs only when --repair is asked.
    for (const auto& folder : listSiteFolders(request, terminal, complete))
        folders.push_back(folder.relative);
    const fs::path root = siteFolderFrom(request.dir);
    const SiteVerification result =
        verifySite(root, folders, programFolder, request.repair, terminal, realFileSystem());
    for (const auto& problem : result.problems)
        terminal.warning(problem);
    // A subfolder that could not be listed makes the run unsound, even when every picture checked
    // is sound.
    const bool sound = complete && result.sound();
    if (request.quiet) {
    } else if (request.json) {
        std::cout << "{\n  " << jsonName("folder", root.generic_string())
                  << ",\n  \"sound\": " << (sound ? "true" : "false") << ",\n";
        printJsonList("findings", result.findings, findingJson, false);
        printJsonList("repaired", result.repaired, findingJson, false);
        printJsonList(
            "problems", result.problems, [](const Message& problem) { return jsonString(problem.text()); }, true);
        std::cout << "}\n";
    } else {
        for (const auto& finding : result.repaired)
            std::cout << "repaired: " << printable(finding.message.text()) << '\n';
        for (const auto& finding : result.findings)
            std::cout << printable(finding.message.text()) << '\n';
    }
    return sound ? exitDone : exitNotDone;
}

void printOptions(const ProtectionOptions& o)
{
    std::cout << cli::optionsText(o);
}

int options(const Request& request, const fs::path& programFolder)
{
    Terminal terminal(request.quiet);
    const fs::path file = optionsFilePath(programFolder);
    // Any option given means the options are changed and saved; with none, they are only printed.
    const bool change =
        request.quality || request.keyLength || request.mosaic || request.privateMetadata || request.page;
    ProtectionOptions record;
    try {
        // When reading fails and options are being changed, the defaults in record are changed and
        // saved over the file.
        record = loadOptions(file, realFileSystem());
    } catch (const Failure& failure) {
        if (!change) {
            terminal.warning(std::string("Reading the options failed: ") + failure.what());
            return exitNotDone;
        }
    }
    OptionsChoice choice = choiceFromOptions(record);
    if (request.quality) {
        // What the options window would keep silently is refused here.
        const std::string& text = *request.quality;
        // A refused quality is a usage error, with the argument shown in printable form.
        if (!acceptedQuality(text))
            throw UsageError{"--quality takes a number above 10 and at most 100, not \"" + printable(text) + "\""};
        choice.qualityText = text;
    }
    if (request.keyLength) {
        std::optional<int> button;
        for (std::size_t b = 0; b < keyLengthChoices.size(); ++b) {
            // The argument must be written exactly as one of the choices. "010", for example,
            // matches none and is refused.
            if (*request.keyLength == std::to_string(keyLengthChoices[b]))
                button = static_cast<int>(b);
        }
        if (!button)
            throw UsageError{"--key-length takes 10, 50, 100 or 1000"};
        // The button is the index of the matching entry in keyLengthChoices.
        choice.keyLengthButton = button;
    }
    if (request.mosaic) {
        if (*request.mosaic == "off") {
            choice.mosaicActivated = false;
        } else if (*request.mosaic == "normal" || *request.mosaic == "reinforced") {
            choice.mosaicActivated = true;
            // normal and reinforced both turn the mosaic on; only reinforced sets reinforced.
            choice.reinforced = *request.mosaic == "reinforced";
        } else {
            throw UsageError{"--mosaic takes off, normal or reinforced"};
        }
    }
    if (request.privateMetadata) {
        if (*request.privateMetadata != "keep" && *request.privateMetadata != "remove")
            throw UsageError{"--private-metadata takes keep or remove"};
        choice.privateMetadataRemoved = *request.privateMetadata == "remove";
    }
    if (request.page) {
        if (*request.page != "classic" && *request.page != "responsive")
            throw UsageError{"--page takes classic or responsive"};
        choice.responsivePage = *request.page == "responsive";
    }
    if (change) {
        applyOptionsChoice(record, choice);
        try {
            saveOptions(record, file, realFileSystem());
        } catch (const Failure& failure) {
            terminal.warning(std::string("Saving the options failed: ") + failure.what());
            return exitNotDone;
        }
    }
    if (!request.quiet)
        printOptions(record);
    return exitDone;
}

// The parser of the command line. Its own help and error texts are not
// used: -h or --help, after any verb, prints usageText, and a usage error
// the first line of the cause and where the help is.
CLI::App& describeCommandLine(CLI::App& app, Request& request)
{
    // At most one verb. With none, run reports the version or throws "no verb given".
    app.require_subcommand(0, 1);
    app.add_flag("--version", request.version);
    app.add_flag("-q,--quiet", request.quiet);
    app.add_option("--program-folder", request.programFolder);
    const auto verb = [&](const char* name) {
        CLI::App* sub = app.add_subcommand(name);
        // fallthrough passes options a verb does not know to the main parser, so --quiet or
        // --program-folder may also follow the verb.
        sub->fallthrough();
        return sub;
    };
    CLI::App* status = verb("status");
    status->add_option("DIR", request.dir)->required();
    status->add_flag("-r,--recursive", request.recursive);
    status->add_flag("--json", request.json);
    for (const char* name : {"lock", "unlock"}) {
        CLI::App* sub = verb(name);
        sub->add_option("DIR", request.dir)->required();
        sub->add_option("NAME", request.names);
        sub->add_flag("--all", request.all);
        sub->add_flag("-r,--recursive", request.recursive);
        sub->add_flag("--dry-run", request.dryRun);
    }
    CLI::App* embed = verb("embed");
    embed->add_option("DIR", request.dir)->required();
    embed->add_flag("-r,--recursive", request.recursive);
    embed->add_flag("--dry-run", request.dryRun);
    embed->add_flag("--undo", request.undo);
    verb("audit")->add_option("DIR", request.dir)->required();
    CLI::App* verify = verb("verify");
    verify->add_option("DIR", request.dir)->required();
    verify->add_flag("-r,--recursive", request.recursive);
    verify->add_flag("--repair", request.repair);
    verify->add_flag("--json", request.json);
    CLI::App* options = verb("options");
    options->add_option("--quality", request.quality);
    options->add_option("--key-length", request.keyLength);
    options->add_option("--mosaic", request.mosaic);
    options->add_option("--private-metadata", request.privateMetadata);
    options->add_option("--page", request.page);
    return app;
}

int run(int argc, char** argv)
{
    Request request;
    CLI::App app;
    describeCommandLine(app, request);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << usageText;
        return exitDone;
    } catch (const CLI::ParseError& error) {
        // unknownVerb may give its own text for a word that is not a verb; otherwise the parser's
        // message is used.
        throw UsageError{cli::unknownVerb(app, argc, argv).value_or(error.what())};
    }
    if (request.version) {
        std::cout << "tavrel-cli " TAVREL_VERSION "\n";
        return exitDone;
    }
    const auto chosen = app.get_subcommands();
    if (chosen.empty())
        throw UsageError{"no verb given"};
    const std::string verb = chosen.front()->get_name();
    // A lambda, so the program folder is found only after --version and a missing verb have been
    // handled.
    const auto programFolder = [&] {
        return request.programFolder.empty() ? dataFolderFor(executableFolder()) : fs::absolute(request.programFolder);
    };
    if (verb == "status")
        return status(request, programFolder());
    if (verb == "lock")
        return lockOrUnlock(Command::Lock, request, programFolder());
    if (verb == "unlock")
        return lockOrUnlock(Command::Unlock, request, programFolder());
    if (verb == "audit")
        return audit(request, programFolder());
    if (verb == "embed")
        return embed(request, programFolder());
    if (verb == "verify")
        return verify(request, programFolder());
    // options is the only verb left once the others are checked, since exactly one was chosen.
    return options(request, programFolder());
}

// exitStatus, or exitNotDone after a message when what was printed on
// standard output did not all reach it (a full disk, a closed pipe): output
// that is cut short is a failure of the command.
int checkedOutput(int exitStatus)
{
    // errno is cleared so that afterwards it holds only what a failing flush set.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;  // of the first flush that failed
    // Output counts as written only when both the C++ stream and stdout report no error.
    if (flushed && std::cout.good() && !std::ferror(stdout))
        return exitStatus;
    std::cerr << "Tavrel: cannot write to standard output"
              << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    // A failing status is kept as it is; only a success is turned into exitNotDone.
    return exitStatus == exitDone ? exitNotDone : exitStatus;
}

}  // namespace

int main(int argc, char** argv)
{
    tavrel::returnLargeBlocksWhenFreed();
    try {
        // checkedOutput runs only when run returns normally; an exception skips the output check.
        return checkedOutput(run(argc, argv));
    } catch (const UsageError& error) {
        cli::printUsageError(std::cerr, error.text);
        return exitUsage;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives, so the shorter memory
        // message is printed.
        std::cerr << "Tavrel: there is not enough memory\n";
        return exitNotDone;
    } catch (const std::exception& failure) {
        // printable is applied to the message before it is written to standard error.
        std::cerr << "Tavrel: " << printable(failure.what()) << '\n';
        return exitNotDone;
    }
}
