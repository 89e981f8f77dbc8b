// Embedding locked pictures in the pages of a site: which tags change and
// into what, that undoing gives every byte back, and what is left to the
// author with advice. The responsive page script that embed relies on is
// read back by the unlock's reader.

#include "engine/pagefiles.h"
#include "engine/pagescript.h"
#include "engine/responsivescript.h"
#include "site/embed.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// LockedPictures is keyed by the lower-cased path; the value keeps the path as written. tolower
// goes byte by byte through unsigned char, so UTF-8 bytes such as \xC3\xA9 stay as they are.
// Adding two paths that differ only in case would keep just the second.
LockedPictures sampleSite()
{
    LockedPictures locked;
    const auto add = [&](const std::string& path, bool responsive, int width, int height) {
        std::string lower = path;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        locked[lower] = LockedPicture{path, responsive, width, height};
    };
    add("photo.jpg", true, 800, 600);
    add("photo-2x.jpg", true, 1600, 1200);
    add("logo.png", true, 120, 40);
    add("my photo.jpg", true, 300, 200);
    add("caf\xC3\xA9.jpg", true, 50, 50);
    // old.gif is locked with the classic script: not responsive, and sizes 0.
    add("old.gif", false, 0, 0);
    add("gallery/p.webp", true, 640, 480);
    add("gallery/p.jpg", true, 640, 480);
    return locked;
}

