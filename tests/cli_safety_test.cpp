// tavrel-cli when things go wrong: killed at any file change, two processes
// on one site, files of the author's that look like Tavrel's, odd names.

#include "engine/fileset.h"
#include "platform/sitelock.h"
#include "support/clisite.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "support/sitestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace tavrel {
namespace {

using test::readBytes;
using test::shellQuote;
using Originals = std::map<std::string, std::string>;

// A CliSite that also fills the site with test pictures and hands back their bytes, which the
// checks below compare the site against.
struct Cli : test::CliSite {
    // Each picture is width by three quarters of width, as a GIF for ".gif" and as a JPEG
    // otherwise; for example, {"big.jpg", 450} gives a 450 x 337 JPEG. The bytes are read back
    // from disk after writing, so later comparisons use exactly what the command will find.
    Originals putPictures(const std::vector<std::pair<std::string, int>>& pictures) const
    {
        Originals originals;
        for (const auto& [name, width] : pictures) {
            const auto path = site / name;
            if (path.extension() == ".gif")
                test::writeGif(test::testPicture(width, width * 3 / 4), path);
            else
                test::writeJpeg(test::testPicture(width, width * 3 / 4), path);
            originals[name] = readBytes(path);
        }
        return originals;
    }
};

bool killed(const test::CommandResult& result)
{
    // 137 is the shell's status for a process ended by signal 9 (128 + 9).
    return result.status == -1 || result.status == 137;
}

// setUp prepares a fresh Cli and returns the originals that must survive; verb is the command that
// is killed part-way.
struct KillScenario {
    const char* what;
    std::function<Originals(const Cli&)> setUp;
    std::string verb;  // run with the site folder after it
};

// For each scenario n counts up from 1, and each round builds a fresh site, kills the command at
// its nth file change, runs a next command that must succeed and leave the site sound, and then
// unlocks everything to compare bytes. The loop ends at the first n at which the command is no
// longer killed, that is once n passes the number of changes it makes.
TEST(CliCrash, KilledAtAnyFileChangeTheNextCommandRepairsTheSite)
{
    const auto threePictures = [](const Cli& cli) {
        // EXPECT rather than ASSERT because Google Test's ASSERT macros can only be used in
        // functions returning void, and this lambda returns the originals.
        EXPECT_EQ(cli.run("options --mosaic reinforced").status, 0);
        return cli.putPictures({{"big.jpg", 450}, {"logo.gif", 40}, {"small.jpg", 60}});
    };
    // Starts the unlock and relock scenarios from locked pictures; the originals stay the bytes
    // from before that lock.
    const auto threeLocked = [&](const Cli& cli) {
        auto originals = threePictures(cli);
        EXPECT_EQ(cli.run("lock " + cli.siteArg() + " --all").status, 0);
        return originals;
    };
    const KillScenario scenarios[] = {
        {"lock --all", threePictures, "lock"},
        {"unlock --all", threeLocked, "unlock"},
        {"relock --all", threeLocked, "lock"},
    };
    // The verb of the command that comes next does not matter.
    const std::string nextVerbs[] = {"status", "unlock", "lock"};
    for (const auto& scenario : scenarios) {
        int finishedAt = 0;
        for (int n = 1; n < 400 && finishedAt == 0; ++n) {
            SCOPED_TRACE(std::string(scenario.what) + " killed at change " + std::to_string(n));
            Cli cli;
            const Originals originals = scenario.setUp(cli);
            // The variable prefix applies only to this one command, not to the next command or the
            // final unlock.
            const auto result = test::runShell("TAVREL_TEST_KILL_AT_CHANGE=" + std::to_string(n) + " "
                                               + cli.command(scenario.verb + " " + cli.siteArg() + " --all"));
            // A run that ends by itself must succeed, and its n ends the search for this scenario.
            if (!killed(result)) {
                EXPECT_EQ(result.status, 0) << result.errors;
                finishedAt = n;
            }
            // n % 3 picks unlock for n = 1, lock for n = 2 and status for n = 3, so every verb
            // meets kill points across the run; status takes no --all.
            const std::string next = nextVerbs[static_cast<std::size_t>(n) % 3];
            const auto after = cli.run(next + " " + cli.siteArg() + (next == "status" ? "" : " --all"));
            EXPECT_EQ(after.status, 0) << next << ": " << after.errors;
            for (const auto& problem : test::siteProblems(cli.site, cli.program, originals))
                ADD_FAILURE() << problem;
            // Unlocking and comparing bytes shows that no picture was left only in its backup,
            // whatever state the kill left.
            EXPECT_EQ(cli.run("unlock " + cli.siteArg() + " --all").status, 0);
            for (const auto& [name, bytes] : originals)
                EXPECT_EQ(readBytes(cli.site / name), bytes) << name;
        }
        // Also fails when finishedAt stays 0, that is when the command was still being killed at
        // change 399.
        EXPECT_GT(finishedAt, 10) << scenario.what << " makes its changes";
    }
}

// A recursive run's groups span folders: killed at any of its changes, the
// next command leaves every picture of every folder whole or locked.
TEST(CliCrash, KilledAtAnyChangeOfARecursiveRunEveryFolderIsSound)
{
    // The empty name stands for the site folder itself; the others are nested below it.
    const std::vector<std::string> subfolders = {"", "sub", "sub/deep"};
    const auto putTree = [&](const Cli& cli) {
        EXPECT_EQ(cli.run("options --mosaic reinforced").status, 0);
        std::map<std::string, Originals> tree;
        for (const auto& sub : subfolders) {
            const fs::path folder = sub.empty() ? cli.site : cli.site / sub;
            fs::create_directories(folder);
            const auto jpeg = folder / "photo.jpg";
            const auto gif = folder / "logo.gif";
            // The photo in the site folder is 300 x 225 and those below it 60 x 45, so each
            // folder's originals differ from the others'.
            test::writeJpeg(test::testPicture(sub.empty() ? 300 : 60, sub.empty() ? 225 : 45), jpeg);
            test::writeGif(test::testPicture(40, 30), gif);
            tree[sub] = {{"photo.jpg", readBytes(jpeg)}, {"logo.gif", readBytes(gif)}};
        }
        return tree;
    };
    const struct {
        const char* verb;
        bool lockedFirst;
    } runs[] = {{"lock", false}, {"unlock", true}, {"lock", true}};
    const std::string nextVerbs[] = {"status", "unlock", "lock"};
    for (const auto& run : runs) {
        int finishedAt = 0;
        for (int n = 1; n < 400 && finishedAt == 0; ++n) {
            SCOPED_TRACE(std::string(run.verb) + (run.lockedFirst ? " of locked pictures" : "") + " killed at change "
                         + std::to_string(n));
            Cli cli;
            const auto tree = putTree(cli);
            if (run.lockedFirst) {
                ASSERT_EQ(cli.run("lock -r " + cli.siteArg() + " --all").status, 0);
            }
            const auto result =
                test::runShell("TAVREL_TEST_KILL_AT_CHANGE=" + std::to_string(n) + " "
                               + cli.command(std::string(run.verb) + " -r " + cli.siteArg() + " --all"));
            if (!killed(result)) {
                EXPECT_EQ(result.status, 0) << result.errors;
                finishedAt = n;
            }
            const std::string next = nextVerbs[static_cast<std::size_t>(n) % 3];
            // The next command also takes -r, so its repairs and checks reach every subfolder.
            const auto after = cli.run(next + " -r " + cli.siteArg() + (next == "status" ? "" : " --all"));
            EXPECT_EQ(after.status, 0) << next << ": " << after.errors;
            // Each folder is checked against its own originals; "." labels the site folder in the
            // messages.
            for (const auto& [sub, originals] : tree) {
                for (const auto& problem :
                     test::siteProblems(sub.empty() ? cli.site : cli.site / sub, cli.program, originals))
                    ADD_FAILURE() << (sub.empty() ? "." : sub) << ": " << problem;
            }
            EXPECT_EQ(cli.run("unlock -r " + cli.siteArg() + " --all").status, 0);
            for (const auto& [sub, originals] : tree) {
                for (const auto& [name, bytes] : originals)
                    EXPECT_EQ(readBytes((sub.empty() ? cli.site : cli.site / sub) / name), bytes) << sub << "/" << name;
            }
        }
        EXPECT_GT(finishedAt, 10) << run.verb << " makes its changes";
    }
}

// In the first half this process holds the site lock while a CLI lock runs; the block's end lets
// go of it before the second half starts.
TEST(CliConcurrency, ASecondProcessWaitsForTheFirstOrStopsChangingNothing)
{
    Cli cli;
    const Originals originals = cli.putPictures({{"a.jpg", 80}, {"b.gif", 40}, {"c.jpg", 60}, {"d.gif", 50}});
    {
        // Another command holds the site for longer than a process waits.
        SiteLock busy(siteLockFile(cli.site, cli.program), cli.site, std::chrono::milliseconds(0));
        const auto result = cli.run("lock " + cli.siteArg() + " --all");
        // The waiting process gives up with status 1, names the site folder, and leaves every
        // picture unlocked and unchanged.
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find("another Tavrel is working on the site folder " + cli.site.string()),
                  std::string::npos)
            << result.errors;
        EXPECT_TRUE(test::siteProblems(cli.site, cli.program, originals).empty());
        for (const auto& [name, bytes] : originals)
            EXPECT_FALSE(test::isLocked(cli.site, name)) << name;
    }
    // Two at once: the second waits its turn and relocks what the first
    // locked; nothing is orphaned.
    const std::string lock = cli.command("lock " + cli.siteArg() + " --all");
    // Both locks run in the background; "wait $first && wait $second" gives 0 only if both
    // succeed, and 2>&1 puts their errors into the output shown on failure.
    const auto both =
        test::runShell("(" + lock + " & first=$!; " + lock + " & second=$!; wait $first && wait $second) 2>&1");
    EXPECT_EQ(both.status, 0) << both.output;
    for (const auto& problem : test::siteProblems(cli.site, cli.program, originals))
        ADD_FAILURE() << problem;
    // Whichever command ran first, every picture ends locked.
    for (const auto& [name, bytes] : originals)
        EXPECT_TRUE(test::isLocked(cli.site, name)) << name;
}

