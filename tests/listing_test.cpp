/*
 * Checks how siteNodes turns a folder into its list of picture nodes, and how requestFor builds
 * each node's lock request. A folder that mixes letter cases, pages, bare extensions, other kinds
 * of file and subfolders yields only the picture files and their .htm pages. They are sorted
 * without regard to case, and each page is shown under its picture's name and marked locked. A
 * folder that does not exist raises a Failure.
 */
#include "engine/sitelisting.h"
#include "platform/failure.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(SiteListing, NodesOfAFolderWithMixedCases)
{
    test::ScratchFolder site;
    for (const char* name : {"b.GIF", "A.jpg", "a.jpg.htm", "C.JPG.HTM", "d.png", "e.jpg.htm.bak", "photo.gif.Htm",
                             ".gif", "Zeta.Jpg", "notes.txt", "f.jpeg", "g.webp.htm", "h.avif", ".png.htm"})
        test::writeBytes(site / name, "x");
    fs::create_directories(site / "folder.jpg");
    fs::create_directories(site / "Tavrelfiles");

    struct Expected {
        const char* key;
        const char* text;
        bool locked;
        bool isJpeg;
    };
    // The folder's notes.txt, the backup e.jpg.htm.bak, the bare-extension names .gif and .png.htm
    // and both subfolders are left out. A.jpg sorts before a.jpg.htm. Names ending in .jpg or
    // .jpeg count as JPEG in any letter case, while gif, png, webp and avif names do not.
    const Expected expected[] = {
        {"A.jpg", "A.jpg", false, true},
        {"a.jpg.htm", "a.jpg", true, true},
        {"b.GIF", "b.GIF", false, false},
        {"C.JPG.HTM", "C.JPG", true, true},  // a page in any case is a page, never a picture
        {"d.png", "d.png", false, false},
        {"f.jpeg", "f.jpeg", false, true},
        {"g.webp.htm", "g.webp", true, false},
        {"h.avif", "h.avif", false, false},
        {"photo.gif.Htm", "photo.gif", true, false},
        {"Zeta.Jpg", "Zeta.Jpg", false, true},
    };
    const auto nodes = siteNodes(site.path(), realFileSystem());
    ASSERT_EQ(nodes.size(), std::size(expected));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(nodes[i].key, expected[i].key);
        EXPECT_EQ(nodes[i].text, expected[i].text);
        EXPECT_EQ(nodes[i].locked, expected[i].locked);
        const auto request = requestFor(nodes[i]);
        EXPECT_EQ(request.name, expected[i].text);
        EXPECT_EQ(request.locked, expected[i].locked);
        EXPECT_EQ(request.isJpeg, expected[i].isJpeg);
    }
}

TEST(SiteListing, MissingFolderIsAnError)
{
    EXPECT_THROW(siteNodes("/nonexistent-site-folder", realFileSystem()), Failure);
}

}  // namespace
}  // namespace tavrel
