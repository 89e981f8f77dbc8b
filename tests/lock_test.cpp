/*
 * Drives the lock engine end to end on scratch sites through EngineHarness. A lock replaces a
 * picture with a page, a script and tiles under Tavrelfiles, while a backup keeps the original
 * bytes; an unlock puts those bytes back. The tests check the exact files left after each step,
 * and that relocks draw fresh keys and drop the old tiles. They also check that backups stay apart
 * per site, and that clashing or damaged states stop with a Failure and leave the folder as it
 * was. Finally, runCommand must report a failing picture and go on with the rest.
 */
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "platform/failure.h"
#include "support/engineharness.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

namespace tavrel {
namespace {

using test::EngineHarness;
using test::filesBelow;
using test::readBytes;
using test::sorted;
using test::writeBytes;

// The tile key a written page script leads to.
std::string tileKeyOf(const fs::path& script)
{
    // std::get throws std::bad_variant_access when the script does not read back as keys, so a
    // script that cannot be parsed fails the test here instead of yielding a key.
    const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(script)));
    return decrypt(keys.scrambleKey, keys.scrambledTileKey);
}

// Puts a small real picture named name into folder; returns its bytes.
std::string putPicture(const fs::path& folder, const std::string& name, int width = 60, int height = 40)
{
    const auto path = folder / name;
    // Only the last three characters decide: names ending in jpg or JPG get a JPEG file, and any
    // other name, Jpg and jpeg included, gets a GIF.
    const bool jpeg =
        name.size() >= 3 && (name.substr(name.size() - 3) == "jpg" || name.substr(name.size() - 3) == "JPG");
    if (jpeg)
        test::writeJpeg(test::testPicture(width, height), path);
    else
        test::writeGif(test::testPicture(width, height), path);
    return readBytes(path);
}

TEST(Lock, LockedFileSetThenUnlockRestoresThePicture)
{
    // JPG in capitals checks that the tile's extension follows the node's JPEG flag, not the
    // letter case of the picture's name.
    for (const std::string name : {"photo.jpg", "logo.gif", "Shout.JPG"}) {
        SCOPED_TRACE(name);
        EngineHarness h;
        const std::string picture = putPicture(h.site, name);
        ASSERT_TRUE(h.lock(name));

        const auto script = h.site / (name + ".JS");
        const std::string tileKey = tileKeyOf(script);
        const bool jpeg = requestFor(nodeFor(name)).isJpeg;
        // With no mosaic the lock leaves one tile, named by the decrypted key, whose bytes are the
        // picture's own.
        const std::string tile = "Tavrelfiles/" + tileKey + (jpeg ? ".jpg" : ".gif");
        // filesBelow lists every file under the site, so this also proves that the picture file
        // itself is gone and that nothing else was written.
        EXPECT_EQ(filesBelow(h.site), sorted({tile, "Tavrelfiles/index.htm", name + ".JS", name + ".htm"}));
        EXPECT_EQ(readBytes(h.site / tile), picture);
        EXPECT_EQ(readBytes(h.site / "Tavrelfiles/index.htm"), guardPageText());
        EXPECT_EQ(readBytes(h.site / (name + ".htm")), protectedPageText(name));
        EXPECT_EQ(readBytes(backupPath(h.context(), name)), picture);
        EXPECT_TRUE(h.messages.texts.empty());

        ASSERT_TRUE(h.unlock(name));
        EXPECT_EQ(filesBelow(h.site), sorted({"Tavrelfiles/index.htm", name}));
        EXPECT_EQ(readBytes(h.site / name), picture);
        EXPECT_EQ(readBytes(backupPath(h.context(), name)), picture) << "the backup stays";
    }
}

TEST(Lock, EmptyKeyLengthGivesAnEmptyScrambleKey)
{
    EngineHarness h;
    // With KeyLength 0 the script must carry an empty KEY1, and the tile must be named by the
    // scrambledTileKey exactly as the script holds it.
    h.options.KeyLength = 0;
    putPicture(h.site, "a.gif");
    ASSERT_TRUE(h.lock("a.gif"));
    const std::string script = readBytes(h.site / "a.gif.JS");
    EXPECT_NE(script.find("KEY1='';"), std::string::npos);
    const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(script));
    EXPECT_TRUE(fs::exists(h.site / "Tavrelfiles" / (keys.scrambledTileKey + ".gif")));
}