TEST(CliNames, TheAuthorsFilesAreNeverTouched)
{
    Cli cli;
    cli.putPictures({{"keep.jpg", 30}, {"page.jpg", 30}});
    // Files named as a lock of keep.jpg and of page.jpg would name them, yet written by the author
    // and with no backup behind them.
    test::writeBytes(cli.site / "keep.jpg.JS", "// the author's own script\n");
    test::writeBytes(cli.site / "page.jpg.HTM", "<html>the author's own page</html>");

    auto result = cli.run("status " + cli.siteArg());
    // This pins the listing as it stands: keep.jpg.JS alone does not mark keep.jpg locked, while
    // page.jpg.HTM adds a "locked page.jpg" line.
    EXPECT_EQ(result.output, "unlocked keep.jpg\nunlocked page.jpg\nlocked page.jpg\n");

    // The lock refuses rather than overwriting the author's script.
    result = cli.run("lock " + cli.siteArg() + " keep.jpg");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Locking keep.jpg failed: keep.jpg.JS is already in the folder"), std::string::npos)
        << result.errors;
    result = cli.run("unlock " + cli.siteArg() + " --all");
    EXPECT_EQ(result.status, 1) << "page.jpg.HTM has no backup: it is not Tavrel's";
    EXPECT_EQ(readBytes(cli.site / "keep.jpg.JS"), "// the author's own script\n");
    EXPECT_EQ(readBytes(cli.site / "page.jpg.HTM"), "<html>the author's own page</html>");
    // The exact file list proves that neither the failed lock nor the failed unlock left or
    // removed anything.
    EXPECT_EQ(test::filesBelow(cli.site),
              (std::vector<std::string>{"keep.jpg", "keep.jpg.JS", "page.jpg", "page.jpg.HTM"}));
}

