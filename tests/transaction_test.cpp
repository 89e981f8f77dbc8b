// A failure or a crash at any file change of a lock, an unlock, a relock or
// a batch leaves, once the site is opened again, every picture whole in the
// site folder or fully locked, byte for byte, with nothing stray about.

#include "engine/commands.h"
#include "engine/journal.h"
#include "engine/keys.h"
#include "engine/pagescript.h"
#include "engine/recovery.h"
#include "platform/failure.h"
#include "platform/faultpoints.h"
#include "support/engineharness.h"
#include "support/faultinjection.h"
#include "support/pictures.h"
#include "support/sitestate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace tavrel {
namespace {

using test::ChangePoint;
using test::EngineHarness;
using test::FaultInjector;
using Originals = std::map<std::string, std::string>;

// Writes each named picture into the site: a GIF when the name ends in .gif, a JPEG otherwise. Its
// width is as given and its height three quarters of that (300 gives 300 × 225). Returns the bytes
// as they landed on disk; every later check compares against these.
Originals putPictures(EngineHarness& h, const std::vector<std::pair<std::string, int>>& pictures)
{
    Originals originals;
    for (const auto& [name, width] : pictures) {
        const auto path = h.site / name;
        if (path.extension() == ".gif")
            test::writeGif(test::testPicture(width, width * 3 / 4), path);
        else
            test::writeJpeg(test::testPicture(width, width * 3 / 4), path);
        originals[name] = test::readBytes(path);
    }
    return originals;
}

// name is also the parameterised test's name, so it must stay made of letters, digits and
// underscores, as googletest requires.
struct Scenario {
    const char* name;
    // Puts the pictures in place (locking some first); returns their bytes.
    std::function<Originals(EngineHarness&)> setUp;
    // The work under test; true when it says it did everything.
    std::function<bool(EngineHarness&)> run;
};

// Names the scenario in test listings instead of its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// runCommand returns the names it did not finish, so an empty list means every picture in the site
// went through.
bool lockAll(EngineHarness& h)
{
    return runCommand(Command::Lock, siteNodes(h.site, realFileSystem()), h.context()).empty();
}

const Scenario scenarios[] = {
    {"LockOfACutJpeg",
     [](EngineHarness& h) {
         h.useMosaic(100);
         return putPictures(h, {{"photo.jpg", 450}});
     },
     [](EngineHarness& h) { return h.lock("photo.jpg"); }},
    {"LockOfAGif",
     [](EngineHarness& h) {
         return putPictures(h, {{"logo.gif", 60}});
     },
     [](EngineHarness& h) { return h.lock("logo.gif"); }},
    {"UnlockOfACutJpeg",
     [](EngineHarness& h) {
         h.useMosaic(100);
         auto originals = putPictures(h, {{"photo.jpg", 300}});
         // The first lock happens in setUp, before any recorder or injector exists, so only the
         // unlock's own changes are counted.
         h.lock("photo.jpg");
         return originals;
     },
     [](EngineHarness& h) { return h.unlock("photo.jpg"); }},
    {"RelockOfACutJpeg",
     [](EngineHarness& h) {
         h.useMosaic(100);
         auto originals = putPictures(h, {{"photo.jpg", 300}});
         h.lock("photo.jpg");
         return originals;
     },
     [](EngineHarness& h) { return h.lock("photo.jpg"); }},
    {"RelockOfAGroup",
     [](EngineHarness& h) {
         h.useMosaic(100);
         auto originals = putPictures(h, {{"a.jpg", 300}, {"b.gif", 40}, {"c.jpg", 60}, {"d.jpg", 250}});
         // EXPECT rather than ASSERT: googletest's ASSERT returns from a void function, and setUp
         // returns Originals.
         EXPECT_TRUE(lockAll(h));
         return originals;
     },
     lockAll},
    {"BatchLockOfFivePictures",
     [](EngineHarness& h) {
         h.useMosaic(199);
         return putPictures(h, {{"a.jpg", 420}, {"b.gif", 40}, {"c.jpg", 60}, {"d.jpg", 250}, {"e.gif", 30}});
     },
     lockAll},
};

class AnyChange : public testing::TestWithParam<Scenario> {};

// Runs the scenario's work, turning whatever it throws into "not done".
bool attempt(const Scenario& scenario, EngineHarness& h)
{
    // Only std::exception and what derives from it, such as std::bad_alloc, becomes false;
    // anything else still ends the test.
    try {
        return scenario.run(h);
    } catch (const std::exception&) {
        return false;
    }
}

TEST_P(AnyChange, FailedOrCrashedLeavesEveryPictureWholeOrLocked)
{
    const Scenario& scenario = GetParam();
    std::vector<ChangePoint> points;
    {
        EngineHarness h;
        scenario.setUp(h);
        // Recording begins after setUp, so the list holds only the changes of the work under test.
        // The harness and recorder end with this block, before the injected runs start.
        FaultInjector recorder(h.root.path(), FaultInjector::Mode::Record);
        ASSERT_TRUE(attempt(scenario, h));
        points = recorder.seen();
    }
    // A run with fewer than five file changes would leave the loops below with too little to test.
    ASSERT_GE(points.size(), 5u);
    for (const auto mode : {FaultInjector::Mode::Fail, FaultInjector::Mode::Crash}) {
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(mode == FaultInjector::Mode::Fail ? "failed " : "crashed at ") + point.describe());
            EngineHarness h;
            // Each point gets a fresh harness and the same setUp, so the run up to the point
            // repeats what was recorded; fired() checks that the run reached it.
            const Originals originals = scenario.setUp(h);
            bool done = false;
            {
                // The injector ends with this block, so the recovery and checks below run on an
                // unhindered file system.
                FaultInjector injector(h.root.path(), mode, point);
                done = attempt(scenario, h);
                ASSERT_TRUE(injector.fired()) << "the run took another road";
            }
            // Past the commit only the transaction record is left to tidy
            // up: a failure there leaves the work done, and it is told as
            // done, with a warning that the next command finishes the record.
            const bool tidyingFailed =
                std::any_of(h.messages.texts.begin(), h.messages.texts.end(), [](const std::string& text) {
                    return text.find("the next command on this folder finishes it") != std::string::npos;
                });
            // A failed removal of the record, the last change of the work, must still be told as
            // done, with the warning.
            if (point.change == faults::Change::Remove && point.target.ends_with("/<record>")
                && mode == FaultInjector::Mode::Fail) {
                EXPECT_TRUE(done && tidyingFailed) << "the work is done: only its record stays";
            }
            // A date not kept harms no picture: the work goes on, and a
            // backup or a restored picture without its date is told.
            const bool dateLost = point.change == faults::Change::KeepDate && mode == FaultInjector::Mode::Fail;
            if (dateLost) {
                EXPECT_TRUE(done) << "only a date was lost";
                // Tiles are told apart by the tile folder name in the change's target; only a lost
                // date on a backup or a restored picture gets the message.
                const bool tile = point.target.find("Tavrelfiles/") != std::string::npos;
                const bool told =
                    std::any_of(h.messages.texts.begin(), h.messages.texts.end(), [](const std::string& text) {
                        return text.find("holds the picture's bytes, but not its date and permissions: cannot "
                                         "change ")
                               != std::string::npos;
                    });
                EXPECT_EQ(told, !tile) << "a tile's date is of no matter; a picture's is told";
            } else if (!tidyingFailed) {
                EXPECT_FALSE(done) << "a failure was reported as success";
            } else if (done) {
                // When the work is done with the warning, every picture is locked afterwards
                // unless the scenario's name begins with Unlock, so scenario names carry meaning
                // here.
                const bool unlocking = std::string(scenario.name).starts_with("Unlock");
                for (const auto& [name, bytes] : originals)
                    EXPECT_EQ(test::isLocked(h.site, name), !unlocking) << name << " is as it was told";
            }

            recoverSite(h.context());
            const auto problems = test::siteProblems(h.site, h.program, originals);
            for (const auto& problem : problems)
                ADD_FAILURE() << problem;
            // Once the rule is broken, the unlock below would only stack failures on top, so this
            // point ends here.
            if (!problems.empty())
                continue;
            // Whatever state it is in, the site unlocks to its pictures.
            EXPECT_TRUE(runCommand(Command::Unlock, siteNodes(h.site, realFileSystem()), h.context()).empty());
            for (const auto& [name, bytes] : originals)
                EXPECT_EQ(test::readBytes(h.site / name), bytes) << name;
        }
    }
}

