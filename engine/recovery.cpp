#include "engine/recovery.h"

#include "engine/backuprecord.h"
#include "engine/group.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/responsivescript.h"
#include "platform/failure.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace tavrel {

namespace {

std::optional<PageScriptKeys> scriptKeys(FileSystem& files, const fs::path& script)
{
    if (!files.isRegularFile(script))
        return std::nullopt;
    const auto keys = readPageScriptKeys(files.readFile(script));
    if (const auto* read = std::get_if<PageScriptKeys>(&keys))
        return *read;
    return std::nullopt;
}

// A tile of set named in a record or a page script; a name of another kind
// (a damaged record) is never taken for a tile.
void removeTileIfPresent(FileSystem& files, const PictureFiles& set, const std::string& tile)
{
    if (isTileFileName(tile) && files.exists(set.tile(tile)))
        files.removeFile(set.tile(tile));
}

// The page of a picture as the navigator sees it: the exact name, or the
// same but for case.
std::optional<fs::path> pageOf(FileSystem& files, const PictureFiles& set)
{
    return findIgnoringCase(files, set.picture.parent_path(), set.page.filename().string());
}

Message settleLock(const EngineContext& context, const JournalEntry& entry, const PictureFiles& set)
{
    FileSystem& files = context.files;
    const auto keys = scriptKeys(files, set.script);
    const bool pageWhole = files.isRegularFile(set.page) && isProtectedPageOf(files.readFile(set.page), entry.name);
    const bool committed = pageWhole && keys && keys->scrambledTileKey == entry.newKey2;
    if (committed) {
        // The backup was on disk before the page was written.
        Message said("The interrupted lock of %1 was finished.", entry.name);
        if (files.exists(set.picture)) {
            if (sameBytes(files, set.picture, set.backup)) {
                files.removeFile(set.picture);
            } else {
                said = Message("The interrupted lock of %1 was finished; a different file %1 beside its page was left "
                               "as it is.",
                               entry.name);
            }
        }
        const auto live = tileFilesOf(*keys);
        for (const auto& tile : entry.newTiles) {
            if (std::find(live.begin(), live.end(), tile) == live.end())
                removeTileIfPresent(files, set, tile);
        }
        if (files.isRegularFile(set.backup))
            recordBackup(context, entry.name);
        return said;
    }
    if (files.isRegularFile(set.page) && isProtectedPageOf(files.readFile(set.page), entry.name, true))
        files.removeFile(set.page);
    // The lock refused to start while a script of this name was there, so
    // one that is not another lock's whole script is this lock's own.
    if (files.isRegularFile(set.script) && (!keys || keys->scrambledTileKey == entry.newKey2))
        files.removeFile(set.script);
    for (const auto& tile : entry.newTiles)
        removeTileIfPresent(files, set, tile);
    if (!files.exists(set.picture) && files.isRegularFile(set.backup))
        warnDateNotKept(context, Message("The restored %1", entry.name), files.copyFile(set.backup, set.picture));
    if (entry.backupIsNew && files.exists(set.backup) && sameBytes(files, set.picture, set.backup))
        files.removeFile(set.backup);
    return Message("The interrupted lock of %1 was undone; the picture is whole in the site folder.", entry.name);
}

Message settleRelock(const EngineContext& context, const JournalEntry& entry, const PictureFiles& set)
{
    FileSystem& files = context.files;
    const auto keys = scriptKeys(files, set.script);
    if (keys && keys->scrambledTileKey == entry.newKey2) {
        const auto live = tileFilesOf(*keys);
        for (const auto& tiles : {entry.oldTiles, entry.newTiles}) {
            for (const auto& tile : tiles) {
                if (std::find(live.begin(), live.end(), tile) == live.end())
                    removeTileIfPresent(files, set, tile);
            }
        }
        return Message("The interrupted new lock of %1 was finished.", entry.name);
    }
    for (const auto& tile : entry.newTiles)
        removeTileIfPresent(files, set, tile);
    return Message("The interrupted new lock of %1 was undone; its earlier lock stays.", entry.name);
}

// True when copy holds what an interrupted copy of whole may leave behind:
// a beginning of its bytes, with zeros where data never reached the disk.
bool isCutShortCopy(const std::string& copy, const std::string& whole)
{
    if (copy.size() > whole.size())
        return false;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != whole[i] && copy[i] != 0)
            return false;
    }
    return true;
}

