// The pictures tavrel-cli lock and unlock work on: by name, in the folder
// given or below it, or all of them.

#include "site/selection.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Three nodes as a folder's navigator holds them, in the order the results keep. b.gif is listed
// under its page file b.gif.htm while its text stays b.gif, and it is the only node with true as
// its last field, which is the one node unlock counts in the second test.
const std::vector<NavigatorNode> folderNodes = {
    {"a.jpg", "a.jpg", false},
    {"b.gif.htm", "b.gif", true},
    {"c.png", "c.png", false},
};

std::vector<std::string> textsOf(const std::vector<NavigatorNode>& nodes)
{
    std::vector<std::string> texts;
    for (const auto& node : nodes)
        texts.push_back(node.text);
    return texts;
}

TEST(Selection, PicturesByTheirSitePathOrAll)
{
    // The cases drive choosePictures: relative is the run's folder below the site, names are what
    // the user gave, and named says, one flag per name, whether that name matched a node. With
    // relative "gallery/2019", "gallery/2019/c.png" picks c.png while a bare "a.jpg" or
    // "gallery/c.png" picks nothing.
    struct Case {
        const char* what;
        std::filesystem::path relative;
        std::vector<std::string> names;
        bool all;
        std::vector<std::string> chosen;
        std::vector<bool> named;
    };
    const Case cases[] = {
        {"one name", "", {"a.jpg"}, false, {"a.jpg"}, {true}},
        {"a locked picture by its own name", "", {"b.gif"}, false, {"b.gif"}, {true}},
        {"not by its page's name", "", {"b.gif.htm"}, false, {}, {false}},
        {"names match exactly, case included", "", {"A.jpg"}, false, {}, {false}},
        {"below the folder given, by the path from it",
         "gallery/2019",
         {"a.jpg", "gallery/2019/a.jpg", "gallery/2019/c.png", "gallery/c.png"},
         false,
         {"a.jpg", "c.png"},
         {false, true, true, false}},
        {"all", "gallery", {}, true, {"a.jpg", "b.gif", "c.png"}, {}},
        {"all, names found as well", "", {"c.png", "d.jpg"}, true, {"a.jpg", "b.gif", "c.png"}, {true, false}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // named starts all false, one flag per name, and choosePictures sets the flags of the
        // names it finds, even with all set.
        std::vector<bool> named(test.names.size(), false);
        const auto chosen = choosePictures(folderNodes, test.relative, test.names, test.all, named);
        EXPECT_EQ(textsOf(chosen), test.chosen);
        EXPECT_EQ(named, test.named);
    }
}

TEST(Selection, UnlockWorksOnLockedPicturesOnly)
{
    EXPECT_EQ(picturesWorkedOn(Command::Lock, folderNodes), 3u);
    EXPECT_EQ(picturesWorkedOn(Command::Unlock, folderNodes), 1u);
    EXPECT_EQ(picturesWorkedOn(Command::Unlock, {}), 0u);
}

}  // namespace
}  // namespace tavrel
