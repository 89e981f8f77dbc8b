// tavrel-cli on a whole site: a tree of folders with pages that show its
// pictures in every way a page can.

#include "support/pictures.h"
#include "support/scratch.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::shellQuote;
using test::writeBytes;

// site/                       top.jpg, index.html, style.css
//   gallery/                  g.gif, page.htm
//     2019/                   deep.jpg, "my pic.jpg", show.js
//   .cache/                   hidden.jpg (a hidden folder: never walked)
//   outside -> ../elsewhere   elsewhere/far.jpg (a link out of the site)
struct SiteTree {
    SiteTree()
    {
        fs::create_directories(site / "gallery" / "2019");
        fs::create_directories(site / ".cache");
        fs::create_directories(root / "elsewhere");
        fs::create_directories(program);
        // The link's target is relative to the link's own folder, so it reaches root/elsewhere,
        // outside the site.
        fs::create_directory_symlink("../elsewhere", site / "outside");
        test::writeJpeg(test::testPicture(40, 30), site / "top.jpg");
        test::writeGif(test::testPicture(20, 20), site / "gallery" / "g.gif");
        test::writeJpeg(test::testPicture(30, 40), site / "gallery" / "2019" / "deep.jpg");
        test::writeJpeg(test::testPicture(16, 16), site / "gallery" / "2019" / "my pic.jpg");
        test::writeJpeg(test::testPicture(10, 10), site / ".cache" / "hidden.jpg");
        test::writeJpeg(test::testPicture(10, 10), root / "elsewhere" / "far.jpg");
        writeBytes(
            site / "index.html",
            "<!DOCTYPE html>\n"
            "<html><head><link rel=\"stylesheet\" href=\"style.css\">\n"
            "<style>body { background: url('gallery/g.gif') }</style></head>\n"
            "<body>\n"
            "<img src=\"top.jpg\" alt=\"top\">\n"
            "<a href=\"gallery/2019/deep.jpg?size=large#view\"><img src=\"/gallery/2019/deep.jpg\"></a>\n"
            "<img srcset=\"gallery/g.gif 1x,\n"
            "     gallery/2019/my%20pic.jpg 2x\" src=\"top.jpg.htm\">\n"
            "<a href=\"Tavrelfiles/index.htm\">tiles</a>\n"
            "<img src=\"https://example.org/top.jpg\"> <img src=\"missing.gif\"> <!-- <img src=\"top.jpg\"> -->\n"
            "</body></html>\n");
        writeBytes(site / "style.css", "/* background: url(top.jpg) */\n"
                                       "h1 { background-image: url( \"gallery/2019/deep.jpg\" ) }\n");
        writeBytes(site / "gallery" / "page.htm", "<html><body>\n"
                                                  "<img src=\"../top.jpg\"><img src=\"g.gif\">\n"
                                                  "<script>\n"
                                                  "var next = '2019/deep.jpg'; // 'g.gif'\n"
                                                  "</script>\n"
                                                  "</body></html>\n");
        // A script's string literals are searched too; deep.jpg and ../g.gif resolve from the
        // script's own folder.
        writeBytes(site / "gallery" / "2019" / "show.js", "document.write(\"<img src='deep.jpg'>\");\n"
                                                          "var up = \"../g.gif\";\n");
    }

    // Every run gets the scratch program folder, so backups and settings land below root and are
    // covered by the snapshots the tests take.
    test::CommandResult run(const std::string& arguments) const
    {
        return test::runShell(shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string()) + " "
                              + arguments);
    }
    std::string siteArg() const { return shellQuote(site.string()); }

    // root is declared before site and program, so it is built first; both of them are initialised
    // from it.
    test::ScratchFolder root;
    fs::path site = root / "site";
    fs::path program = root / "program";
};

// What a lock says, once, with no key length set.
constexpr const char* emptyKeyNote =
    "Tavrel: note: the scramble key is empty, as no key length is set, so the protected pages carry the tile key "
    "in plain; 'tavrel-cli options --key-length 10' sets one\n";

// Status lists folder by folder, the site first, then gallery, then gallery/2019; a name with a
// space is printed unquoted.
constexpr const char* lockedTree = "locked top.jpg\n"
                                   "locked gallery/g.gif\n"
                                   "locked gallery/2019/deep.jpg\n"
                                   "locked gallery/2019/my pic.jpg\n";