// A tile folder that is not the site's own (a link, a file) or that holds
// files of the author's: verify --repair and lock, on the folder and on a
// sub-folder with -r, never delete or write anything of the author's, and
// refuse a tile folder they would have to go through with a clear message.
TEST(CliHostile, NothingOfTheAuthorsIsDeletedOrWrittenThroughTheTileFolder)
{
    struct Case {
        const char* what;
        const char* folder;  // where the pictures and the tile folder are, below the site
        std::function<void(const fs::path& tiles, const fs::path& elsewhere)> make;
        const char* refusal;  // what lock and verify say; nullptr when the tile folder may be used
    };
    // None of these names has the shape of a tile, so a cleanup that deleted them would be
    // deleting the author's files.
    const auto authorsFiles = [](const fs::path& folder) {
        fs::create_directories(folder);
        test::writeBytes(folder / "notes.txt", "the author's notes");
        test::writeBytes(folder / "victim.jpg", "the author's picture");
        test::writeBytes(folder / "7.JPG", "not a name of Tavrel's kind");
        test::writeBytes(folder / "0042.jpg.bak", "nor this one");
    };
    // A tile-shaped "1234.jpg" behind the link would show any deletion made through the link.
    const auto linkTo = [&](const fs::path& tiles, const fs::path& elsewhere) {
        authorsFiles(elsewhere);
        test::writeBytes(elsewhere / "1234.jpg", "tile-shaped, yet behind a link");
        fs::create_directory_symlink(elsewhere, tiles);
    };
    const Case cases[] = {
        {"a tile folder that is a link to a folder", "", linkTo, "is a link to "},
        {"a tile folder of a sub-folder that is a link to a folder", "gallery", linkTo, "is a link to "},
        {"a tile folder that is a file", "",
         [](const fs::path& tiles, const fs::path&) { test::writeBytes(tiles, "a file of the author's"); },
         "is a file, not a tile folder"},
        {"a tile folder that is a link to a file", "",
         [](const fs::path& tiles, const fs::path& elsewhere) {
             fs::create_directories(elsewhere);
             test::writeBytes(elsewhere / "file", "the author's");
             fs::create_symlink(elsewhere / "file", tiles);
         },
         "is a link to "},
        {"a tile folder holding the author's files", "",
         [&](const fs::path& tiles, const fs::path&) { authorsFiles(tiles); }, nullptr},
    };
    for (const auto& test : cases) {
        // Every case is run once with each command, each on a fresh site.
        for (const std::string verb : {"verify --repair", "lock --all"}) {
            SCOPED_TRACE(std::string(test.what) + ", " + verb);
            Cli cli;
            const fs::path folder = cli.site / test.folder;
            fs::create_directories(folder);
            test::writeGif(test::testPicture(20, 15), folder / "a.gif");
            const fs::path elsewhere = cli.root / "elsewhere";
            test.make(folder / "Tavrelfiles", elsewhere);
            const auto siteBefore = test::snapshotBelow(cli.site);
            const auto elsewhereBefore = test::snapshotBelow(elsewhere);
            // Splits at the first space so the site goes after the verb: "verify --repair" becomes
            // "verify <site> --repair", and "lock --all" becomes "lock <site> --all".
            std::string arguments = verb.substr(0, verb.find(' ')) + " " + cli.siteArg() + verb.substr(verb.find(' '));
            // A non-empty folder lies below the site, so -r is needed for the command to reach its
            // tile folder.
            if (*test.folder)
                arguments += " -r";
            const auto result = cli.run(arguments);
            // Checked in every case, refused or not: nothing outside the site may change.
            EXPECT_EQ(test::snapshotBelow(elsewhere), elsewhereBefore);
            // A refusal must fail with status 1, give its message in the output or the errors,
            // change nothing in the site and make no page.
            if (test.refusal) {
                EXPECT_EQ(result.status, 1);
                EXPECT_NE((result.output + result.errors).find(test.refusal), std::string::npos)
                    << result.output << result.errors;
                EXPECT_EQ(test::snapshotBelow(cli.site), siteBefore) << "nothing changed in the site";
                EXPECT_FALSE(fs::exists(folder / "a.gif.htm"));
                continue;
            }
            EXPECT_EQ(result.status, 0) << result.output << result.errors;
            // When the tile folder may be used, each of the author's files in it must remain with
            // its old bytes, and none may be reported as an orphan.
            for (const std::string name : {"notes.txt", "victim.jpg", "7.JPG", "0042.jpg.bak"}) {
                const fs::path file = folder / "Tavrelfiles" / name;
                EXPECT_TRUE(fs::exists(file)) << name << " was deleted";
                if (fs::exists(file)) {
                    EXPECT_EQ(readBytes(file), siteBefore.at("Tavrelfiles/" + name)) << name;
                }
            }
            EXPECT_EQ(result.output.find("orphan"), std::string::npos) << result.output;
        }
    }
}

