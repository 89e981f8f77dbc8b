// tavrel-cli embed on a small site, and the dry runs of lock and unlock:
// the dry runs change nothing, embed changes only the tags that name locked
// pictures, lists what it cannot change as audit then does, survives a kill
// at any page write, and --undo with unlock gives the whole site back.

#include "engine/responsivescript.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using test::readBytes;
using test::shellQuote;
using test::writeBytes;
using Snapshot = std::map<std::string, std::string>;

// Builds a small scratch site: three JPEG pictures at the root, two GIFs in gallery/, two pages
// and a style sheet. Each test makes its own Site, so no test sees another's locks or options.
struct Site {
    Site()
    {
        fs::create_directories(site / "gallery");
        fs::create_directories(site / "css");
        fs::create_directories(program);
        test::writeJpeg(test::testPicture(160, 120), site / "photo.jpg");
        test::writeJpeg(test::testPicture(320, 240), site / "photo-2x.jpg");
        test::writeJpeg(test::testPicture(64, 48), site / "bg.jpg");
        // The name is written in UTF-8 bytes on disk, while gallery/index.html refers to it in
        // Latin-1 bytes. The test then expects embed to match the two and to keep the page's
        // Latin-1 bytes in what it writes.
        test::writeGif(test::testPicture(40, 30), site / "gallery" / "caf\xC3\xA9.gif");
        test::writeGif(test::testPicture(40, 30), site / "gallery" / "thumb.gif");
        writeBytes(site / "index.htm",
                   "<!DOCTYPE html>\n<html><head><link rel=stylesheet href=\"css/site.css\"></head>\n<body>\n"
                   "<img src=\"photo.jpg\" srcset=\"photo.jpg 1x, photo-2x.jpg 2x\" alt=\"Photo\" width=\"80\">\n"
                   "<div style=\"background:url(bg.jpg)\">x</div>\n"
                   "<a href=\"gallery/index.html\">Gallery</a>\n</body></html>\n");
        // A page in Latin-1 with odd markup.
        writeBytes(site / "gallery" / "index.html", "<HTML><HEAD><META charset=iso-8859-1></HEAD><BODY>\r\n"
                                                    "<A HREF=../photo.jpg><IMG SRC=thumb.gif></A>\r\n"
                                                    "<IMG SRC=caf\xE9.gif ALT='caf\xE9'>\r\n</BODY></HTML>\r\n");
        writeBytes(site / "css" / "site.css", "body {\n  background: url(\"../bg.jpg\");\n}\n");
    }
    // environment is put before the command as shell assignments such as "VAR=1 ". Every run gets
    // --program-folder, so options and lock state go to the scratch program folder.
    test::CommandResult run(const std::string& arguments, const std::string& environment = {}) const
    {
        return test::runShell(environment + shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string())
                              + " " + arguments);
    }
    std::string siteArg() const { return shellQuote(site.string()); }
    // Keeps only the .htm and .html entries of the snapshot. Pictures, placeholders and scripts
    // are left out, so the comparison covers just the pages that embed rewrites.
    Snapshot pages() const
    {
        Snapshot pages;
        for (const auto& [name, bytes] : test::snapshotBelow(site)) {
            if (name.ends_with(".htm") || name.ends_with(".html"))
                pages[name] = bytes;
        }
        return pages;
    }
    // root must be declared before site and program, because their initializers read it in
    // declaration order.
    test::ScratchFolder root;
    fs::path site = root / "site";
    fs::path program = root / "program";
};

// The FILE:LINE of each line of output that has one.
std::set<std::string> placesIn(const std::string& output)
{
    std::set<std::string> places;
    // Matches "NAME:DIGITS: " at the start of any line. "index.htm:5: bg.jpg is locked" gives
    // "index.htm:5". "embedded: index.htm (1 tag)" gives nothing, because no digits follow the
    // first colon.
    static const std::regex place("^([^:\n]+:[0-9]+): ", std::regex::multiline);
    for (auto it = std::sregex_iterator(output.begin(), output.end(), place); it != std::sregex_iterator(); ++it)
        places.insert((*it)[1]);
    return places;
}

// Drops every entry whose path contains "Tavrelfiles/". The site as first built has no such
// entries, so what is left can be compared with it directly.
Snapshot withoutTileFolders(Snapshot files)
{
    std::erase_if(files, [](const auto& entry) { return entry.first.find("Tavrelfiles/") != std::string::npos; });
    return files;
}

