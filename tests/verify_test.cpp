// tavrel-cli verify on a locked site damaged by hand: each kind of damage is
// reported in its own words, the repair mends what it may and nothing else,
// and --json reads back.

#include "engine/backuprecord.h"
#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "site/verify.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "support/sitestate.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace tavrel {
namespace {

using test::readBytes;
using test::shellQuote;
using test::writeBytes;
using Lines = std::vector<std::string>;

// site/        a.gif ... h.gif
//   gallery/   x.gif
//   old/       y.gif (locked before backups were recorded)
//   broken/    z.gif (its page script damaged)
struct LockedSite {
    LockedSite()
    {
        for (const char* folder : {"gallery", "old", "broken"})
            fs::create_directories(site / folder);
        fs::create_directories(program);
        int width = 10;
        for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif", "e.gif", "f.gif", "h.gif", "gallery/x.gif",
                                 "old/y.gif", "broken/z.gif"}) {
            test::writeGif(test::testPicture(width++, 12), site / name);
            originals[name] = readBytes(site / name);
        }
        const auto locked = run("lock -r --all " + shellQuote(site.string()));
        EXPECT_EQ(locked.status, 0) << locked.errors;
    }

    test::CommandResult run(const std::string& arguments) const
    {
        return test::runShell(shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string()) + " "
                              + arguments);
    }

    // The one tile of picture name of folder (pictures stored whole).
    std::string tileOf(const std::string& folder, const std::string& name) const
    {
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(readBytes(site / folder / (name + ".JS"))));
        return decrypt(keys.scrambleKey, keys.scrambledTileKey) + keys.tileExtension;
    }
    fs::path backupOf(const std::string& folder, const std::string& name) const
    {
        return test::backupFileOf(folder.empty() ? site : site / folder, program, name);
    }

    test::ScratchFolder root;
    fs::path site = root / "site";
    fs::path program = root / "program";
    std::map<std::string, std::string> originals;
};