// A failure is told by its real cause, and a picture is never left only in
// its backup by something standing in the way.
TEST(CliMessages, TheRealCauseAndThePictureBack)
{
    Cli cli;
    const Originals originals = cli.putPictures({{"a.gif", 20}});
    // The file stands where the program's journal folder would be created, so the lock cannot keep
    // its records.
    test::writeBytes(cli.program / "journal", "a file where the records' folder goes");
    auto result = cli.run("lock " + cli.siteArg() + " a.gif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("cannot create the folder " + (cli.program / "journal").string()
                                 + ": a file of that name is in the way"),
              std::string::npos)
        << result.errors;
    // The failure names the file in the way, and the picture is left unlocked.
    EXPECT_FALSE(test::isLocked(cli.site, "a.gif"));

    fs::remove(cli.program / "journal");
    ASSERT_EQ(cli.run("lock " + cli.siteArg() + " a.gif").status, 0);
    fs::remove(cli.site / "a.gif.JS");
    // After a good lock, the page script is swapped for a folder of the same name.
    fs::create_directory(cli.site / "a.gif.JS");  // a folder where the page script was
    result = cli.run("verify " + cli.siteArg());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("a.gif.JS: the page script cannot be read back: it is a folder, not a file"),
              std::string::npos)
        << result.output << result.errors;
    // Unlock still succeeds with a warning, restores the picture from its backup and removes the
    // page, but keeps the folder it did not make.
    result = cli.run("unlock " + cli.siteArg() + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("a.gif.JS is not the page script of a.gif but a folder"), std::string::npos)
        << result.errors;
    EXPECT_EQ(readBytes(cli.site / "a.gif"), originals.at("a.gif"));
    EXPECT_FALSE(fs::exists(cli.site / "a.gif.htm"));
    EXPECT_TRUE(fs::is_directory(cli.site / "a.gif.JS")) << "what is not Tavrel's stays";
}

