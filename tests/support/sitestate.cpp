/*
 * Checks a site against the rule in its header by walking each original picture. Without a page,
 * the picture must stand in the site with its bytes and without a script. With a page, it needs
 * the exact protected page text, its backup, no picture beside it, and a readable script whose
 * tile key names tiles that all exist. Afterwards the tile folder is checked for tiles no live
 * script names and for its guard page. The site, tile, backup and journal folders are then scanned
 * for temporary files and any .rec record.
 */
#include "support/sitestate.h"

#include "engine/fileset.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "platform/filesystem.h"
#include "support/scratch.h"

#include <set>

namespace tavrel::test {

fs::path backupFileOf(const fs::path& site, const fs::path& program, const std::string& name)
{
    return pictureFiles(site, program, name).backup;
}

// Looks only for the page beside the picture; script, tiles and backup are left to siteProblems.
bool isLocked(const fs::path& site, const std::string& name)
{
    return fs::exists(site / (name + ".htm"));
}

std::vector<std::string> siteProblems(const fs::path& site, const fs::path& program,
                                      const std::map<std::string, std::string>& originals)
{
    std::vector<std::string> problems;
    // Collected over all pictures, so a tile named by any picture's script is never reported as
    // stray.
    std::set<std::string> liveTiles;
    const fs::path tiles = tileFolderOf(site);
    for (const auto& [name, bytes] : originals) {
        const PictureFiles set = pictureFiles(site, program, name);
        const bool paged = fs::exists(set.page);
        const bool scripted = fs::exists(set.script);
        if (!paged) {
            if (!fs::exists(set.picture) || readBytes(set.picture) != bytes)
                problems.push_back(name + " is neither whole in the site nor locked");
            if (scripted)
                problems.push_back(name + " has a page script without its page");
            continue;
        }
        if (readBytes(set.page) != protectedPageText(name))
            problems.push_back(name + ".htm is not the whole protected page");
        if (fs::exists(set.picture))
            problems.push_back(name + " still stands beside its protected page");
        if (!fs::exists(set.backup) || readBytes(set.backup) != bytes)
            problems.push_back(name + " is locked without its backup");
        if (!scripted) {
            problems.push_back(name + " has a page without its page script");
            continue;
        }
        const auto keys = readPageScriptKeys(readBytes(set.script));
        if (!std::holds_alternative<PageScriptKeys>(keys)) {
            problems.push_back(name + ".JS cannot be read back");
            continue;
        }
        const auto& read = std::get<PageScriptKeys>(keys);
        // The tile key is decrypted from the script's scrambled key and cut into rows·cols slices,
        // each a tile's name before its extension: a 4 × 4 mosaic names 16 tiles.
        const std::string tileKey = decrypt(read.scrambleKey, read.scrambledTileKey);
        for (const auto& slice : slices(tileKey, static_cast<std::size_t>(read.rows * read.cols))) {
            const std::string tile = slice + read.tileExtension;
            if (!fs::exists(tiles / tile))
                problems.push_back(name + " misses its tile " + tile);
            liveTiles.insert(tile);
        }
    }
    if (fs::is_directory(tiles)) {
        for (const auto& entry : fs::directory_iterator(tiles)) {
            const std::string file = entry.path().filename().string();
            // index.htm and temporary names are left out here; the loop below reports the
            // temporary ones instead.
            if (file != "index.htm" && !liveTiles.count(file) && !isTemporaryName(file))
                problems.push_back("stray tile " + file);
        }
        if (!fs::exists(tiles / "index.htm"))
            problems.push_back("the tile folder has no guard page");
    }
    for (const fs::path& folder : {site, tiles, siteBackupFolder(site, program), journalFolder(site, program)}) {
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (isTemporaryName(file))
                problems.push_back("temporary file " + file + " left in " + folder.filename().string());
            if (entry.path().extension() == ".rec")
                problems.push_back("open transaction record " + file);
        }
    }
    return problems;
}

}  // namespace tavrel::test