TEST(SiteTree, RecursiveLockAndUnlockRoundTripByteForByte)
{
    SiteTree tree;
    // The snapshot covers all of root, site and program folder alike; the program/ entries are
    // dropped from the later snapshot before the two are compared.
    const auto before = test::snapshotBelow(tree.root.path());

    auto result = tree.run("lock " + tree.siteArg() + " --all -r");
    ASSERT_EQ(result.status, 0) << result.errors;
    // Standard error is a pipe here, so the note is all it carries.
    EXPECT_EQ(result.errors, emptyKeyNote) << "no progress line when standard error is no terminal";
    result = tree.run("status -r " + tree.siteArg());
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, lockedTree);
    // Each folder with pictures gets its own tile folder: its index.htm guard page plus at least
    // one tile.
    for (const char* folder : {"", "gallery", "gallery/2019"}) {
        EXPECT_TRUE(fs::exists(tree.site / folder / "Tavrelfiles" / "index.htm")) << folder;
        EXPECT_GT(test::filesBelow(tree.site / folder / "Tavrelfiles").size(), 1u) << folder;
    }
    EXPECT_TRUE(fs::exists(tree.site / ".cache" / "hidden.jpg")) << "a hidden folder is never walked";
    EXPECT_TRUE(fs::exists(tree.root / "elsewhere" / "far.jpg")) << "a link out of the site is never followed";
    EXPECT_FALSE(fs::exists(tree.root / "elsewhere" / "Tavrelfiles"));

    // status --json, read back by a JSON parser.
    result = tree.run("status " + tree.siteArg() + " --recursive --json");
    EXPECT_EQ(result.status, 0) << result.errors;
    QJsonParseError error{};
    const auto json = QJsonDocument::fromJson(QByteArray::fromStdString(result.output), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.output;
    // The folder is reported with forward slashes, hence generic_string.
    EXPECT_EQ(json.object()["folder"].toString().toStdString(), tree.site.generic_string());
    std::string listed;
    for (const auto& picture : json.object()["pictures"].toArray()) {
        listed += picture.toObject()["locked"].toBool() ? "locked " : "unlocked ";
        listed += picture.toObject()["path"].toString().toStdString() + "\n";
    }
    EXPECT_EQ(listed, lockedTree);

    result = tree.run("unlock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(result.status, 0) << result.errors;
    auto after = test::snapshotBelow(tree.root.path());
    // erase returns 1 only if the guard page was present, so this checks that it stayed in each of
    // the three folders.
    for (const char* folder : {"", "gallery/", "gallery/2019/"}) {
        // The tile folder's guard page stays when the last picture is unlocked.
        EXPECT_EQ(after.erase("site/" + std::string(folder) + "Tavrelfiles/index.htm"), 1u) << folder;
    }
    // Drops everything the program wrote under program/, such as backups, which was not there
    // before the lock; rfind with position 0 is a starts-with test, and erase hands back the next
    // iterator.
    for (auto file = after.begin(); file != after.end();) {
        file = file->first.rfind("program/", 0) == 0 ? after.erase(file) : std::next(file);
    }
    EXPECT_EQ(after, before);
}

TEST(SiteTree, NamedPicturesOfARecursiveRunArePathsRelativeToTheSite)
{
    SiteTree tree;
    // With -r, names are paths from the site: gallery/2019/deep.jpg is found, while deep.jpg is
    // not, since the site's top folder has no such picture. The run still locks the one that was
    // found and exits with 1.
    auto result = tree.run("lock " + tree.siteArg() + " -r gallery/2019/deep.jpg deep.jpg");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Tavrel: deep.jpg is no picture of "), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("1 picture was not locked: deep.jpg"), std::string::npos) << result.errors;
    EXPECT_EQ(tree.run("status -r " + tree.siteArg()).output, "unlocked top.jpg\n"
                                                              "unlocked gallery/g.gif\n"
                                                              "locked gallery/2019/deep.jpg\n"
                                                              "unlocked gallery/2019/my pic.jpg\n");

    // A failure names the picture by its path in the site; the others go on.
    fs::remove_all(tree.program / "backup");
    // Without the backup folder, the unlock of the only locked picture fails. The error is
    // prefixed with its folder's path in the site, and the summary names the picture by its full
    // site path.
    result = tree.run("unlock -r " + tree.siteArg() + " --all");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Tavrel: gallery/2019: Can't backup file because backup directory has been "
                                 "damaged\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("1 picture was not unlocked: gallery/2019/deep.jpg"), std::string::npos)
        << result.errors;
}

TEST(SiteTree, AuditListsEveryReferenceToALockedPictureWithItsLine)
{
    SiteTree tree;
    const auto locked = tree.run("lock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(locked.status, 0) << locked.errors;

    auto result = tree.run("audit " + tree.siteArg());
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_EQ(result.errors, "");
    const std::string tiles =
        "index.html:9: Tavrelfiles/index.htm reaches into Tavrelfiles, whose files change with every lock; "
        "link a protected page instead\n";
    const auto isLocked = [](const std::string& where, const std::string& name) {
        return where + ": " + name + " is locked; link its protected page " + name + ".htm instead\n";
    };
    EXPECT_EQ(result.output,
              isLocked("index.html:3", "gallery/g.gif") + isLocked("index.html:5", "top.jpg")
                  + isLocked("index.html:6", "gallery/2019/deep.jpg")
                  + isLocked("index.html:6", "/gallery/2019/deep.jpg") + isLocked("index.html:7", "gallery/g.gif")
                  + isLocked("index.html:8", "gallery/2019/my%20pic.jpg") + tiles
                  + isLocked("style.css:2", "gallery/2019/deep.jpg") + isLocked("gallery/page.htm:2", "../top.jpg")
                  + isLocked("gallery/page.htm:2", "g.gif") + isLocked("gallery/page.htm:4", "2019/deep.jpg")
                  + isLocked("gallery/2019/show.js:1", "deep.jpg") + isLocked("gallery/2019/show.js:2", "../g.gif"));

    // --quiet removes the findings from the output; the exit status is not checked here.
    EXPECT_EQ(tree.run("--quiet audit " + tree.siteArg()).output, "");

    const auto unlocked = tree.run("unlock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(unlocked.status, 0) << unlocked.errors;
    result = tree.run("audit " + tree.siteArg());
    EXPECT_EQ(result.status, 1);
    // A link into Tavrelfiles is reported whether or not any picture is locked, so after the
    // unlock it is the only finding and the status stays 1.
    EXPECT_EQ(result.output, tiles);
}

TEST(SiteTree, AuditOfASiteThatLinksItsProtectedPagesFindsNothing)
{
    SiteTree tree;
    // Only index.html remains, and it links top.jpg only through its protected page. The
    // top.jpg.htm and the Tavrelfiles folder that the lock writes are the program's own and are
    // not audited.
    fs::remove_all(tree.site / "gallery");
    fs::remove(tree.site / "style.css");
    writeBytes(tree.site / "index.html",
               "<html><body>\n"
               "<iframe src=\"top.jpg.htm\" width=\"40\" height=\"30\" style=\"border:0\"></iframe>\n"
               "<a href=\"top.jpg.htm\">the picture alone</a>\n"
               "</body></html>\n");
    const auto locked = tree.run("lock " + tree.siteArg() + " --all");
    ASSERT_EQ(locked.status, 0) << locked.errors;
    const auto result = tree.run("audit " + tree.siteArg());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "") << "the generated page and script are not audited";
}

// Runs tavrel-cli with standard error on a pseudo-terminal of the kind
// term; what the terminal showed comes back as output.
test::CommandResult runOnTerminal(const SiteTree& tree, const std::string& arguments, const std::string& term = "xterm")
{
    const std::string command =
        shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(tree.program.string()) + " " + arguments;
    // script -qec runs the command under a pseudo-terminal, writes its typescript to /dev/null and
    // returns the command's exit status. What the terminal received, including the tool's standard
    // error, comes back as script's standard output.
    return test::runShell("TERM=" + term + " script -qec " + shellQuote(command) + " /dev/null");
}

TEST(SiteTree, ProgressLineOnATerminalOnly)
{
    SiteTree tree;
    auto result = runOnTerminal(tree, "lock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(result.status, 0) << result.output << result.errors;
    const std::string& shown = result.output;
    // Each update starts with \r, then "Locking done/total, " and the time, then "left: " and the
    // picture now being worked on, and ends with ESC [K to clear the rest of the line. At 1/4 the
    // picture shown is the second, gallery/g.gif. Only the leading "0:0" of the time is fixed, so
    // the full times of 2/4 are checked by the regex below.
    for (const char* line : {"\rLocking 0/4, 0:0", "\rLocking 1/4, 0:0", "left: gallery/g.gif\x1b[K",
                             "\rLocking 3/4, 0:0", "left: gallery/2019/my pic.jpg\x1b[K"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
    }
    // The last four bytes, \r and ESC [K, return to the start of the line and erase it.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K") << "the line is gone at the end: " << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("Locking 2/4, \\d+:\\d\\d elapsed, \\d+:\\d\\d left: "))) << shown;

    // --quiet on a terminal shows nothing at all.
    result = runOnTerminal(tree, "--quiet unlock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(result.output, "");

    // Back on a pipe, a second lock prints the empty-key note again and no progress line.
    result = tree.run("lock -r " + tree.siteArg() + " --all");
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, emptyKeyNote);
}

TEST(SiteTree, ProgressLineOnADumbTerminalHasNoEscapeSequences)
{
    SiteTree tree;
    // Both a dumb terminal and an empty TERM must get a progress line without escape sequences.
    for (const char* term : {"dumb", ""}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        auto result = runOnTerminal(tree, "lock -r " + tree.siteArg() + " --all", term);
        ASSERT_EQ(result.status, 0) << result.output << result.errors;
        const std::string& shown = result.output;
        EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
        for (const char* line : {"\rLocking 0/4, 0:0", "\rLocking 3/4, 0:0"})
            EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
        // The line is cleared with spaces: the last thing shown is blank.
        const std::size_t lastReturn = shown.find_last_of('\r', shown.size() - 2);
        ASSERT_NE(lastReturn, std::string::npos) << shown;
        EXPECT_EQ(shown.find_first_not_of(' ', lastReturn + 1), shown.size() - 1) << shown;
        EXPECT_EQ(shown.back(), '\r') << shown;
        // Unlocking brings back all four pictures, so the next TERM value locks them again.
        ASSERT_EQ(runOnTerminal(tree, "--quiet unlock -r " + tree.siteArg() + " --all", term).status, 0);
    }
}

}  // namespace
}  // namespace tavrel