TEST(CliNames, LongNamesAndControlCharactersRoundTripAndPrintOnOneLine)
{
    Cli cli;
    const std::string longName = std::string(247, 'n') + ".gif";  // its page name is 255 bytes
    // Printed raw, the part after the newline would read as a "locked" line of its own, so
    // escaping is what keeps the listing to one line per picture.
    const std::string newline = "two\nlocked lines.gif";
    const Originals originals = cli.putPictures({{longName, 20}, {newline, 20}, {"bell\a.jpg", 20}});

    auto result = cli.run("lock " + cli.siteArg() + " --all");
    EXPECT_EQ(result.status, 0) << result.errors;
    result = cli.run("status " + cli.siteArg());
    // Control characters print as \x07 and \x0a, and the names are listed in the order shown.
    EXPECT_EQ(result.output, "locked bell\\x07.jpg\nlocked " + longName + "\nlocked two\\x0alocked lines.gif\n");
    for (const auto& problem : test::siteProblems(cli.site, cli.program, originals))
        ADD_FAILURE() << problem;
    result = cli.run("unlock " + cli.siteArg() + " --all");
    EXPECT_EQ(result.status, 0) << result.errors;
    for (const auto& [name, bytes] : originals)
        EXPECT_EQ(readBytes(cli.site / name), bytes);
}