Lines linesOf(const std::string& output)
{
    Lines lines;
    for (std::size_t start = 0; start < output.size();) {
        const auto end = output.find('\n', start);
        lines.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return test::sorted(lines);
}

TEST(Verify, FindsEachDamageAndRepairsOnlyWhatIsSafe)
{
    LockedSite s;
    ASSERT_FALSE(HasFailure());
    auto result = s.run("verify -r " + shellQuote(s.site.string()));
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(result.output, "");

    // The damage, one picture each.
    const std::string tileA = s.tileOf("", "a.gif");
    fs::remove(s.site / "Tavrelfiles" / tileA);              // a deleted tile
    writeBytes(s.backupOf("", "b.gif"), "not the picture");  // a changed backup
    fs::remove(s.site / "c.gif.htm");                        // a lone page script
    const std::string tileC = s.tileOf("", "c.gif");
    const std::string tileD = s.tileOf("", "d.gif");
    fs::remove(s.site / "d.gif.JS");                                 // a page without its script
    fs::copy_file(s.backupOf("", "e.gif"), s.site / "e.gif");        // the picture beside its page
    fs::remove(s.backupOf("", "f.gif"));                             // a lost backup
    writeBytes(s.site / "Tavrelfiles" / "1234567890.gif", "stray");  // an orphan tile
    writeBytes(s.site / ".tavrel-99-1.tmp", "");                     // temporaries
    writeBytes(s.site / "Tavrelfiles" / ".tavrel-99-2.tmp", "");
    writeBytes(s.backupOf("", ".tavrel-99-3.tmp"), "");
    fs::remove(s.site / "gallery" / "Tavrelfiles" / "index.htm");  // a missing guard page
    fs::remove(backupRecordFile(s.site / "old", s.program));       // a lock older than the record
    const std::string tileZ = s.tileOf("broken", "z.gif");
    writeBytes(s.site / "broken" / "z.gif.JS", "not a page script");  // a damaged page script
    JournalRecord record{{}, s.site, {JournalEntry{Operation::Unlock, "h.gif", false, false, {}, {}, {}}}};
    writeRecord(realFileSystem(), journalFolder(s.site, s.program), record);  // an unfinished unlock
    const std::string zDamage = std::get<Message>(readPageScriptKeys("not a page script")).text();

    const Lines repairable = {
        "c.gif.JS: page script without its protected page c.gif.htm",
        "Tavrelfiles/1234567890.gif: orphan tile: no page script of the folder names it",
        "Tavrelfiles/" + tileD + ": orphan tile: no page script of the folder names it",
        ".tavrel-99-1.tmp: temporary file left behind",
        "Tavrelfiles/.tavrel-99-2.tmp: temporary file left behind",
        s.backupOf("", ".tavrel-99-3.tmp").string() + ": temporary file left behind",
        record.file.string() + ": unfinished transaction record: unlock of h.gif",
        "gallery/Tavrelfiles/index.htm: the guard page of the tile folder is missing",
    };
    const Lines lasting = {
        "a.gif: its tile Tavrelfiles/" + tileA + " is missing",
        "b.gif: its backup " + s.backupOf("", "b.gif").string() + " is no longer the bytes that were locked",
        "d.gif.htm: protected page without its page script d.gif.JS",
        "e.gif: the picture stands beside its protected page e.gif.htm",
        "f.gif: its backup " + s.backupOf("", "f.gif").string() + " is missing",
        "old/y.gif: its backup is unchecked: it was locked before backups were recorded",
        "broken/z.gif.JS: the page script cannot be read back: " + zDamage,
        // z.gif's own tile, which only its damaged script names: kept.
        "broken/Tavrelfiles/" + tileZ + ": orphan tile: no page script of the folder names it",
    };
    Lines all = lasting;
    all.insert(all.end(), repairable.begin(), repairable.end());

    result = s.run("verify -r " + shellQuote(s.site.string()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(linesOf(result.output), test::sorted(all)) << result.output;
    EXPECT_TRUE(fs::exists(record.file)) << "verify alone changes nothing";

    // The repair: what is left is what it may not mend.
    const auto backupsBefore = test::snapshotBelow(s.program / "backup");
    const auto siteBefore = test::snapshotBelow(s.site);
    result = s.run("verify -r --repair " + shellQuote(s.site.string()));
    EXPECT_EQ(result.status, 1);
    Lines expected = lasting;
    for (const auto& line : repairable)
        expected.push_back("repaired: " + line);
    EXPECT_EQ(linesOf(result.output), test::sorted(expected)) << result.output;
    EXPECT_NE(result.errors.find("The interrupted unlock of h.gif was undone; the picture stays locked."),
              std::string::npos)
        << result.errors;

    // Nothing else changed: backups as they were, byte for byte; in the site
    // only the leftovers are gone, c.gif is whole again and the guard page is back.
    EXPECT_EQ(test::snapshotBelow(s.program / "backup"), [&] {
        auto backups = backupsBefore;
        backups.erase(s.backupOf("", ".tavrel-99-3.tmp").lexically_relative(s.program / "backup").string());
        return backups;
    }());
    auto siteExpected = siteBefore;
    for (const std::string& gone :
         Lines{"c.gif.JS", "Tavrelfiles/" + tileC, "Tavrelfiles/" + tileD, "Tavrelfiles/1234567890.gif",
               ".tavrel-99-1.tmp", "Tavrelfiles/.tavrel-99-2.tmp"})
        EXPECT_EQ(siteExpected.erase(gone), 1u) << gone;
    siteExpected["c.gif"] = s.originals["c.gif"];
    siteExpected["gallery/Tavrelfiles/index.htm"] = readBytes(s.site / "Tavrelfiles" / "index.htm");
    EXPECT_EQ(test::snapshotBelow(s.site), siteExpected);

    // --json, read back by a JSON parser, and a repair that finds nothing more to do.
    result = s.run("verify --recursive --repair --json " + shellQuote(s.site.string()));
    EXPECT_EQ(result.status, 1);
    QJsonParseError error{};
    const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(result.output), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.output;
    const QJsonObject top = json.object();
    EXPECT_EQ(top["folder"].toString().toStdString(), s.site.generic_string());
    EXPECT_FALSE(top["sound"].toBool());
    EXPECT_TRUE(top["repaired"].toArray().isEmpty());
    EXPECT_TRUE(top["problems"].toArray().isEmpty());
    Lines texts;
    std::map<std::string, std::string> kinds;
    for (const auto& item : top["findings"].toArray()) {
        const QJsonObject finding = item.toObject();
        texts.push_back(finding["text"].toString().toStdString());
        kinds[finding["file"].toString().toStdString()] = finding["kind"].toString().toStdString();
        EXPECT_FALSE(finding["repairable"].toBool()) << texts.back();
        EXPECT_EQ(finding["damage"].toBool(), finding["kind"].toString() != "unchecked-backup") << texts.back();
    }
    EXPECT_EQ(test::sorted(texts), test::sorted(lasting));
    EXPECT_EQ(kinds["Tavrelfiles/" + tileA], "missing-tile");
    EXPECT_EQ(kinds[s.backupOf("", "b.gif").string()], "changed-backup");
    EXPECT_EQ(kinds["broken/Tavrelfiles/" + tileZ], "orphan-tile");

    // A folder whose only finding is an unchecked backup is sound.
    result = s.run("verify " + shellQuote((s.site / "old").string()));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "y.gif: its backup is unchecked: it was locked before backups were recorded\n");
}

// What an earlier version could leave: the page, script and tiles written,
// the picture not yet moved to its backup. The repair finishes the lock, and
// the backup it makes is recorded.
TEST(Verify, RepairFinishesALockThatStoppedBeforeItsBackup)
{
    test::EngineHarness h;
    test::writeGif(test::testPicture(20, 10), h.site / "p.gif");
    const std::string bytes = readBytes(h.site / "p.gif");
    ASSERT_TRUE(h.lock("p.gif"));
    const fs::path backup = test::backupFileOf(h.site, h.program, "p.gif");
    fs::rename(backup, h.site / "p.gif");
    fs::remove(backupRecordFile(h.site, h.program));

    Lines found;
    for (const auto& finding : verifyFolder(h.files, h.site, {}, h.program))
        found.push_back(finding.message.text() + (finding.repairable ? " (repairable)" : ""));
    EXPECT_EQ(found, (Lines{"p.gif: the picture stands beside its protected page p.gif.htm (repairable)",
                            "p.gif: its backup " + backup.string() + " is missing"}));

    const SiteVerification result = verifySite(h.site, {fs::path()}, h.program, true, h.messages, realFileSystem());
    EXPECT_TRUE(result.sound());
    EXPECT_EQ(result.findings.size(), 0u) << result.findings.front().message.text();
    EXPECT_EQ(result.repaired.size(), 2u);
    EXPECT_EQ(h.messages.texts, Lines{"The unfinished lock of p.gif was finished."});
    EXPECT_EQ(readBytes(backup), bytes);
    EXPECT_TRUE(test::siteProblems(h.site, h.program, {{"p.gif", bytes}}).empty());
}

}  // namespace
}  // namespace tavrel