// The fourth argument names each instance after its scenario instead of its index.
INSTANTIATE_TEST_SUITE_P(Transactions, AnyChange, testing::ValuesIn(scenarios),
                         [](const testing::TestParamInfo<Scenario>& param) { return param.param.name; });

// A run over several folders shares its groups between them: a failure or
// a crash at any of its changes leaves every folder sound.
TEST(FoldersTogether, FailedOrCrashedAtAnyChangeEveryFolderIsSound)
{
    // An empty entry stands for the site folder itself and "sub" for a folder inside it, so one
    // run spans two folders.
    const std::vector<std::string> subs = {"", "sub"};
    // Writes a 300 × 225 JPEG and a 40 × 30 GIF into each folder and maps each folder to its
    // pictures' bytes. When locked is true, each folder is first locked on its own, with its own
    // context.
    const auto setUp = [&](EngineHarness& h, bool locked) {
        h.useMosaic(100);
        std::map<std::string, Originals> tree;
        for (const auto& sub : subs) {
            const fs::path folder = sub.empty() ? h.site : h.site / sub;
            fs::create_directories(folder);
            test::writeJpeg(test::testPicture(300, 225), folder / "a.jpg");
            test::writeGif(test::testPicture(40, 30), folder / "b.gif");
            tree[sub] = {{"a.jpg", test::readBytes(folder / "a.jpg")}, {"b.gif", test::readBytes(folder / "b.gif")}};
        }
        if (locked) {
            for (const auto& sub : subs) {
                const fs::path folder = sub.empty() ? h.site : h.site / sub;
                EXPECT_TRUE(
                    runCommand(Command::Lock, siteNodes(folder, realFileSystem()), h.contextFor(folder)).empty());
            }
        }
        return tree;
    };
    // All folders go to one runOnFolders call; each list it returns holds a folder's unfinished
    // names, and every list must be empty for the run to count as done.
    const auto run = [&](EngineHarness& h, Command command) {
        std::vector<FolderCommand> folders;
        for (const auto& sub : subs) {
            const fs::path folder = sub.empty() ? h.site : h.site / sub;
            folders.push_back(FolderCommand{h.contextFor(folder), siteNodes(folder, realFileSystem())});
        }
        bool done = true;
        for (const auto& names : runOnFolders(command, folders))
            done = done && names.empty();
        return done;
    };
    struct Run {
        const char* what;
        Command command;
        bool locked;  // the pictures are locked first
    };
    // A lock of locked pictures locks them again with new keys, in groups
    // that span the folders as well.
    for (const Run each : {Run{"lock: ", Command::Lock, false}, Run{"unlock: ", Command::Unlock, true},
                           Run{"relock: ", Command::Lock, true}}) {
        const Command command = each.command;
        const bool locked = each.locked;
        std::vector<ChangePoint> points;
        {
            EngineHarness h;
            setUp(h, locked);
            // As in AnyChange, recording happens on a separate harness after setUp, so only this
            // command's changes are listed.
            FaultInjector recorder(h.root.path(), FaultInjector::Mode::Record);
            ASSERT_TRUE(run(h, command));
            points = recorder.seen();
        }
        for (const auto mode : {FaultInjector::Mode::Fail, FaultInjector::Mode::Crash}) {
            for (const auto& point : points) {
                SCOPED_TRACE(std::string(each.what) + (mode == FaultInjector::Mode::Fail ? "failed " : "crashed at ")
                             + point.describe());
                EngineHarness h;
                const auto tree = setUp(h, locked);
                bool done = false;
                {
                    FaultInjector injector(h.root.path(), mode, point);
                    done = run(h, command);
                    ASSERT_TRUE(injector.fired()) << "the run took another road";
                }
                // A date not kept, or a record left past the commit, harms no
                // picture: the work is done and told with a warning.
                const bool dateLost = point.change == faults::Change::KeepDate && mode == FaultInjector::Mode::Fail;
                const bool tidyingFailed =
                    std::any_of(h.messages.texts.begin(), h.messages.texts.end(), [](const std::string& text) {
                        return text.find("the next command on this folder finishes it") != std::string::npos;
                    });
                // Unlike AnyChange, a failed record removal is not singled out; with the warning
                // given, done may be either.
                if (dateLost) {
                    EXPECT_TRUE(done) << "only a date was lost";
                } else if (!tidyingFailed) {
                    EXPECT_FALSE(done) << "a failure was reported as success";
                }
                for (const auto& [sub, originals] : tree) {
                    const fs::path folder = sub.empty() ? h.site : h.site / sub;
                    // Each folder recovers with its own context, then must be sound and unlock
                    // back to its own originals.
                    recoverSite(h.contextFor(folder));
                    for (const auto& problem : test::siteProblems(folder, h.program, originals))
                        ADD_FAILURE() << (sub.empty() ? "." : sub) << ": " << problem;
                    EXPECT_TRUE(
                        runCommand(Command::Unlock, siteNodes(folder, realFileSystem()), h.contextFor(folder)).empty());
                    for (const auto& [name, bytes] : originals)
                        EXPECT_EQ(test::readBytes(folder / name), bytes) << sub << "/" << name;
                }
            }
        }
    }
}

