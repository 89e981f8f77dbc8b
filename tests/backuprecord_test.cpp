// The backup record: what each lock's backup held, kept per site folder and
// true to the backup of every locked picture, whatever stopped the lock.

#include "engine/backuprecord.h"
#include "engine/recovery.h"
#include "site/verify.h"
#include "support/engineharness.h"
#include "support/faultinjection.h"
#include "support/pictures.h"
#include "support/sitestate.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::EngineHarness;
using test::readBytes;

TEST(BackupRecord, Sha256OfKnownTexts)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BackupRecord, AnyNameReadsBackAndADamagedLineIsTold)
{
    BackupRecord record;
    for (const char* name : {"photo.jpg", "my pic%20.gif", "two\nlines.jpg", "\xe9t\xe9.gif"})
        record.sums[name] = BackupSum{42, sha256Hex(name)};
    const std::string text = backupRecordText(record);
    const BackupRecord back = parseBackupRecord(text);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.sums.size(), record.sums.size());
    for (const auto& [name, sum] : record.sums) {
        ASSERT_TRUE(back.sums.count(name)) << name;
        EXPECT_EQ(back.sums.at(name).size, 42u) << name;
        EXPECT_EQ(back.sums.at(name).sha256, sum.sha256) << name;
    }

    const struct {
        const char* name;
        std::string text;
    } damaged[] = {
        {"no header", "photo.jpg 1 " + std::string(64, 'a') + "\n"},
        {"empty", ""},
        {"short digest", "Tavrel backup sums 1\nphoto.jpg 1 abc\n"},
        {"size not a number", "Tavrel backup sums 1\nphoto.jpg x " + std::string(64, 'a') + "\n"},
    };
    for (const auto& test : damaged)
        EXPECT_TRUE(parseBackupRecord(test.text).damaged) << test.name;
    // The lines that can be read still count.
    const auto partly = parseBackupRecord(text + "garbage\n");
    EXPECT_TRUE(partly.damaged);
    EXPECT_EQ(partly.sums.size(), record.sums.size());
}

TEST(BackupRecord, TheLockRecordsItsBackupAndARelockKeepsIt)
{
    EngineHarness h;
    test::writeGif(test::testPicture(30, 20), h.site / "logo.gif");
    const std::string bytes = readBytes(h.site / "logo.gif");
    ASSERT_TRUE(h.lock("logo.gif"));
    const fs::path file = backupRecordFile(h.site, h.program);
    EXPECT_EQ(file.parent_path(), siteBackupFolder(h.site, h.program));
    EXPECT_EQ(readBytes(file),
              "Tavrel backup sums 1\nlogo.gif " + std::to_string(bytes.size()) + " " + sha256Hex(bytes) + "\n");

    ASSERT_TRUE(h.lock("logo.gif"));  // a relock
    EXPECT_EQ(readBackupRecord(h.files, file).sums.at("logo.gif").sha256, sha256Hex(bytes));
    EXPECT_EQ(checkBackup(h.files, h.program / "nothing", std::nullopt), BackupState::Missing);
    const auto sum = readBackupRecord(h.files, file).sums.at("logo.gif");
    EXPECT_EQ(checkBackup(h.files, test::backupFileOf(h.site, h.program, "logo.gif"), sum), BackupState::Same);
    EXPECT_EQ(checkBackup(h.files, test::backupFileOf(h.site, h.program, "logo.gif"), std::nullopt),
              BackupState::Unchecked);
}

// The lock of a picture whose earlier lock was undone, with other bytes
// now, stopped by a crash at each change of writing the record: the line of
// the earlier lock must never pass for this one's.
TEST(BackupRecord, ACrashBeforeTheLineIsWrittenLeavesItToTheRecovery)
{
    for (const auto change : {faults::Change::WriteTemporary, faults::Change::FlushFile, faults::Change::Rename}) {
        EngineHarness h;
        test::writeGif(test::testPicture(30, 20), h.site / "logo.gif");
        ASSERT_TRUE(h.lock("logo.gif"));
        ASSERT_TRUE(h.unlock("logo.gif"));
        test::writeGif(test::testPicture(31, 20), h.site / "logo.gif");
        const std::string bytes = readBytes(h.site / "logo.gif");
        const test::ChangePoint point{change, "program/backup/site-<id>/" + std::string(backupRecordName), 0};
        SCOPED_TRACE(point.describe());
        {
            test::FaultInjector crash(h.root.path(), test::FaultInjector::Mode::Crash, point);
            // The backup record goes in place with the pages: a crash there
            // leaves the recovery to finish the lock and write the line.
            EXPECT_THROW(h.lock("logo.gif"), std::exception);
            ASSERT_TRUE(crash.fired());
        }
        recoverSite(h.context());
        EXPECT_TRUE(test::siteProblems(h.site, h.program, {{"logo.gif", bytes}}).empty());
        EXPECT_TRUE(test::isLocked(h.site, "logo.gif"));
        const auto sums = readBackupRecord(h.files, backupRecordFile(h.site, h.program)).sums;
        ASSERT_TRUE(sums.count("logo.gif"));
        EXPECT_EQ(sums.at("logo.gif").sha256, sha256Hex(bytes));
        for (const auto& finding : verifyFolder(h.files, h.site, {}, h.program))
            ADD_FAILURE() << finding.message.text();
    }
}

}  // namespace
}  // namespace tavrel