TEST(Lock, RelockDrawsNewKeysAndRemovesTheOldTile)
{
    EngineHarness h;
    const std::string picture = putPicture(h.site, "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));
    const std::string firstKey = tileKeyOf(h.site / "photo.jpg.JS");
    ASSERT_TRUE(h.lock("photo.jpg"));  // the node is locked now: a relock
    const std::string secondKey = tileKeyOf(h.site / "photo.jpg.JS");
    // A relock must leave exactly one tile: the first key's tile is deleted, the second key's tile
    // holds the picture, and the picture file is not brought back in between.
    EXPECT_NE(firstKey, secondKey);
    EXPECT_FALSE(fs::exists(h.site / "Tavrelfiles" / (firstKey + ".jpg")));
    EXPECT_EQ(readBytes(h.site / "Tavrelfiles" / (secondKey + ".jpg")), picture);
    EXPECT_FALSE(fs::exists(h.site / "photo.jpg"));
    ASSERT_TRUE(h.unlock("photo.jpg"));
    EXPECT_EQ(readBytes(h.site / "photo.jpg"), picture);
}

TEST(Lock, EquallyNamedPicturesOfTwoSitesKeepTheirOwnBackups)
{
    EngineHarness h;
    // A second site inside the harness's root, holding a photo.jpg of the same name but another
    // size, and so other bytes.
    const fs::path other = h.root / "other site";
    fs::create_directories(other);
    const std::string first = putPicture(h.site, "photo.jpg", 30, 20);
    const std::string second = putPicture(other, "photo.jpg", 50, 10);
    ASSERT_NE(first, second);
    const LockRequest request{"photo.jpg", false, true};
    // Both folders lock a photo.jpg through the engine directly. If the backups were keyed by name
    // alone, the second lock would overwrite the first backup, and one of the unlocks would
    // restore the wrong bytes.
    ASSERT_NO_THROW(lockpicture(request, h.context()));
    ASSERT_NO_THROW(lockpicture(request, h.contextFor(other)));
    for (const fs::path& folder : {h.site, other}) {
        EXPECT_TRUE(fs::exists(folder / "photo.jpg.htm")) << folder;
        EXPECT_FALSE(fs::exists(folder / "photo.jpg")) << folder;
    }
    const LockRequest locked{"photo.jpg", true, true};
    ASSERT_NO_THROW(unlockpicture(locked, h.context()));
    ASSERT_NO_THROW(unlockpicture(locked, h.contextFor(other)));
    EXPECT_EQ(readBytes(h.site / "photo.jpg"), first);
    EXPECT_EQ(readBytes(other / "photo.jpg"), second);
    // The same folder named another way finds the same backup.
    EXPECT_EQ(backupPath(h.context(), "x.gif"), backupPath(h.contextFor(h.site / "."), "x.gif"));
}

TEST(Lock, LockingAPictureWhoseNameIsAlreadyProtectedIsRefused)
{
    EngineHarness h;
    const std::string picture = putPicture(h.site, "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));
    // A new file takes the name while the old picture is locked. Locking it must throw before
    // touching anything, so the file list, the new bytes and the first backup all stay as they
    // were.
    const std::string other = putPicture(h.site, "photo.jpg", 20, 20);
    const auto before = filesBelow(h.site);
    EXPECT_THROW(lockpicture(LockRequest{"photo.jpg", false, true}, h.context()), Failure);
    EXPECT_EQ(filesBelow(h.site), before);
    EXPECT_EQ(readBytes(h.site / "photo.jpg"), other);
    EXPECT_EQ(readBytes(backupPath(h.context(), "photo.jpg")), picture);
}

TEST(Unlock, ADifferentFileOfThePicturesNameIsNeverOverwritten)
{
    EngineHarness h;
    const std::string picture = putPicture(h.site, "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));
    // Bytes that differ from the backup now sit under the picture's name. The unlock must throw a
    // Failure whose text mentions "already in the folder", and must change no file.
    writeBytes(h.site / "photo.jpg", "a newer picture");
    const auto before = filesBelow(h.site);
    try {
        unlockpicture(LockRequest{"photo.jpg", true, true}, h.context());
        ADD_FAILURE() << "the unlock went on";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("already in the folder"), std::string::npos);
    }
    EXPECT_EQ(filesBelow(h.site), before);
    EXPECT_EQ(readBytes(h.site / "photo.jpg"), "a newer picture");

    // The picture's very bytes there: the unlock simply goes on.
    writeBytes(h.site / "photo.jpg", picture);
    // The same bytes as the backup: the unlock completes and leaves only the guard page and the
    // picture.
    ASSERT_NO_THROW(unlockpicture(LockRequest{"photo.jpg", true, true}, h.context()));
    EXPECT_EQ(filesBelow(h.site), (std::vector<std::string>{"Tavrelfiles/index.htm", "photo.jpg"}));
}

TEST(Unlock, WithoutBackupNothingChangesAndRelockStops)
{
    EngineHarness h;
    putPicture(h.site, "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));
    // Without the backup, both an unlock and a relock of this locked node must refuse with the
    // same message and leave every file, the script included, as it was.
    fs::remove(backupPath(h.context(), "photo.jpg"));
    const auto before = filesBelow(h.site);
    const std::string script = readBytes(h.site / "photo.jpg.JS");

    // Each stops with the message as its Failure, told nowhere else.
    const auto failureOf = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const Failure& failure) {
            return std::string(failure.message().pattern());
        }
        // A call that returns normally yields "no failure", which then fails the comparison
        // instead of passing unnoticed.
        return std::string("no failure");
    };
    EXPECT_EQ(failureOf([&] { h.unlock("photo.jpg"); }), "Can't backup file because backup directory has been damaged");
    EXPECT_EQ(failureOf([&] { h.lock("photo.jpg"); }), "Can't backup file because backup directory has been damaged");
    // The harness's message sink stays empty: the failure travels only as the exception.
    EXPECT_TRUE(h.messages.texts.empty());
    EXPECT_EQ(filesBelow(h.site), before);
    EXPECT_EQ(readBytes(h.site / "photo.jpg.JS"), script);
}

TEST(Unlock, OnlyThisPicturesSlicingIsDeleted)
{
    EngineHarness h;
    putPicture(h.site, "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));
    const std::string tileKey = tileKeyOf(h.site / "photo.jpg.JS");
    // Since the lock, another picture's tile came to bear a name that is a
    // candidate of this key in another slicing.
    const auto othersTile = h.site / "Tavrelfiles" / (tileKey.substr(4, 4) + ".jpg");
    writeBytes(othersTile, "another picture's tile");
    ASSERT_TRUE(h.unlock("photo.jpg"));
    EXPECT_FALSE(fs::exists(h.site / "Tavrelfiles" / (tileKey + ".jpg")));
    EXPECT_EQ(readBytes(othersTile), "another picture's tile");
}

TEST(Unlock, DamagedOrMissingScriptStillRestoresThePicture)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    // Builds a damage step that swaps the first occurrence of from in the script for to. from must
    // occur in the script, since find returning npos would make replace throw std::out_of_range.
    auto replaceIn = [](const std::string& from, const std::string& to) {
        return [=](const fs::path& script) {
            std::string text = readBytes(script);
            text.replace(text.find(from), from.size(), to);
            writeBytes(script, text);
        };
    };
    const Case cases[] = {
        {"KEY1 marker gone", replaceIn("KEY1='", "KEY1=")},
        {"KEY2 marker gone", replaceIn("KEY2='", "KEY2=\"")},
        {"closing quote gone",
         [](const fs::path& script) {
             std::string text = readBytes(script);
             // Keeps KEY2=' (six characters) plus the four characters after it, cutting off the
             // rest of the key, its closing quote and everything after.
             writeBytes(script, text.substr(0, text.find("KEY2='") + 10));
         }},
        {"key with a letter", replaceIn("KEY2='", "KEY2='x")},
        {"script deleted", [](const fs::path& script) { fs::remove(script); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EngineHarness h;
        const std::string picture = putPicture(h.site, "photo.jpg");
        ASSERT_TRUE(h.lock("photo.jpg"));
        const std::string tileKey = tileKeyOf(h.site / "photo.jpg.JS");
        // The tile key is read before the damage, because the damaged or deleted script can no
        // longer give it.
        test.damage(h.site / "photo.jpg.JS");

        // The unlock succeeds even here: the picture comes back with its original bytes, the page
        // and the script go, and the tile stays on disk.
        EXPECT_TRUE(h.unlock("photo.jpg"));
        EXPECT_EQ(readBytes(h.site / "photo.jpg"), picture);
        EXPECT_FALSE(fs::exists(h.site / "photo.jpg.htm"));
        EXPECT_FALSE(fs::exists(h.site / "photo.jpg.JS"));
        EXPECT_TRUE(fs::exists(h.site / "Tavrelfiles" / (tileKey + ".jpg"))) << "the tiles are left alone";
        // A deleted script passes silently; every other kind of damage is reported exactly once,
        // naming photo.jpg.JS.
        if (std::string(test.what) != "script deleted") {
            ASSERT_EQ(h.messages.texts.size(), 1u);
            EXPECT_NE(h.messages.texts[0].find("photo.jpg.JS is damaged"), std::string::npos) << h.messages.texts[0];
        }
    }
}

TEST(Unlock, AnUnlockedPictureIsLeftAlone)
{
    EngineHarness h;
    const std::string picture = putPicture(h.site, "photo.gif");
    // With locked false the unlock does nothing at all; not even Tavrelfiles or its guard page
    // gets created.
    EXPECT_NO_THROW(unlockpicture(LockRequest{"photo.gif", false, false}, h.context()));
    EXPECT_EQ(filesBelow(h.site), std::vector<std::string>{"photo.gif"});
}

TEST(Lock, OddFileNamesRoundTrip)
{
    // Names with spaces, URL and HTML special characters, both kinds of quote, non-ASCII bytes and
    // a leading dash. Each must lock and unlock back to the same bytes and leave only the guard
    // page beside it.
    for (const std::string name : {"my photo #1.jpg", "100% ?&.gif", "say \"hi\" it's <b>.gif",
                                   "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.jpg", "-leading dash.jpg"}) {
        SCOPED_TRACE(name);
        EngineHarness h;
        const std::string picture = putPicture(h.site, name);
        ASSERT_TRUE(h.lock(name));
        ASSERT_TRUE(h.unlock(name));
        EXPECT_EQ(readBytes(h.site / name), picture);
        EXPECT_EQ(filesBelow(h.site), sorted({"Tavrelfiles/index.htm", name}));
    }
}

TEST(Commands, OneFailingPictureIsReportedAndTheOthersGoOn)
{
    EngineHarness h;
    fs::remove_all(backupFolder(h.program));  // the command makes it
    putPicture(h.site, "a.gif");
    putPicture(h.site, "c.jpg");
    auto nodes = siteNodes(h.site, realFileSystem());
    nodes.insert(nodes.begin() + 1, nodeFor("b.gif"));  // listed, then deleted by someone
    std::vector<std::size_t> seen;
    // The progress callback gets the count done before each node and once more at the end. That
    // makes 0 to 3 for the three nodes, the failed one included.
    const auto notDone = runCommand(Command::Lock, nodes, h.context(),
                                    [&](std::size_t done, std::size_t, const std::string&) { seen.push_back(done); });
    // runCommand returns the names it could not finish. The single message starts with the action
    // and the name, then carries the system's reason for the failed read.
    EXPECT_EQ(notDone, std::vector<std::string>{"b.gif"});
    ASSERT_EQ(h.messages.texts.size(), 1u);
    EXPECT_EQ(h.messages.texts[0].rfind("Locking b.gif failed: cannot read ", 0), 0u) << h.messages.texts[0];
    EXPECT_NE(h.messages.texts[0].find("No such file or directory"), std::string::npos);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(fs::exists(h.site / "a.gif.htm"));
    EXPECT_TRUE(fs::exists(h.site / "c.jpg.htm"));

    // Unlock passes over unlocked nodes.
    const auto stillNotDone = runCommand(Command::Unlock, siteNodes(h.site, realFileSystem()), h.context());
    // Both real pictures are locked by now, so the unlock finishes all of them. b.gif, never on
    // disk, is absent from this fresh listing.
    EXPECT_TRUE(stillNotDone.empty());
    EXPECT_TRUE(fs::exists(h.site / "a.gif"));
    EXPECT_TRUE(fs::exists(h.site / "c.jpg"));
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(Lock, ACrowdedTileFolderGetsACoarserCutAtOnce)
{
    test::EngineHarness h;
    h.useMosaic(100);  // a 450 x 340 picture would be cut 4 x 4, in 4-digit names
    fs::create_directories(h.site / "Tavrelfiles");
    // The names 0000 to 9989 leave only ten four-digit names free, fewer than the sixteen tiles of
    // a 4 x 4 cut. The lock must therefore take a coarser cut at once.
    for (int n = 0; n < 9990; ++n) {
        std::string name = std::to_string(n);
        // Opening an ofstream creates an empty file, and padding with zeros on the left gives
        // every name four digits.
        std::ofstream(h.site / "Tavrelfiles" / (std::string(4 - name.size(), '0') + name + ".jpg"));
    }
    test::writeJpeg(test::testPicture(450, 340), h.site / "photo.jpg");
    const std::string picture = test::readBytes(h.site / "photo.jpg");
    ASSERT_TRUE(h.lock("photo.jpg"));

    const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(test::readBytes(h.site / "photo.jpg.JS")));
    EXPECT_EQ(keys.rows * keys.cols, 8) << "the next coarser cut, with 8-digit names";
    // Every eight-character slice of the decrypted key must name a tile on disk.
    for (const auto& slice : slices(decrypt(keys.scrambleKey, keys.scrambledTileKey), 8))
        EXPECT_TRUE(fs::exists(h.site / "Tavrelfiles" / (slice + ".jpg"))) << slice;
    ASSERT_TRUE(h.unlock("photo.jpg"));
    EXPECT_EQ(test::readBytes(h.site / "photo.jpg"), picture);
    // The 9990 filler files plus index.htm: the unlock removed only this picture's eight tiles.
    EXPECT_EQ(test::filesBelow(h.site / "Tavrelfiles").size(), 9991u) << "the other tiles stay";
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// One command that relocks some pictures and locks others between them
// reads the folders once and keeps the names up to date: every tile on disk
// belongs to exactly one page script, and the site unlocks to its pictures.
TEST(Commands, RelocksAndLocksInOneCommandKeepEveryTileTheirOwn)
{
    EngineHarness h;
    h.useMosaic(100);
    std::map<std::string, std::string> originals;
    for (const auto& name : {"a.jpg", "b.gif", "c.jpg", "d.jpg", "e.gif"})
        originals[name] = putPicture(h.site, name, 320, 240);
    ASSERT_TRUE(h.lock("a.jpg"));
    ASSERT_TRUE(h.lock("c.jpg"));
    ASSERT_TRUE(h.lock("e.gif"));
    // c's key is saved to prove that the command really relocks a node that is already locked,
    // instead of skipping it.
    const std::string oldKeyOfC = tileKeyOf(h.site / "c.jpg.JS");

    // A single Lock over the whole listing relocks a, c and e and locks b and d, all in the same
    // run.
    EXPECT_TRUE(runCommand(Command::Lock, siteNodes(h.site, realFileSystem()), h.context()).empty());
    EXPECT_NE(tileKeyOf(h.site / "c.jpg.JS"), oldKeyOfC);
    std::vector<std::string> named;
    for (const auto& [name, bytes] : originals) {
        ASSERT_TRUE(fs::exists(h.site / (name + ".htm"))) << name;
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(h.site / (name + ".JS"))));
        // Every script's tiles are collected and compared with the exact folder contents. This
        // shows there is no stray tile and no tile claimed twice, since a repeated name would
        // appear twice in named but only once on disk.
        for (const auto& tile : tileFilesOf(keys))
            named.push_back(tile);
    }
    named.push_back("index.htm");
    EXPECT_EQ(filesBelow(h.site / "Tavrelfiles"), sorted(named));

    // Unlocking everything must give each picture back its original bytes.
    EXPECT_TRUE(runCommand(Command::Unlock, siteNodes(h.site, realFileSystem()), h.context()).empty());
    for (const auto& [name, bytes] : originals)
        EXPECT_EQ(readBytes(h.site / name), bytes) << name;
}

}  // namespace
}  // namespace tavrel