// An unlock makes each restored picture durable before its page goes: a
// power cut never leaves a picture without its page and without its bytes.
TEST(UnlockOrder, EachPictureIsFlushedBeforeItsPageIsRemoved)
{
    EngineHarness h;
    h.useMosaic(100);
    const Originals originals = putPictures(h, {{"a.jpg", 300}, {"b.gif", 40}, {"c.jpg", 60}});
    ASSERT_TRUE(lockAll(h));
    std::vector<ChangePoint> points;
    {
        FaultInjector recorder(h.root.path(), FaultInjector::Mode::Record);
        ASSERT_TRUE(runCommand(Command::Unlock, siteNodes(h.site, realFileSystem()), h.context()).empty());
        points = recorder.seen();
    }
    // Index of the first recorded change of that kind on that target, or -1; targets read as
    // "site/" plus the file name.
    const auto firstAt = [&](faults::Change change, const std::string& target) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i].change == change && points[i].target == target)
                return static_cast<long>(i);
        }
        return -1L;
    };
    for (const auto& [name, bytes] : originals) {
        SCOPED_TRACE(name);
        const long flushed = firstAt(faults::Change::FlushFile, "site/" + name);
        const long pageGone = firstAt(faults::Change::Remove, "site/" + name + ".htm");
        ASSERT_GE(flushed, 0);
        ASSERT_GE(pageGone, 0);
        // Checked by position in the recorded order; the unlock ran unhindered, so the restored
        // bytes must also match.
        EXPECT_LT(flushed, pageGone);
        EXPECT_EQ(test::readBytes(h.site / name), bytes);
    }
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A cut photo and a GIF, both locked; their bytes.
Originals lockedPhotoAndLogo(EngineHarness& h)
{
    // Both pictures are locked with EXPECT, as a helper that returns a value cannot use ASSERT.
    h.useMosaic(100);
    const Originals originals = putPictures(h, {{"photo.jpg", 300}, {"other.gif", 40}});
    EXPECT_TRUE(h.lock("photo.jpg"));
    EXPECT_TRUE(h.lock("other.gif"));
    return originals;
}