// The backup stays where it is through an unlock, so an unlock can always be
// finished once it has begun to take the lock apart (its page, script or a
// tile gone: the removals of a group are flushed together, in no known
// order). One that has not is undone, which takes away its copy of the
// picture only.
Message settleUnlock(const EngineContext& context, const JournalEntry& entry, const PictureFiles& set)
{
    FileSystem& files = context.files;
    const auto page = pageOf(files, set);
    const auto script = findIgnoringCase(files, set.script.parent_path(), set.script.filename().string());
    if (!files.isRegularFile(set.backup)) {
        // Nothing to check the picture against, nor to take it from.
        return Message("The interrupted unlock of %1 cannot be settled: its backup %2 is gone. Its files were left as "
                       "they are.",
                       entry.name, displayPath(set.backup));
    }
    bool begun = !page || !script;
    for (const auto& tile : entry.oldTiles)
        begun = begun || !files.exists(set.tile(tile));
    const std::string backup = files.readFile(set.backup);
    const bool picturePresent = files.exists(set.picture);
    const std::string picture = picturePresent ? files.readFile(set.picture) : std::string();
    // A copy this unlock made, maybe cut short by the crash; never a file
    // that was there before it.
    const bool ownCopy = entry.pictureIsNew && picturePresent && isCutShortCopy(picture, backup);
    if (!begun) {
        if (ownCopy)
            files.removeFile(set.picture);
        return Message("The interrupted unlock of %1 was undone; the picture stays locked.", entry.name);
    }
    Message said("The interrupted unlock of %1 was finished; the picture is whole in the site folder.", entry.name);
    if (!picturePresent || (ownCopy && picture != backup)) {
        warnDateNotKept(context, Message("The restored %1", entry.name), files.copyFile(set.backup, set.picture));
    } else if (picture != backup) {
        said = Message("The interrupted unlock of %1 was finished; a different file %1 stands in the site folder, and "
                       "the picture's copy stays in %2.",
                       entry.name, displayPath(set.backup));
    }
    if (page)
        files.removeFile(*page);
    if (script)
        files.removeFile(*script);
    for (const auto& tile : entry.oldTiles)
        removeTileIfPresent(files, set, tile);
    return said;
}

void flushSite(const EngineContext& context)
{
    context.files.flushFolder(context.workingfolder);
    const fs::path tiles = tileFolderOf(context.workingfolder);
    if (context.files.isDirectory(tiles))
        context.files.flushFolder(tiles);
}

void sweepTemporaries(FileSystem& files, const fs::path& folder)
{
    if (!files.isDirectory(folder))
        return;
    bool swept = false;
    for (const auto& name : files.listFiles(folder)) {
        if (isTemporaryName(name)) {
            files.removeFile(folder / name);
            swept = true;
        }
    }
    if (swept)
        files.flushFolder(folder);
}

// The tiles named by the live page scripts of the site (those beside their
// page), but for the script of skipped.
std::set<std::string> tilesInUse(const EngineContext& context, const std::vector<std::string>& names,
                                 const std::string& skipped)
{
    std::set<std::string> used;
    for (const auto& name : names) {
        if (name == skipped)
            continue;
        const PictureFiles set = filesOf(context, name);
        if (!pageOf(context.files, set))
            continue;
        if (const auto keys = scriptKeys(context.files, set.script)) {
            for (auto& tile : tileFilesOf(*keys))
                used.insert(std::move(tile));
        }
    }
    return used;
}