// status while another command is half-way through a group (paused at each
// of its changes in turn): each picture is listed once, in its committed
// state, and the note tells that another command is at work.
TEST(CliConcurrency, StatusDuringAGroupListsEachPictureOnce)
{
    // Each command stops itself at change n while status runs; unlock starts from locked pictures.
    const struct {
        const char* verb;
        bool lockedFirst;
    } commands[] = {{"lock", false}, {"unlock", true}};
    for (const auto& command : commands) {
        int finishedAt = 0;
        bool sawHalfWay = false;
        for (int n = 1; n < 200 && finishedAt == 0; ++n) {
            SCOPED_TRACE(std::string(command.verb) + " paused at change " + std::to_string(n));
            Cli cli;
            ASSERT_EQ(cli.run("options --mosaic reinforced").status, 0);
            const Originals originals = cli.putPictures({{"a.jpg", 300}, {"b.gif", 40}, {"c.jpg", 60}, {"d.gif", 30}});
            if (command.lockedFirst) {
                ASSERT_EQ(cli.run("lock " + cli.siteArg() + " --all").status, 0);
            }
            // The command pauses itself at change n; status runs while it
            // is paused (or after it ended, when it makes fewer changes).
            const std::string script =
                "{\n(TAVREL_TEST_STOP_AT_CHANGE=" + std::to_string(n) + " exec "
                + cli.command(std::string(command.verb) + " " + cli.siteArg() + " --all")
                + " >/dev/null 2>&1) & pid=$!\n"
                  "while kill -0 $pid 2>/dev/null && [ \"$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null)\" != T ]; do "
                  "sleep 0.005; done\n"
                  "if kill -0 $pid 2>/dev/null; then echo paused; ls "
                + cli.siteArg() + " | sed 's/^/file /'; fi\n" + cli.command("status " + cli.siteArg())
                + "\necho \"status $?\"\nkill -CONT $pid 2>/dev/null; wait $pid; echo \"command $?\"\n}";
            // The script polls /proc/<pid>/stat every 5 ms until the command's state is T
            // (stopped) or it is gone; if it is still alive it prints "paused" and the site's
            // files prefixed "file ", then runs status, continues the command and prints both exit
            // codes.
            const auto result = test::runShell(script);
            std::map<std::string, int> listed;
            std::set<std::string> files;
            bool paused = false;
            std::string statusLine, commandLine;
            std::istringstream lines(result.output);
            // Each output line is sorted by its prefix; "locked" and "unlocked" lines are counted
            // per name.
            for (std::string line; std::getline(lines, line);) {
                if (line == "paused")
                    paused = true;
                else if (line.rfind("file ", 0) == 0)
                    files.insert(line.substr(5));
                else if (line.rfind("locked ", 0) == 0)
                    ++listed[line.substr(7)];
                else if (line.rfind("unlocked ", 0) == 0)
                    ++listed[line.substr(9)];
                else if (line.rfind("status ", 0) == 0)
                    statusLine = line;
                else if (line.rfind("command ", 0) == 0)
                    commandLine = line;
            }
            EXPECT_EQ(statusLine, "status 0") << result.errors;
            EXPECT_EQ(commandLine, "command 0") << result.errors;
            for (const auto& [name, bytes] : originals)
                EXPECT_EQ(listed[name], 1) << name << " in:\n" << result.output;
            // Equal sizes catch a status that lists a name that is not one of the pictures.
            EXPECT_EQ(listed.size(), originals.size()) << result.output;
            bool halfWay = false;
            // A picture and its .htm page are both present only part-way through a group; only
            // then must status warn that another Tavrel is working.
            for (const auto& [name, bytes] : originals)
                halfWay = halfWay || (files.count(name) && files.count(name + ".htm"));
            if (halfWay) {
                sawHalfWay = true;
                EXPECT_NE(result.errors.find("another Tavrel is working on the site folder"), std::string::npos)
                    << result.errors;
            }
            // No "paused" line means the command ended before reaching change n.
            if (!paused)
                finishedAt = n;
            for (const auto& problem : test::siteProblems(cli.site, cli.program, originals))
                ADD_FAILURE() << problem;
        }
        EXPECT_GT(finishedAt, 10) << command.verb << " makes its changes";
        // At least one pause point must fall inside a group, or the note about another command
        // would go unchecked.
        EXPECT_TRUE(sawHalfWay) << command.verb << " was never caught half-way through its group";
    }
}

}  // namespace
}  // namespace tavrel