// Half states that earlier versions left, without any record: the next
// command gets the site out of each.
TEST(Recovery, RepairsWhatEarlierVersionsLeft)
{
    // Each case starts from a locked photo.jpg and other.gif, then damages photo.jpg by hand into
    // a half state with no record; locked is what recovery must leave.
    struct Case {
        const char* what;
        std::function<void(EngineHarness&)> damage;
        bool locked;  // what the picture is afterwards
    } const cases[] = {
        {"a lock stopped before its backup: picture, page and script, no backup",
         [](EngineHarness& h) {
             // The backup's bytes are put back in the site and the backup removed, while page and
             // script stay. Recovery must end with photo.jpg locked: a backup rebuilt and no
             // picture beside the page.
             const std::string bytes = test::readBytes(backupPath(h.context(), "photo.jpg"));
             fs::remove(backupPath(h.context(), "photo.jpg"));
             test::writeBytes(h.site / "photo.jpg", bytes);
         },
         true},
        {"an unlock stopped after its page: picture and script, no page",
         [](EngineHarness& h) {
             // Picture restored from its backup and page removed, with script and backup left;
             // recovery must make it whole.
             fs::copy_file(backupPath(h.context(), "photo.jpg"), h.site / "photo.jpg");
             fs::remove(h.site / "photo.jpg.htm");
         },
         false},
        {"a lock stopped before its page, tiles already gone",
         [](EngineHarness& h) {
             fs::copy_file(backupPath(h.context(), "photo.jpg"), h.site / "photo.jpg");
             fs::remove(h.site / "photo.jpg.htm");
             // On top of the unlock half state, every tile the script names is removed, so only a
             // whole picture can come out of recovery.
             const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(test::readBytes(h.site / "photo.jpg.JS")));
             const std::string tileKey = decrypt(keys.scrambleKey, keys.scrambledTileKey);
             for (const auto& slice : slices(tileKey, static_cast<std::size_t>(keys.rows * keys.cols)))
                 fs::remove(h.site / "Tavrelfiles" / (slice + keys.tileExtension));
         },
         false},
        {"temporary files of a write that never ended, and no guard page",
         [](EngineHarness& h) {
             // Temporary names in the site, the tile folder and the backup folder; siteProblems
             // then demands they are gone and the guard page is back.
             test::writeBytes(h.site / ".photo.jpg.JS.tavrel-123456", "half");
             test::writeBytes(h.site / "Tavrelfiles" / ".tavrel-77-1.tmp", "half");
             test::writeBytes(backupPath(h.context(), ".photo.jpg.tavrel-9"), "half a picture");
             fs::remove(h.site / "Tavrelfiles" / "index.htm");
         },
         true},
    };
    // test:: below still names the namespace: lookup of a name before :: ignores variables, so
    // this loop's test does not hide it.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EngineHarness h;
        const Originals originals = lockedPhotoAndLogo(h);
        test.damage(h);

        recoverSite(h.context());
        for (const auto& problem : test::siteProblems(h.site, h.program, originals))
            ADD_FAILURE() << problem;
        EXPECT_EQ(test::isLocked(h.site, "photo.jpg"), test.locked);
        // No damage touches other.gif, so it must still be locked after recovery.
        EXPECT_TRUE(test::isLocked(h.site, "other.gif")) << "the other picture is left as it was";
        EXPECT_TRUE(runCommand(Command::Unlock, siteNodes(h.site, realFileSystem()), h.context()).empty());
        for (const auto& [name, bytes] : originals)
            EXPECT_EQ(test::readBytes(h.site / name), bytes) << name;
    }
}