// Half states that an earlier version could leave, which no record covers:
// a generated page script without its page (a lock that stopped before its
// page, an unlock that stopped after it), and a picture beside its page and
// script without a backup (a lock that stopped before its backup).
void repairEarlierHalfStates(const EngineContext& context)
{
    FileSystem& files = context.files;
    std::vector<std::string> scripted;  // picture names that have a page script
    std::unordered_set<std::string> present, presentLowered;
    for (const auto& file : files.listFiles(context.workingfolder)) {
        if (file.size() > scriptSuffix.size()
            && file.compare(file.size() - scriptSuffix.size(), std::string::npos, std::string(scriptSuffix)) == 0)
            scripted.push_back(file.substr(0, file.size() - scriptSuffix.size()));
        presentLowered.insert(lowerAscii(file));
        present.insert(file);
    }
    for (const auto& name : scripted) {
        // Told by the listing: a locked picture, the usual case, costs no
        // look at the disk.
        const bool paged = presentLowered.count(lowerAscii(name + std::string(pageSuffix))) != 0;
        const bool pictured = present.count(name) != 0;
        if (paged && !pictured)
            continue;  // locked
        const PictureFiles set = filesOf(context, name);
        const bool backedUp = files.isRegularFile(set.backup);
        if (paged && backedUp)
            continue;  // a picture beside its page and backup: nothing to do safely
        const std::string text = files.readFile(set.script);
        if (!isGeneratedPageScript(text))
            continue;  // an author's file
        if (!paged && !pictured && !backedUp) {
            context.messages.warning(Message("The page script %1 has no page and no picture or backup to go with it; "
                                             "it was left.",
                                             set.script.filename().string()));
            continue;
        }
        const auto keys = readPageScriptKeys(text);
        const auto* read = std::get_if<PageScriptKeys>(&keys);
        if (paged && read) {
            bool tilesWhole = true;
            for (const auto& tile : tileFilesOf(*read))
                tilesWhole = tilesWhole && files.isRegularFile(set.tile(tile));
            if (tilesWhole) {
                // Finish the lock: the picture goes to its backup, then away.
                warnDateNotKept(context, Message("The backup of %1", name), files.copyFile(set.picture, set.backup));
                recordBackup(context, name);
                files.removeFile(set.picture);
                files.flushFolder(context.workingfolder);
                context.messages.warning(Message("The unfinished lock of %1 was finished.", name));
                continue;
            }
        }
        if (!pictured)
            warnDateNotKept(context, Message("The restored %1", name), files.copyFile(set.backup, set.picture));
        if (read) {
            const auto used = tilesInUse(context, scripted, name);
            for (const auto& tile : tileFilesOf(*read)) {
                if (!used.count(tile))
                    removeTileIfPresent(files, set, tile);
            }
        }
        if (const auto page = pageOf(files, set); page && isProtectedPageOf(files.readFile(*page), name))
            files.removeFile(*page);
        files.removeFile(set.script);
        flushSite(context);
        if (paged)
            context.messages.warning(
                Message("The unfinished lock of %1 was undone; the picture is whole in the site folder.", name));
        else
            context.messages.warning(
                Message("The unfinished unlock of %1 was undone; the picture is whole in the site folder.", name));
    }
}

}  // namespace

Message settleEntry(const EngineContext& context, const JournalEntry& entry)
{
    const PictureFiles set = filesOf(context, entry.name);
    switch (entry.operation) {
    case Operation::Lock:
        return settleLock(context, entry, set);
    case Operation::Relock:
        return settleRelock(context, entry, set);
    case Operation::Unlock:
        return settleUnlock(context, entry, set);
    }
    return {};
}

bool settleEntryQuietly(const EngineContext& context, const JournalEntry& entry) noexcept
{
    try {
        settleEntry(context, entry);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void settleRecord(const EngineContext& context, const JournalRecord& record, bool tellUser)
{
    std::vector<Message> said;
    for (const auto& entry : record.entries)
        said.push_back(settleEntry(context, entry));
    flushSite(context);
    const fs::path backups = siteBackupFolder(context.workingfolder, context.programFolder);
    if (context.files.isDirectory(backups))
        context.files.flushFolder(backups);
    removeRecord(context.files, record);
    if (tellUser) {
        for (const auto& sentence : said)
            context.messages.warning(sentence);
    }
}

void recoverSite(const EngineContext& context)
{
    FileSystem& files = context.files;
    const fs::path journal = journalFolder(context.workingfolder, context.programFolder);
    const std::string site = displayPath(context.workingfolder);
    if (const auto refusal = tileFolderRefusal(context.workingfolder)) {
        // Records would lead to removals through it: they wait until the
        // folder is the site's own again.
        if (!recordFiles(files, journal).empty())
            context.messages.warning(Message("Repairing the site folder %1 was put off: %2", site, *refusal));
        return;
    }
    try {
        for (const auto& file : recordFiles(files, journal)) {
            const std::string text = files.readFile(file);
            const auto record = parseRecord(text);
            if (!record && !isClosedRecord(text)) {
                // Cut short before it was flushed: its work never began.
                files.removeFile(file);
                continue;
            }
            if (!record) {
                context.messages.warning(Message(
                    "The transaction record %1 cannot be read; it was left for you to look at.", displayPath(file)));
                continue;
            }
            JournalRecord located = *record;
            located.file = file;
            settleRecord(context, located, true);
        }
        sweepTemporaries(files, context.workingfolder);
        const fs::path tiles = tileFolderOf(context.workingfolder);
        sweepTemporaries(files, tiles);
        sweepTemporaries(files, siteBackupFolder(context.workingfolder, context.programFolder));
        sweepTemporaries(files, journal);
        if (files.isDirectory(tiles) && !files.exists(tiles / std::string(guardPageName)))
            files.writeFile(tiles / std::string(guardPageName), guardPageText());
        repairEarlierHalfStates(context);
    } catch (const std::exception& error) {
        context.messages.warning(Message("Repairing the site folder %1 failed: %2", site, errorMessage(error)));
    }
}

}  // namespace tavrel
