// Stopping a command between pictures: the picture in hand is finished, the
// ones after it are not started.

#include "engine/commands.h"
#include "support/engineharness.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::EngineHarness;
using test::readBytes;

// Runs lock and then unlock with a stop callback that answers yes from its second call on, and
// checks that only the first picture was handled. For unlock the three pictures are locked first.
TEST(CommandStop, AStopAfterTheFirstPictureLeavesTheOthersUntouched)
{
    for (const Command command : {Command::Lock, Command::Unlock}) {
        const char* what = command == Command::Lock ? "lock" : "unlock";
        SCOPED_TRACE(what);
        EngineHarness h;
        for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
            test::writeGif(test::testPicture(12, 8), h.site / name);
            if (command == Command::Unlock) {
                ASSERT_TRUE(h.lock(name));
            }
        }
        // When b.gif is locked its bytes are read from b.gif.JS, which must stay as it was because
        // b is never started.
        const std::string b = command == Command::Lock ? readBytes(h.site / "b.gif") : readBytes(h.site / "b.gif.JS");

        std::vector<std::size_t> reports;
        int asked = 0;
        // The progress callback records the done count of each report; the stop callback counts
        // how often it is asked.
        const auto notDone = runCommand(
            command, siteNodes(h.site, realFileSystem()), h.context(),
            [&](std::size_t done, std::size_t, const std::string&) { reports.push_back(done); },
            [&] { return ++asked > 1; });  // the user stops while the first picture is in hand

        // A stopped run reports no failures, so notDone stays empty even though b and c were not
        // handled.
        EXPECT_TRUE(notDone.empty());  // nothing failed; the rest was not started
        // One report before the first picture and one after it; the stop then ends the run with no
        // closing report.
        EXPECT_EQ(reports, (std::vector<std::size_t>{0, 1}));
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(h.messages.texts.empty());
        if (command == Command::Lock) {
            EXPECT_TRUE(fs::exists(h.site / "a.gif.htm"));
            EXPECT_EQ(readBytes(h.site / "b.gif"), b);
            EXPECT_TRUE(fs::exists(h.site / "c.gif"));
            EXPECT_FALSE(fs::exists(h.site / "b.gif.htm") || fs::exists(h.site / "c.gif.htm"));
        } else {
            EXPECT_TRUE(fs::exists(h.site / "a.gif"));
            EXPECT_FALSE(fs::exists(h.site / "a.gif.htm"));
            EXPECT_EQ(readBytes(h.site / "b.gif.JS"), b);
            EXPECT_TRUE(fs::exists(h.site / "c.gif.htm"));
            EXPECT_FALSE(fs::exists(h.site / "b.gif") || fs::exists(h.site / "c.gif"));
        }
    }
}

TEST(CommandStop, ANeverAnsweringStopChangesNothing)
{
    EngineHarness h;
    for (const char* name : {"a.gif", "b.gif"})
        test::writeGif(test::testPicture(12, 8), h.site / name);
    std::vector<std::size_t> reports;
    const auto notDone = runCommand(
        Command::Lock, siteNodes(h.site, realFileSystem()), h.context(),
        [&](std::size_t done, std::size_t, const std::string&) { reports.push_back(done); }, [] { return false; });
    EXPECT_TRUE(notDone.empty());
    EXPECT_EQ(reports, (std::vector<std::size_t>{0, 1, 2}));  // the closing report too
    EXPECT_TRUE(fs::exists(h.site / "a.gif.htm"));
    EXPECT_TRUE(fs::exists(h.site / "b.gif.htm"));
}

}  // namespace
}  // namespace tavrel