// An unlock flushes its group once, at the end: a crash may keep any of its
// removals and lose its copy of the picture, or the other way round. The
// backup stays, so the recovery finishes an unlock that has begun.
TEST(Recovery, FinishesAnUnlockWhoseWritesTheCrashCutShort)
{
    // locked is what recovery must leave: unlocked, with the original bytes, when the page or
    // tiles are already gone; locked when nothing of the unlock was removed.
    struct Case {
        const char* what;
        std::function<void(EngineHarness&, const std::vector<std::string>& tiles)> damage;
        bool locked;
    } const cases[] = {
        {"page gone, the picture's copy half written",
         [](EngineHarness& h, const std::vector<std::string>&) {
             std::string bytes = test::readBytes(backupPath(h.context(), "photo.jpg"));
             // The second half of the copy is zeroed, as if the crash cut its write short.
             std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
             test::writeBytes(h.site / "photo.jpg", bytes);
             fs::remove(h.site / "photo.jpg.htm");
         },
         false},
        {"page kept, two tiles gone, the copy lost",
         [](EngineHarness& h, const std::vector<std::string>& tiles) {
             test::writeBytes(h.site / "photo.jpg", "");
             fs::remove(h.site / "Tavrelfiles" / tiles.at(0));
             fs::remove(h.site / "Tavrelfiles" / tiles.at(3));
         },
         false},
        {"nothing removed yet, the copy a third written",
         [](EngineHarness& h, const std::vector<std::string>&) {
             const std::string bytes = test::readBytes(backupPath(h.context(), "photo.jpg"));
             // Page and tiles are intact, so the picture must stay locked despite the broken copy.
             test::writeBytes(h.site / "photo.jpg", bytes.substr(0, bytes.size() / 3));
         },
         true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EngineHarness h;
        const Originals originals = lockedPhotoAndLogo(h);
        const auto keys = std::get<PageScriptKeys>(readPageScriptKeys(test::readBytes(h.site / "photo.jpg.JS")));
        // A hand-written journal record says an unlock of photo.jpg was under way, naming its
        // current tiles as the ones to go; the damage then plays what a crash left of it.
        JournalEntry entry;
        entry.operation = Operation::Unlock;
        entry.name = "photo.jpg";
        entry.pictureIsNew = true;
        entry.oldTiles = tileFilesOf(keys);
        // The cases remove tiles 0 and 3, so the tile list must have enough entries; here 16.
        ASSERT_EQ(entry.oldTiles.size(), 16u);
        JournalRecord record{{}, h.site, {entry}};
        writeRecord(realFileSystem(), journalFolder(h.site, h.program), record);
        test.damage(h, entry.oldTiles);

        recoverSite(h.context());
        for (const auto& problem : test::siteProblems(h.site, h.program, originals))
            ADD_FAILURE() << problem;
        EXPECT_EQ(test::isLocked(h.site, "photo.jpg"), test.locked);
        if (!test.locked) {
            EXPECT_EQ(test::readBytes(h.site / "photo.jpg"), originals.at("photo.jpg"));
        }
        EXPECT_TRUE(test::isLocked(h.site, "other.gif"));
    }
}

TEST(Commands, AnyExceptionIsThePicturesFailureAndTheOthersGoOn)
{
    EngineHarness h;
    const Originals originals = putPictures(h, {{"a.gif", 30}, {"b.gif", 30}});
    // Out of memory while b.gif's tile is written.
    faults::setHook([](faults::Change change, const fs::path& target) {
        if (change == faults::Change::WriteNew && target.extension() == ".gif"
            && target.parent_path().filename() == "Tavrelfiles") {
            // The static counter lives across calls of the hook, so the first such tile write
            // passes and the second throws.
            static int tiles = 0;
            if (++tiles == 2)
                throw std::bad_alloc();
        }
    });
    const auto notDone = runCommand(Command::Lock, siteNodes(h.site, realFileSystem()), h.context());
    // The hook is cleared before any check, so a failing ASSERT cannot leave it set for later
    // tests.
    faults::setHook({});
    EXPECT_EQ(notDone, std::vector<std::string>{"b.gif"});
    ASSERT_EQ(h.messages.texts.size(), 1u);
    EXPECT_EQ(h.messages.texts[0], "Locking b.gif failed: there is not enough memory for it");
    EXPECT_TRUE(test::isLocked(h.site, "a.gif"));
    EXPECT_TRUE(test::siteProblems(h.site, h.program, originals).empty());
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Past the commit only the transaction record is left to remove. When that
// fails, the work is done all the same and is told so, with where things
// stand: the record stays, and the next command finishes it.
TEST(Tidying, AFailedRemovalOfTheRecordIsToldAsWhatItIs)
{
    // Each case injects a failure at the first removal of the record file. Lock, relock and unlock
    // must all report the work as done, with one message that starts with told.
    struct Case {
        const char* what;
        Command command;
        bool lockedFirst;
        const char* told;
    } const cases[] = {
        {"lock", Command::Lock, false, "The picture was locked, but"},
        {"relock", Command::Lock, true, "photo.jpg was locked again, but"},
        {"unlock", Command::Unlock, true, "The picture was unlocked, but"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EngineHarness h;
        h.useMosaic(100);
        const Originals originals = putPictures(h, {{"photo.jpg", 300}});
        if (test.lockedFirst) {
            ASSERT_TRUE(h.lock("photo.jpg"));
        }
        // Messages from the first lock are dropped, so only the run's message is counted.
        h.messages.texts.clear();
        std::vector<std::string> notDone;
        {
            FaultInjector injector(h.root.path(), FaultInjector::Mode::Fail,
                                   ChangePoint{faults::Change::Remove, "program/journal/site-<id>/<record>", 0});
            notDone = runCommand(test.command, siteNodes(h.site, realFileSystem()), h.context());
            ASSERT_TRUE(injector.fired());
        }
        EXPECT_TRUE(notDone.empty()) << "the work was done";
        ASSERT_EQ(h.messages.texts.size(), 1u);
        // rfind with start 0 can only match at position 0, so this checks that the message starts
        // with told.
        EXPECT_EQ(h.messages.texts[0].rfind(test.told, 0), 0u) << h.messages.texts[0];
        EXPECT_NE(h.messages.texts[0].find("the transaction record of the work could not be finished (cannot change "),
                  std::string::npos)
            << h.messages.texts[0];
        EXPECT_NE(h.messages.texts[0].find("the next command on this folder finishes it."), std::string::npos)
            << h.messages.texts[0];
        EXPECT_EQ(test::isLocked(h.site, "photo.jpg"), test.command == Command::Lock);
        // The failed removal leaves exactly one record; the recovery below must clear it, as
        // siteProblems rejects any .rec file left in the journal folder.
        EXPECT_EQ(recordFiles(h.files, journalFolder(h.site, h.program)).size(), 1u) << "the record stays";

        recoverSite(h.context());
        for (const auto& problem : test::siteProblems(h.site, h.program, originals))
            ADD_FAILURE() << problem;
    }
}

// A backup or a restored picture whose date and permission bits cannot be
// kept still holds the picture's bytes: the work goes on, and says so.
TEST(Tidying, ADateNotKeptIsToldAndTheBytesAreWhole)
{
    // A failure is injected where the date of the copy named by copy is kept: the backup on a
    // lock, the restored picture on an unlock. The picture is a GIF and no useMosaic call is made.
    struct Case {
        const char* what;
        Command command;
        const char* copy;  // the copy whose date is not kept
        const char* told;
    } const cases[] = {
        {"lock", Command::Lock, "program/backup/site-<id>/photo.gif", "The backup of photo.gif holds"},
        {"unlock", Command::Unlock, "site/photo.gif", "The restored photo.gif holds"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EngineHarness h;
        const Originals originals = putPictures(h, {{"photo.gif", 40}});
        // An unlock needs a locked picture first; ASSERT is allowed here, as the test body returns
        // void.
        if (test.command == Command::Unlock) {
            ASSERT_TRUE(h.lock("photo.gif"));
        }
        h.messages.texts.clear();
        std::vector<std::string> notDone;
        {
            FaultInjector injector(h.root.path(), FaultInjector::Mode::Fail,
                                   ChangePoint{faults::Change::KeepDate, test.copy, 0});
            notDone = runCommand(test.command, siteNodes(h.site, realFileSystem()), h.context());
            ASSERT_TRUE(injector.fired());
        }
        EXPECT_TRUE(notDone.empty());
        ASSERT_EQ(h.messages.texts.size(), 1u);
        // The message must start with the case's text followed by the wording both cases share.
        EXPECT_EQ(h.messages.texts[0].rfind(std::string(test.told)
                                                + " the picture's bytes, but not its date and permissions: cannot "
                                                  "change ",
                                            0),
                  0u)
            << h.messages.texts[0];
        EXPECT_EQ(test::isLocked(h.site, "photo.gif"), test.command == Command::Lock);
        for (const auto& problem : test::siteProblems(h.site, h.program, originals))
            ADD_FAILURE() << problem;
    }
}

}  // namespace
}  // namespace tavrel