// One site is carried through every step in order: lock and unlock dry runs, a real lock, an embed
// dry run checked against patch, a real embed, audit, a repeat embed, undo, then embed, unlock and
// undo again.
TEST(CliEmbed, DryRunsChangeNothingAndUndoWithUnlockGivesTheSiteBack)
{
    Site s;
    // The site before anything is locked; the last check of the test compares against it.
    const Snapshot original = test::snapshotBelow(s.site);
    // Later locks get the responsive page script, which embed needs; pictures locked with the
    // classic script are left alone.
    ASSERT_EQ(s.run("options --page responsive").status, 0);

    // lock --dry-run: what would be locked and how, and nothing written.
    const Snapshot programBefore = test::snapshotBelow(s.program);
    auto result = s.run("lock " + s.siteArg() + " -r --all --dry-run");
    EXPECT_EQ(result.status, 0) << result.errors;
    // "whole" is what the dry run prints under the mosaic option as it stands before it is changed
    // to reinforced below.
    EXPECT_NE(result.output.find("would lock photo.jpg: whole\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("would lock gallery/thumb.gif: whole\n"), std::string::npos) << result.output;
    EXPECT_EQ(test::snapshotBelow(s.site), original);
    EXPECT_EQ(test::snapshotBelow(s.program), programBefore);

    ASSERT_EQ(s.run("options --mosaic reinforced").status, 0);
    result = s.run("lock " + s.siteArg() + " -r --all --dry-run");
    // With the reinforced mosaic, photo-2x.jpg (320 x 240) would be cut into 4 x 4 tiles.
    EXPECT_NE(result.output.find("would lock photo-2x.jpg: cut 4 x 4\n"), std::string::npos) << result.output;
    ASSERT_EQ(s.run("lock " + s.siteArg() + " -r --all").status, 0);
    // The locked site is the baseline: neither dry run may change it, and embed --undo must return
    // to it.
    const Snapshot locked = test::snapshotBelow(s.site);

    result = s.run("unlock " + s.siteArg() + " -r --all --dry-run");
    EXPECT_NE(result.output.find("would unlock gallery/caf\xC3\xA9.gif\n"), std::string::npos) << result.output;
    EXPECT_EQ(test::snapshotBelow(s.site), locked);

    // embed --dry-run: a diff that patch applies to give what embed writes.
    result = s.run("embed " + s.siteArg() + " -r --dry-run");
    // Status 1 means embed left something it cannot change, here the inline style and the style
    // sheet url.
    EXPECT_EQ(result.status, 1) << "what embed cannot change is left: " << result.errors;
    EXPECT_EQ(test::snapshotBelow(s.site), locked);
    // The diff's lines, then the advice.
    std::string diff;
    std::string advice;
    // Splits the output line by line. Lines that start with space, '+', '-' or '@' go to diff:
    // context, added and removed lines, hunk headers, and the ---/+++ file headers. Every other
    // line goes to advice.
    for (std::size_t from = 0; from < result.output.size();) {
        const auto end = result.output.find('\n', from) + 1;
        const std::string line = result.output.substr(from, end - from);
        (std::string(" +-@").find(line[0]) != std::string::npos ? diff : advice) += line;
        from = end;
    }
    EXPECT_EQ(placesIn(advice), (std::set<std::string>{"index.htm:5", "css/site.css:2"})) << advice;
    // patch runs on a copy of the locked site, with -p1 to strip the a/ and b/ prefixes. It must
    // apply cleanly; its result is later compared with the real embed's.
    test::ScratchFolder patched;
    fs::copy(s.site, patched.path(), fs::copy_options::recursive);
    writeBytes(patched / "embed.diff", diff);
    const auto patch = test::runShell("cd " + shellQuote(patched.path().string()) + " && patch -p1 < embed.diff");
    EXPECT_EQ(patch.status, 0) << patch.output << patch.errors;

    result = s.run("embed " + s.siteArg() + " -r");
    EXPECT_EQ(result.status, 1) << result.errors;
    // One tag in index.htm, the img. Three in the gallery page: the link to ../photo.jpg and the
    // two IMG tags.
    EXPECT_NE(result.output.find("embedded: index.htm (1 tag)\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("embedded: gallery/index.html (3 tags)\n"), std::string::npos) << result.output;
    const std::set<std::string> left{"index.htm:5", "css/site.css:2"};
    EXPECT_EQ(placesIn(result.output), left) << result.output;
    // Each page embed wrote must match, byte for byte, the page patch produced from the dry run's
    // diff.
    for (const auto& [name, bytes] : s.pages())
        EXPECT_EQ(readBytes(patched / name), bytes) << name;
    const std::string index = readBytes(s.site / "index.htm");
    EXPECT_NE(index.find("srcset=\"photo.jpg.svg 1x, photo-2x.jpg.svg 2x\""), std::string::npos) << index;
    EXPECT_NE(index.find("<script src=\"photo-2x.jpg.JS\" data-tavrel></script>"), std::string::npos) << index;
    // The placeholders, of each picture's size, also made by the patch.
    for (const auto& [name, width, height] : std::vector<std::tuple<std::string, int, int>>{
             {"photo.jpg.svg", 160, 120}, {"photo-2x.jpg.svg", 320, 240}, {"gallery/thumb.gif.svg", 40, 30}}) {
        EXPECT_EQ(readBytes(s.site / name), placeholderFileText(width, height)) << name;
        EXPECT_EQ(readBytes(patched / name), placeholderFileText(width, height)) << name;
    }
    const std::string gallery = readBytes(s.site / "gallery" / "index.html");
    // The unquoted ../photo.jpg link now points at the locked page photo.jpg.htm, and the value
    // comes back quoted.
    EXPECT_NE(gallery.find("<A HREF=\"../photo.jpg.htm\">"), std::string::npos) << gallery;
    EXPECT_NE(gallery.find("<script src=\"caf\xE9.gif.JS\""), std::string::npos) << gallery;

    // audit after embed lists only what embed left.
    result = s.run("audit " + s.siteArg());
    // audit finds the same two places embed reported, so embed left nothing else that audit flags.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(placesIn(result.output), left) << result.output;

    // Embedding again changes nothing; the undo gives the pages back.
    const Snapshot embedded = test::snapshotBelow(s.site);
    // Its status is not checked; only the unchanged snapshot matters here.
    s.run("embed " + s.siteArg() + " -r");
    EXPECT_EQ(test::snapshotBelow(s.site), embedded);
    result = s.run("embed " + s.siteArg() + " -r --undo");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The whole site matches the locked snapshot again, so undo also removes the placeholders
    // embed made.
    EXPECT_EQ(test::snapshotBelow(s.site), locked);

    // Unlocking pictures that pages still embed names those pages; the
    // undo after the unlock still gives every byte back.
    ASSERT_EQ(s.run("embed " + s.siteArg() + " -r").status, 1);
    // unlock still succeeds (status 0) and warns on stderr about each page that still embeds a
    // picture it unlocks.
    result = s.run("unlock " + s.siteArg() + " -r --all");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("gallery/index.html: gallery/caf\xC3\xA9.gif is still embedded"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("index.htm: photo-2x.jpg is still embedded"), std::string::npos) << result.errors;
    EXPECT_EQ(s.run("embed " + s.siteArg() + " -r --undo").status, 0);
    // Even after the pictures were unlocked, undo returns every page and picture of the
    // first-built site; only the Tavrelfiles entries are ignored.
    EXPECT_EQ(withoutTileFolders(test::snapshotBelow(s.site)), original);
}

// Embeds a fresh copy of the locked site again and again, killing the CLI at change 1, 2, 3 and so
// on. Every page must then be either fully before or fully after, and the next command must clear
// any leftovers.
TEST(CliEmbed, AKillAtAnyChangeLeavesEveryPageWhole)
{
    Site base;
    ASSERT_EQ(base.run("options --page responsive").status, 0);
    ASSERT_EQ(base.run("lock " + base.siteArg() + " -r --all").status, 0);
    // before and after come from one full embed. Every killed run must leave each page equal to
    // one of them.
    const Snapshot before = base.pages();
    ASSERT_EQ(base.run("embed " + base.siteArg() + " -r").status, 1);
    const Snapshot after = base.pages();
    int finishedAt = 0;
    // Stops at the first n where embed runs to its end, because n is then past its last change. 40
    // bounds the search.
    for (int n = 1; n < 40 && !finishedAt; ++n) {
        SCOPED_TRACE("killed at change " + std::to_string(n));
        test::ScratchFolder copy;
        // The copy takes the program folder as well, so the lock state of base goes with it.
        fs::copy(base.root.path(), copy.path(), fs::copy_options::recursive);
        const fs::path site = copy / "site";
        const std::string cli = shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote((copy / "program").string());
        // The pages as they were before the embed.
        for (const auto& [name, bytes] : before)
            writeBytes(site / name, bytes);
        const auto result = test::runShell("TAVREL_TEST_KILL_AT_CHANGE=" + std::to_string(n) + " " + cli + " embed "
                                           + shellQuote(site.string()) + " -r");
        // -1 and 137 (128 + 9, the shell's code for SIGKILL) count as killed. Any other status
        // means the run finished.
        if (result.status != -1 && result.status != 137)
            finishedAt = n;
        for (const auto& [name, bytes] : before) {
            const std::string now = readBytes(site / name);
            EXPECT_TRUE(now == bytes || now == after.at(name)) << name << " is half-written";
        }
        // The next command sweeps what the kill left; the pages stay whole.
        EXPECT_EQ(test::runShell(cli + " status -r " + shellQuote(site.string())).status, 0);
        for (const auto& file : test::filesBelow(site))
            EXPECT_EQ(file.find(".tavrel-"), std::string::npos) << file << " is left over";
    }
    // finishedAt > 2 means the kills at changes 1 and 2 both stopped embed before it finished.
    EXPECT_GT(finishedAt, 2) << "embed writes two pages, each a change or more";
}

// embed and lock or unlock on the same site wait for each other: while one
// is paused half-way (holding its site locks), the other changes nothing
// and says that another Tavrel is at work.
TEST(CliEmbed, EmbedAndLockOrUnlockDoNotRunOnOneSiteAtOnce)
{
    // Each case pauses one command half-way and runs the other while it is paused. Lock is paused
    // under embed, and embed is paused under unlock.
    const struct {
        const char* paused;
        const char* blocked;
    } cases[] = {{"lock SITE -r --all", "embed SITE -r"}, {"embed SITE -r", "unlock SITE -r --all"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.blocked) + " while " + c.paused + " is paused");
        Site s;
        ASSERT_EQ(s.run("options --page responsive").status, 0);
        // Replaces the first "SITE" in the command with the quoted site path.
        const auto withSite = [&](std::string command) {
            return command.replace(command.find("SITE"), 4, s.siteArg());
        };
        // Embed needs locked pictures, so when embed is the paused command, everything is locked
        // first.
        if (std::string(c.paused).starts_with("embed")) {
            ASSERT_EQ(s.run("lock " + s.siteArg() + " -r --all").status, 0);
        }
        const Snapshot pagesBefore = s.pages();
        const std::string cli = shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(s.program.string()) + " ";
        // exec makes $pid the CLI itself. The loop polls field 3 of /proc/PID/stat every 5 ms
        // until it reads T (stopped) or the process is gone. "paused" is printed only if the
        // process is still alive. After the blocked command, the shell prints its status, sends
        // SIGCONT and waits. The braces keep it all in one shell.
        const std::string script = "{\n(TAVREL_TEST_STOP_AT_CHANGE=1 exec " + cli + withSite(c.paused)
                                   + " >/dev/null 2>&1) & pid=$!\n"
                                     "while kill -0 $pid 2>/dev/null && [ \"$(cut -d' ' -f3 /proc/$pid/stat "
                                     "2>/dev/null)\" != T ]; do sleep 0.005; done\n"
                                     "kill -0 $pid 2>/dev/null && echo paused\n"
                                   + cli + withSite(c.blocked)
                                   + "\necho \"blocked $?\"\nkill -CONT $pid; wait $pid; echo \"paused one $?\"\n}";
        const auto result = test::runShell(script);
        EXPECT_NE(result.output.find("paused\n"), std::string::npos) << result.output;
        // The blocked command must fail with status 1 while the other holds the site.
        EXPECT_NE(result.output.find("blocked 1\n"), std::string::npos) << result.output << result.errors;
        EXPECT_NE(result.errors.find("another Tavrel is working on the site folder"), std::string::npos)
            << result.errors;
        // The paused one finished (embed leaves advice here: 1) ...
        EXPECT_TRUE(result.output.find("paused one 0\n") != std::string::npos
                    || result.output.find("paused one 1\n") != std::string::npos)
            << result.output;
        // ... and the blocked one changed nothing: every picture is still
        // locked, and the pages are embedded only when embed was the one
        // that ran.
        EXPECT_FALSE(fs::exists(s.site / "photo.jpg"));
        EXPECT_TRUE(fs::exists(s.site / "photo.jpg.htm"));
        if (std::string(c.paused).starts_with("lock")) {
            for (const char* page : {"index.htm", "gallery/index.html"})
                EXPECT_EQ(readBytes(s.site / page), pagesBefore.at(page)) << page;
        } else {
            // When embed was paused, it still finished after SIGCONT, so the page carries its
            // marker.
            EXPECT_NE(readBytes(s.site / "index.htm").find("<!--tavrel-embed "), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tavrel