TEST(Embed, EachReferenceKindIsEmbeddedAndUndoneByteForByte)
{
    struct Case {
        const char* what;
        std::string folder;
        std::string tag;                    // stands between fixed text
        std::vector<std::string> expected;  // in the embedded tag, in order
        std::vector<std::string> absent;    // never in the embedded tag
    };
    // The last three cases, and the base on another host, give no expected pieces: their bases lie
    // outside the site folder, so the loop below requires no edits and no advice for them.
    const Case cases[] = {
        {"an img keeps its attributes",
         "",
         "<img class=\"wide\" width=\"400\" alt=\"A view\" src=\"photo.jpg\" loading=\"lazy\">",
         {"<img data-tavrel class=\"wide\" width=\"400\" alt=\"A view\" src=\"photo.jpg.svg\" loading=\"lazy\">",
          "<script src=\"photo.jpg.JS\" data-tavrel></script>"},
         {"src=\"photo.jpg\""}},
        {"upper case, unquoted",
         "",
         "<IMG SRC=photo.jpg ALT=x>",
         {"<IMG data-tavrel SRC=\"photo.jpg.svg\" ALT=x>", "<script src=\"photo.jpg.JS\""},
         {}},
        {"a percent-encoded name",
         "",
         "<img src='my%20photo.jpg'>",
         {"src=\"my%20photo.jpg.svg\"", "<script src=\"my%20photo.jpg.JS\""},
         {}},
        {"a name in Latin-1 bytes",
         "",
         "<img src=\"caf\xE9.jpg\">",
         {"src=\"caf\xE9.jpg.svg\"", "<script src=\"caf\xE9.jpg.JS\""},
         {}},
        {"a srcset of two locked candidates and the same src",
         "",
         "<img src=\"photo.jpg\" srcset=\"photo.jpg 1x, photo-2x.jpg 2x\" sizes=\"50vw\">",
         {"srcset=\"photo.jpg.svg 1x, photo-2x.jpg.svg 2x\"", "sizes=\"50vw\"",
          "<script src=\"photo.jpg.JS\" data-tavrel></script><script src=\"photo-2x.jpg.JS\" "
          "data-tavrel></script>"},
         {}},
        {"an unlocked candidate keeps its address",
         "",
         "<img src=\"other.jpg\" srcset=\"other.jpg 1x, photo-2x.jpg 2x\">",
         {"src=\"other.jpg\"", "srcset=\"other.jpg 1x, photo-2x.jpg.svg 2x\""},
         {}},
        {"a picture with its sources, in a folder",
         "gallery",
         "<picture><source type=\"image/webp\" srcset=\"p.webp\"><img src=\"p.jpg\" alt=\"P\"></picture>",
         {"<source type=\"image/webp\" srcset=\"p.webp.svg\">", "<img data-tavrel src=\"p.jpg.svg\" alt=\"P\">",
          "<script src=\"p.webp.JS\" data-tavrel></script><script src=\"p.jpg.JS\" data-tavrel></script>"},
         {}},
        {"a link with a fragment, around an unlocked thumbnail",
         "",
         "<a href=\"photo.jpg#top\"><img src=\"t.jpg\"></a>",
         {"<a href=\"photo.jpg.htm#top\">", "<img src=\"t.jpg\">"},
         {"data-tavrel"}},
        {"a page in a folder below",
         "gallery",
         "<img src=\"../logo.png\" alt=\"a -- b\">",
         {"src=\"../logo.png.svg\" alt=\"a -- b\">", "<script src=\"../logo.png.JS\""},
         {}},
        // A page's references resolve against its base; under a base
        // outside the site (no edits expected) none is touched.
        {"a base naming a folder of the site",
         "",
         "<base href=\"gallery/\"><img src=\"p.jpg\"><a href=\"photo.jpg\">x</a>",
         {"<img data-tavrel src=\"p.jpg.svg\">", "<script src=\"p.jpg.JS\" data-tavrel>"},
         {"photo.jpg.htm"}},
        {"a base naming a page of the folder above",
         "gallery",
         "<BASE HREF='../index.htm?x'><img src=\"photo.jpg\"><img src=\"/logo.png\">",
         {"src=\"photo.jpg.svg\"", "<script src=\"photo.jpg.JS\"", "src=\"/logo.png.svg\""},
         {}},
        {"a base on another host", "", "<base href=\"https://example.com/\"><img src=\"photo.jpg\">", {}, {}},
        {"a base on another host, a reference from its root",
         "",
         "<base href=\"//cdn.example.com/site/\"><img src=\"/photo.jpg\"><a href=\"logo.png\">x</a>",
         {},
         {}},
        {"a base above the site folder", "", "<base href=\"../\"><img src=\"photo.jpg\">", {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The fixed text around the tag contains "--" and line ends; the checks below prove that
        // embed leaves both untouched.
        const std::string before = "<!DOCTYPE html>\n<p>Before</p>\n";
        const std::string after = "\n<p>After -- the end</p>\n";
        const std::string page = before + test.tag + after;
        std::set<std::string> classic;
        std::set<std::string> placeholders;
        // folder is the page's folder relative to the site and resolves the tag's addresses.
        // classic collects classic-locked pictures the tag names. placeholders collects the
        // placeholders to be made.
        const auto edits = embedEdits(page, test.folder, sampleSite(), classic, &placeholders);
        // Cases with nothing expected must produce neither edits nor advice.
        if (test.expected.empty()) {
            EXPECT_TRUE(edits.empty()) << applyEdits(page, edits);
            EXPECT_TRUE(adviceFor(page, "page.htm", test.folder, sampleSite()).empty());
            continue;
        }
        ASSERT_FALSE(edits.empty());
        const std::string embedded = applyEdits(page, edits);
        // Only the tags change: what stands around them stays.
        ASSERT_EQ(embedded.substr(0, before.size()), before);
        ASSERT_EQ(embedded.substr(embedded.size() - after.size()), after);
        const std::string middle = embedded.substr(before.size(), embedded.size() - before.size() - after.size());
        std::size_t at = 0;
        // The pieces must appear in order. at moves past each piece found. A missing piece is
        // reported and does not move at, so the later pieces are still searched from the same
        // point.
        for (const auto& piece : test.expected) {
            const auto found = middle.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\nin: " << middle;
            if (found != std::string::npos)
                at = found + piece.size();
        }
        // The kept originals hide no "--" and no line end in their comments.
        for (std::size_t open = middle.find("<!--"); open != std::string::npos; open = middle.find("<!--", open + 4)) {
            const auto close = middle.find("-->", open + 4);
            ASSERT_NE(close, std::string::npos);
            const std::string inside = middle.substr(open + 4, close - open - 4);
            EXPECT_EQ(inside.find("--"), std::string::npos) << inside;
            EXPECT_EQ(inside.find('\n'), std::string::npos) << inside;
        }
        // Outside the kept originals, the old address is gone.
        std::string shown;
        // shown is middle with each "<!--tavrel-embed ...-->" cut out. Closing markers start with
        // "<!--/" and stay in.
        for (std::size_t from = 0; from < middle.size();) {
            const auto open = middle.find("<!--tavrel-embed ", from);
            if (open == std::string::npos) {
                shown += middle.substr(from);
                break;
            }
            shown += middle.substr(from, open - from);
            from = middle.find("-->", open) + 3;
        }
        // One placeholder for each picture painted, each by its page script.
        std::size_t scripts = 0;
        // Counts "<script " openings. Each must pair with exactly one placeholder, for example two
        // for the srcset of photo.jpg and photo-2x.jpg.
        for (auto s = middle.find("<script "); s != std::string::npos; s = middle.find("<script ", s + 1))
            ++scripts;
        EXPECT_EQ(placeholders.size(), scripts);
        // Checked against shown, because the kept original in its comment still holds the old
        // address, for example src="photo.jpg".
        for (const auto& piece : test.absent)
            EXPECT_EQ(shown.find(piece), std::string::npos) << piece << "\nin: " << shown;
        // Embedding again changes nothing; undoing gives every byte back.
        EXPECT_TRUE(embedEdits(embedded, test.folder, sampleSite(), classic).empty());
        EXPECT_EQ(applyEdits(embedded, undoEdits(embedded)), page);
        // No case names old.gif, so nothing is ever counted as classic.
        EXPECT_TRUE(classic.empty());
    }
}

// The page uses CRLF. The author inserts text before the first edit and between the two edits.
// Undo must restore the two tags and keep both insertions exactly where they were put.
TEST(Embed, UndoKeepsWhatTheAuthorChangedSince)
{
    const std::string page = "<html>\r\n<body>\r\n<img src=\"photo.jpg\">\r\n<a href=photo.jpg>big</a>\r\n</body>\r\n";
    std::set<std::string> classic;
    std::string embedded = applyEdits(page, embedEdits(page, "", sampleSite(), classic));
    ASSERT_NE(embedded, page);
    // The author edits the page elsewhere, before and between the edits.
    embedded.insert(embedded.find("<body>") + 6, "<h1>New title</h1>");
    embedded.insert(embedded.find("\r\n<!--tavrel-embed <a"), "<p>between</p>");
    std::string expected = page;
    expected.insert(expected.find("<body>") + 6, "<h1>New title</h1>");
    expected.insert(expected.find("\r\n<a href"), "<p>between</p>");
    EXPECT_EQ(applyEdits(embedded, undoEdits(embedded)), expected);
}

// A classic-locked img and a picture inside an inline style are both left unchanged. Each gets one
// advice line that starts with FILE:LINE. rfind(prefix, 0) == 0 tests whether the text starts with
// prefix.
TEST(Embed, AClassicLockIsLeftAndAdvised)
{
    const std::string page = "<p>\n<img src=\"old.gif\">\n<div style=\"background:url(photo.jpg)\"></div>\n";
    std::set<std::string> classic;
    const auto edits = embedEdits(page, "", sampleSite(), classic);
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(classic, std::set<std::string>{"old.gif"});
    const auto advice = adviceFor(page, "index.htm", "", sampleSite());
    ASSERT_EQ(advice.size(), 2u);
    EXPECT_EQ(
        adviceLine(advice[0]).text().rfind("index.htm:2: old.gif is locked; its page script is the classic one", 0), 0u)
        << adviceLine(advice[0]).text();
    EXPECT_EQ(adviceLine(advice[1]).text().rfind("index.htm:3: photo.jpg is locked; embed cannot change it here", 0),
              0u)
        << adviceLine(advice[1]).text();
    const auto sheet =
        adviceFor("body {\n  background: url(\"../photo.jpg\");\n}\n", "css/site.css", "css", sampleSite());
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(adviceLine(sheet[0]).text().rfind("css/site.css:2: ../photo.jpg is locked; a style sheet cannot show", 0),
              0u)
        << adviceLine(sheet[0]).text();
}

TEST(Embed, AnEmbeddedPictureUnlockedOrLockedClassicSinceIsAdvised)
{
    const std::string page = "<p>\n<p>\n<img src=\"photo.jpg\">\n";
    std::set<std::string> classic;
    const std::string embedded = applyEdits(page, embedEdits(page, "", sampleSite(), classic));
    EXPECT_TRUE(staleEmbeddings(embedded, "index.htm", "", sampleSite()).empty());

    LockedPictures site = sampleSite();
    // The key "photo.jpg" is already lower case, so this changes the very entry sampleSite added.
    site["photo.jpg"].responsive = false;
    auto advice = staleEmbeddings(embedded, "index.htm", "", site);
    ASSERT_EQ(advice.size(), 1u);
    EXPECT_EQ(adviceLine(advice[0]).text().rfind(
                  "index.htm:3: photo.jpg is locked; its page script is the classic one now", 0),
              0u)
        << adviceLine(advice[0]).text();
    site.erase("photo.jpg");
    advice = staleEmbeddings(embedded, "index.htm", "", site);
    ASSERT_EQ(advice.size(), 1u);
    EXPECT_EQ(
        adviceLine(advice[0]).text().rfind("index.htm:3: photo.jpg: it is embedded here, but no longer locked", 0), 0u)
        << adviceLine(advice[0]).text();
}

TEST(Embed, TheDiffShowsEachChangeWithItsLines)
{
    std::string page;
    for (int i = 1; i <= 20; ++i)
        page += "line " + std::to_string(i) + "\n";
    page.insert(page.find("line 5\n") + 6, " <img src=photo.jpg>");
    page.insert(page.find("line 16\n") + 7, " <a href=\"photo.jpg\">");
    std::set<std::string> classic;
    const auto edits = embedEdits(page, "", sampleSite(), classic);
    ASSERT_EQ(edits.size(), 2u);
    const std::string diff = unifiedDiff(page, edits, "index.htm");
    const std::string embedded = applyEdits(page, edits);
    EXPECT_EQ(diff.rfind("--- a/index.htm\n+++ b/index.htm\n@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n-line 5 <img "
                         "src=photo.jpg>\n+line 5 <!--tavrel-embed",
                         0),
              0u)
        << diff;
    // An embedded link keeps its old tag in the comment, adds the new link and closes the marker.
    // It gets no script or placeholder.
    EXPECT_NE(diff.find("@@ -13,7 +13,7 @@\n line 13\n line 14\n line 15\n-line 16 <a href=\"photo.jpg\">\n+line 16 "
                        "<!--tavrel-embed <a href=\"photo.jpg\">--><a href=\"photo.jpg.htm\"><!--/tavrel-embed-->\n "
                        "line 17\n"),
              std::string::npos)
        << diff;
}

TEST(ResponsiveScript, UnlockReadsItsKeysAndTilesAsForAClassicScript)
{
    const std::string key1 = "31415926535";
    const std::string key2(64, '7');
    MosaicPlan plan;
    plan.rows = 2;
    plan.cols = 2;
    // row[0] is the bottom band, 290 high, with tiles of 390 and 410. Both bands sum to 800 wide
    // (390 + 410, 405 + 395), and 290 + 310 gives 600 high.
    plan.row[0] = MosaicRow{290, {390, 410, 0, 0}, {}};  // the bottom band
    plan.row[1] = MosaicRow{310, {405, 395, 0, 0}, {}};
    const TileGeometry geometry = planGeometry(plan);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 600);
    // planGeometry lists bands from the top down, the reverse of plan.row, so tileWidths.front()
    // is the top band's 405 and 395.
    EXPECT_EQ(geometry.bandHeights, (std::vector<int>{310, 290}));  // from the top down
    EXPECT_EQ(geometry.tileWidths.front(), (std::vector<int>{405, 395}));

    for (const char* extension : {".jpg", ".png", ".webp"}) {
        SCOPED_TRACE(extension);
        const std::string responsive = responsiveScriptText(key1, key2, geometry, extension);
        const auto keys = readPageScriptKeys(responsive);
        // readPageScriptKeys returns either the keys or a Message; on failure, the message text is
        // printed.
        ASSERT_TRUE(std::holds_alternative<PageScriptKeys>(keys)) << std::get<Message>(keys).text();
        const auto& read = std::get<PageScriptKeys>(keys);
        EXPECT_EQ(read.scrambleKey, key1);
        EXPECT_EQ(read.scrambledTileKey, key2);
        EXPECT_EQ(read.rows, 2);
        EXPECT_EQ(read.cols, 2);
        EXPECT_EQ(read.tileExtension, extension);
        // The keys stand once each; the tile key is never written.
        EXPECT_EQ(responsive.find("KEY1='", responsive.find("KEY1='") + 1), std::string::npos);
        EXPECT_EQ(responsive.find("KEY2='", responsive.find("KEY2='") + 1), std::string::npos);
        // The stem of each tile file name, before its first '.', must not appear in the script.
        for (const auto& tile : tileFilesOf(read))
            EXPECT_EQ(responsive.find(tile.substr(0, tile.find('.'))), std::string::npos);
        EXPECT_EQ(responsive.find("document.write"), std::string::npos);
        // The only newline is the last character, so the script is a single line.
        EXPECT_EQ(responsive.find('\n'), responsive.size() - 1);
        const auto size = responsiveScriptSize(responsive);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 800);
        EXPECT_EQ(size->height, 600);
    }
    // A classic pageScriptText carries no size, so responsiveScriptSize finds none.
    EXPECT_FALSE(responsiveScriptSize(pageScriptText(key1, key2, 1, 1, ".jpg")));
    // Only a cut opaque picture is painted twice (exact, and 1 px larger
    // beneath); a picture that may be transparent, or a single tile, once.
    EXPECT_NE(responsiveScriptText(key1, key2, geometry, ".jpg", true).find(";var O=1;"), std::string::npos);
    EXPECT_NE(responsiveScriptText(key1, key2, geometry, ".png", false).find(";var O=0;"), std::string::npos);
    EXPECT_NE(responsiveScriptText(key1, key2, wholeGeometry(80, 60), ".jpg", true).find(";var O=0;"),
              std::string::npos);
}

}  // namespace
}  // namespace tavrel
