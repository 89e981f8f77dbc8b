/*
 * Checks each folder of a site for damage to its locked pictures and for leftovers, and can also
 * repair. FolderCheck handles one folder. It reads the backup record, checks every locked
 * picture's script, tiles, picture and backup, then checks lone page scripts, then the tile
 * folder, temporary files and open transaction records, adding findings in that order. The script
 * passes must run first, because they fill namedTiles_ and unreadableScripts_, which decide which
 * tiles are orphans and whether removing them is repairable. verifySite checks folder by folder
 * under a site lock. On repair it runs the recovery and removes orphan tiles, then checks again
 * and keeps the findings that disappeared as repaired.
 */
#include "site/verify.h"
#include "engine/fileset.h"

#include "engine/backuprecord.h"
#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "engine/sitelisting.h"
#include "platform/failure.h"
#include "platform/names.h"
#include "site/sitefolders.h"

#include <algorithm>
#include <optional>
#include <set>

namespace tavrel {

namespace {

// The regular files of folder in the navigator's order.
std::vector<std::string> sortedFiles(FileSystem& files, const fs::path& folder)
{
    std::vector<std::string> names = files.listFiles(folder);
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

// The findings of one folder, in the order they are found.
class FolderCheck {
public:
    // Only references to the paths are stored, so a FolderCheck must not outlive its arguments;
    // verifyFolder builds and runs it within one expression.
    FolderCheck(FileSystem& files, const fs::path& folder, const fs::path& relative, const fs::path& program)
        : files_(files), folder_(folder), relative_(relative), program_(program)
    {
    }

    std::vector<VerifyFinding> run()
    {
        const std::vector<std::string> names = sortedFiles(files_, folder_);
        const fs::path recordFile = backupRecordFile(folder_, program_);
        // If reading throws, record stays default-constructed but is still marked damaged, so the
        // check goes on with whatever sums that leaves.
        BackupRecord record;
        try {
            record = readBackupRecord(files_, recordFile);
        } catch (const Failure&) {
            record.damaged = true;
        }
        if (record.damaged) {
            const std::string file = displayPath(recordFile);
            add(finding::damagedBackupRecord, file, {}, false,
                Message("%1: the backup record cannot be read in full; backups without a line in it are unchecked",
                        file));
        }
        // Locked pictures come first, then lone scripts; both passes must finish before
        // checkTileFolder reads namedTiles_.
        for (const auto& name : names) {
            if (matchesPicturePattern(name) && nodeFor(name).locked)
                checkLockedPicture(name, record);
        }
        for (const auto& name : names) {
            // Requiring a longer name skips a file that is the suffix alone; the suffix matches in
            // any case.
            if (name.size() > scriptSuffix.size() && endsWithIgnoringCase(name, scriptSuffix))
                checkLoneScript(name);
        }
        checkTileFolder();
        checkTemporaries(names);
        checkRecords();
        // found_ is moved out, so run gives its findings only on the first call.
        return std::move(found_);
    }

private:
    std::string sitePathOf(const std::string& name) const { return sitePath(relative_, name); }
    std::string tileSitePath(const std::string& tile) const
    {
        return sitePath(relative_ / std::string(tileFolderName), tile);
    }

    // A finding about file, told in the line text ("FILE: what is wrong").
    void add(std::string_view kind, std::string file, std::string picture, bool repairable, Message message,
             bool damage = true)
    {
        VerifyFinding finding;
        finding.kind = std::string(kind);
        finding.message = std::move(message);
        finding.file = std::move(file);
        finding.picture = std::move(picture);
        finding.damage = damage;
        finding.repairable = repairable;
        found_.push_back(std::move(finding));
    }

    // A page of the navigator's pattern: a locked picture.
    void checkLockedPicture(const std::string& pageName, const BackupRecord& record)
    {
        // The navigator node's text is the name from which the picture's file set and site path
        // are built.
        const std::string name = nodeFor(pageName).text;
        const PictureFiles set = pictureFiles(folder_, program_, name);
        const std::string picture = sitePathOf(name);
        const std::string scriptName = name + std::string(scriptSuffix);
        // A lock of an earlier version that stopped before its backup, with
        // its script and tiles whole: the recovery finishes it.
        bool lockToFinish = !files_.isRegularFile(set.backup) && files_.isRegularFile(set.script);
        // The script is found in any case, so the file that gets reported uses its actual
        // spelling, not scriptName.
        if (const auto script = findIgnoringCase(files_, folder_, scriptName)) {
            // A folder or other non-regular file at the script's name becomes a Message in the
            // same variant, so it is reported just like a script that fails to parse.
            const auto keys = files_.isRegularFile(*script)
                                  ? readPageScriptKeys(files_.readFile(*script))
                                  : std::variant<PageScriptKeys, Message>(files_.isDirectory(*script)
                                                                              ? Message("it is a folder, not a file")
                                                                              : Message("it is not a regular file"));
            if (const auto* damage = std::get_if<Message>(&keys)) {
                // Any unreadable script makes every orphan tile unrepairable, since that script
                // might name some of them.
                unreadableScripts_ = true;
                lockToFinish = false;
                const std::string file = sitePathOf(script->filename().string());
                add(finding::unreadableScript, file, picture, false,
                    Message("%1: the page script cannot be read back: %2", file, *damage));
            } else {
                for (const auto& tile : tileFilesOf(std::get<PageScriptKeys>(keys))) {
                    // A named tile is recorded before its existence is checked, so a tile a
                    // readable script names is never reported as an orphan.
                    namedTiles_.insert(tile);
                    if (files_.isRegularFile(set.tile(tile)))
                        continue;
                    lockToFinish = false;
                    add(finding::missingTile, tileSitePath(tile), picture, false,
                        Message("%1: its tile %2 is missing", picture, tileSitePath(tile)));
                }
            }
        } else {
            add(finding::pageWithoutScript, sitePathOf(pageName), picture, false,
                Message("%1: protected page without its page script %2", sitePathOf(pageName), scriptName));
        }
        // Anything at the picture's name is reported, but it is repairable only when it is a
        // regular file and lockToFinish still holds.
        if (files_.exists(set.picture))
            add(finding::pictureBesidePage, picture, picture, lockToFinish && files_.isRegularFile(set.picture),
                Message("%1: the picture stands beside its protected page %2", picture, pageName));
        // The backup is checked in every case, even when the script is missing or unreadable.
        checkBackup(set, picture, record);
    }

    void checkBackup(const PictureFiles& set, const std::string& picture, const BackupRecord& record)
    {
        const auto line = record.sums.find(set.name);
        // A picture without a line in the backup record is passed to the check as having no sum.
        const auto sum = line == record.sums.end() ? std::nullopt : std::optional<BackupSum>(line->second);
        const std::string backup = displayPath(set.backup);
        // Qualified to reach the namespace function, which the member of the same name would
        // otherwise hide.
        switch (tavrel::checkBackup(files_, set.backup, sum)) {
        case BackupState::Same:
            return;
        case BackupState::Missing:
            add(finding::missingBackup, backup, picture, false,
                Message("%1: its backup %2 is missing", picture, backup));
            return;
        case BackupState::Changed:
            add(finding::changedBackup, backup, picture, false,
                Message("%1: its backup %2 is no longer the bytes that were locked", picture, backup));
            return;
        case BackupState::Unchecked:
            add(finding::uncheckedBackup, backup, picture, false,
                Message("%1: its backup is unchecked: it was locked before backups were recorded", picture), false);
            return;
        }
    }

    // A page script without its page: a generated one is Tavrel's leftover,
    // an author's own is none of Tavrel's business.
    void checkLoneScript(const std::string& scriptFile)
    {
        // Removes as many characters as scriptSuffix has; since the suffix matched without regard
        // to case, its spelling in scriptFile may differ.
        const std::string name = scriptFile.substr(0, scriptFile.size() - scriptSuffix.size());
        const std::string pageName = name + std::string(pageSuffix);
        // A page found in any case means checkLockedPicture already handled this script.
        if (findIgnoringCase(files_, folder_, pageName))
            return;  // checked with its page
        const std::string text = files_.readFile(folder_ / scriptFile);
        if (!isGeneratedPageScript(text))
            return;
        // A generated script without its page still names its tiles, which keeps them from being
        // called orphans.
        const auto keys = readPageScriptKeys(text);
        if (const auto* read = std::get_if<PageScriptKeys>(&keys)) {
            for (auto& tile : tileFilesOf(*read))
                namedTiles_.insert(std::move(tile));
        } else {
            unreadableScripts_ = true;
        }
        // The recovery undoes such a half lock when it has the picture or
        // its backup to leave whole in the site folder.
        const PictureFiles set = pictureFiles(folder_, program_, name);
        // Compares the tail case-sensitively: only a script whose suffix is spelled exactly, and
        // that has its picture or backup, is repairable.
        const bool exactName = scriptFile.compare(name.size(), std::string::npos, std::string(scriptSuffix)) == 0;
        const bool repairable = exactName && (files_.isRegularFile(set.picture) || files_.isRegularFile(set.backup));
        add(finding::scriptWithoutPage, sitePathOf(scriptFile), sitePathOf(name), repairable,
            Message("%1: page script without its protected page %2", sitePathOf(scriptFile), pageName));
    }

    void checkTileFolder()
    {
        const fs::path tiles = tileFolderOf(folder_);
        // A refused tile folder is reported and is never entered, so neither the guard page nor
        // the tiles are looked at.
        if (const auto refusal = tileFolderRefusal(folder_)) {
            const std::string file = sitePathOf(std::string(tileFolderName));
            add(finding::unsafeTileFolder, file, {}, false, Message("%1: %2", file, *refusal));
            return;
        }
        if (!files_.isDirectory(tiles))
            return;
        const std::string guard(guardPageName);
        // A missing guard page is repairable: the recovery writes it.
        if (!files_.exists(tiles / guard))
            add(finding::missingGuardPage, tileSitePath(guard), {}, true,
                Message("%1: the guard page of the tile folder is missing", tileSitePath(guard)));
        for (const auto& tile : sortedFiles(files_, tiles)) {
            // Only names of Tavrel's kind can be its tiles; any other file
            // is the author's.
            if (!isTileFileName(tile) || namedTiles_.count(tile))
                continue;
            // Tiles of a script that cannot be read may be among them: they
            // stay until it is mended or unlocked.
            add(finding::orphanTile, tileSitePath(tile), {}, !unreadableScripts_,
                Message("%1: orphan tile: no page script of the folder names it", tileSitePath(tile)));
        }
    }

    // Looks in four places: the site folder, the tile folder when it is not refused, and the
    // backup and journal folders of the program folder. Files in the last two are reported by full
    // display path, not site path.
    void checkTemporaries(const std::vector<std::string>& siteNames)
    {
        const auto temporary = [&](const std::string& file) {
            add(finding::temporaryFile, file, {}, true, Message("%1: temporary file left behind", file));
        };
        for (const auto& name : siteNames) {
            if (isTemporaryName(name))
                temporary(sitePathOf(name));
        }
        const fs::path tiles = tileFolderOf(folder_);
        // Uses the same refusal as checkTileFolder, so a refused tile folder is never listed here
        // either.
        if (files_.isDirectory(tiles) && !tileFolderRefusal(folder_)) {
            for (const auto& name : sortedFiles(files_, tiles)) {
                if (isTemporaryName(name))
                    temporary(tileSitePath(name));
            }
        }
        for (const fs::path& folder : {siteBackupFolder(folder_, program_), journalFolder(folder_, program_)}) {
            if (!files_.isDirectory(folder))
                continue;
            for (const auto& name : sortedFiles(files_, folder)) {
                if (isTemporaryName(name))
                    temporary(displayPath(folder / name));
            }
        }
    }

    void checkRecords()
    {
        for (const auto& file : recordFiles(files_, journalFolder(folder_, program_))) {
            const auto record = parseRecord(files_.readFile(file));
            // A record that cannot be parsed is not repairable; one that parses is, since the
            // recovery finishes or undoes it.
            if (!record) {
                add(finding::openRecord, displayPath(file), {}, false,
                    Message("%1: unfinished transaction record that cannot be read", displayPath(file)));
                continue;
            }
            Message work;
            for (const auto& entry : record->entries) {
                // Any operation other than Lock or Unlock is named a relock.
                const Message operation = entry.operation == Operation::Lock     ? Message("lock of %1", entry.name)
                                          : entry.operation == Operation::Unlock ? Message("unlock of %1", entry.name)
                                                                                 : Message("relock of %1", entry.name);
                // Builds the list one entry at a time; for example, entries Lock a and Unlock b
                // give "lock of a, unlock of b".
                work = work.empty() ? operation : Message("%1, %2", work, operation);
            }
            add(finding::openRecord, displayPath(file), {}, true,
                Message("%1: unfinished transaction record: %2", displayPath(file), work));
        }
    }

    // The four members below are references to the caller's objects, not copies.
    FileSystem& files_;
    const fs::path& folder_;
    const fs::path& relative_;
    const fs::path& program_;
    std::vector<VerifyFinding> found_;
    std::set<std::string> namedTiles_;  // named by a readable page script, with or without its page
    // Set by any unreadable script, whether it belongs to a locked page or stands alone.
    bool unreadableScripts_ = false;
};
// Named predicate for the any_of in verifySite.
bool isRepairable(const VerifyFinding& finding)
{
    return finding.repairable;
}

// The recovery, then the orphan tiles; nothing else is touched.
void repairFolder(FileSystem& files, const fs::path& folder, const fs::path& relative, const fs::path& program,
                  MessageSink& messages)
{
    // The recovery runs with default options and a fresh generator, and reports through messages.
    const ProtectionOptions options;
    RandomGenerator random;
    recoverSite(EngineContext{folder, program, options, messages, files, random});
    if (tileFolderRefusal(folder))
        return;  // nothing is removed through a link
    bool removed = false;
    // Checks again after the recovery, so only orphan tiles still present and marked repairable
    // (no unreadable script in the folder) are removed.
    for (const auto& left : verifyFolder(files, folder, relative, program)) {
        if (left.kind != finding::orphanTile || !left.repairable)
            continue;
        // Only the file name is taken from the finding, tested again as a tile name, and joined to
        // this folder's own tile folder.
        const std::string name = fs::path(left.file).filename().string();
        if (!isTileFileName(name))
            continue;  // never the author's file
        const fs::path tile = tileFolderOf(folder) / name;
        files.removeFile(tile);
        removed = true;
    }
    // Flushes once after all removals, and only when at least one file was removed.
    if (removed)
        files.flushFolder(tileFolderOf(folder));
}

}  // namespace

bool SiteVerification::sound() const
{
    // Unchecked backups carry damage false, so a site whose only findings are such notes is still
    // sound.
    return problems.empty()
           && std::none_of(findings.begin(), findings.end(), [](const VerifyFinding& f) { return f.damage; });
}

std::vector<VerifyFinding> verifyFolder(FileSystem& files, const fs::path& folder, const fs::path& relative,
                                        const fs::path& programFolder)
{
    return FolderCheck(files, folder, relative, programFolder).run();
}

SiteVerification verifySite(const fs::path& root, const std::vector<fs::path>& folders, const fs::path& programFolder,
                            bool repair, MessageSink& messages, FileSystem& files, std::chrono::milliseconds patience)
{
    SiteVerification result;
    for (const auto& relative : folders) {
        // The empty path stands for the root itself.
        const fs::path folder = relative.empty() ? root : root / relative;
        try {
            // A folder Tavrel never worked on has no site lock to take: none
            // is made for it.
            std::optional<SiteLock> lock;
            const auto takeLock = [&] {
                if (!lock)
                    lock.emplace(siteLockFile(folder, programFolder), folder, patience);
            };
            // The lock is taken up front only when a lock file, a tile folder or a journal folder
            // shows that Tavrel has worked on this folder.
            if (files.exists(siteLockFile(folder, programFolder)) || files.isDirectory(tileFolderOf(folder))
                || files.isDirectory(journalFolder(folder, programFolder)))
                takeLock();
            auto found = verifyFolder(files, folder, relative, programFolder);
            if (repair && std::any_of(found.begin(), found.end(), isRepairable)) {
                // When no lock was held, the folder is checked again under the lock, so the repair
                // works from findings read while no other command can act on the folder.
                if (!lock) {
                    takeLock();
                    found = verifyFolder(files, folder, relative, programFolder);
                }
                // Repair messages are prefixed by the folder's relative path; the root's prefix is
                // the empty string.
                PrefixedMessages inFolder(messages, relative.generic_string());
                repairFolder(files, folder, relative, programFolder, inFolder);
                auto left = verifyFolder(files, folder, relative, programFolder);
                for (auto& before : found) {
                    // A finding counts as repaired when no later finding has both its kind and its
                    // file; the message is not compared.
                    const bool gone = std::none_of(left.begin(), left.end(), [&](const VerifyFinding& after) {
                        return after.kind == before.kind && after.file == before.file;
                    });
                    if (gone)
                        result.repaired.push_back(std::move(before));
                }
                // From here the folder's findings are those left after the repair.
                found = std::move(left);
            }
            for (auto& finding : found)
                result.findings.push_back(std::move(finding));
        } catch (const std::exception& error) {
            result.problems.push_back(Message("cannot check %1: %2",
                                              relative.empty() ? displayPath(root) : relative.generic_string(),
                                              errorMessage(error)));
        }
    }
    return result;
}

}  // namespace tavrel
