// The folders of a site as the file layer lists them and as the walk over a
// site enters them: hidden names, links and tile folders.

#include "platform/failure.h"
#include "platform/filesystem.h"
#include "site/sitefolders.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel {
namespace {

// folder/
//   b/ A/ .hidden/ tavrelFILES/ Tavrelfiles/    folders
//   A/c/                                        a folder below a folder
//   link -> b, outside -> ../elsewhere           links to folders
//   file.jpg, filelink -> file.jpg              a file and a link to one
struct Tree {
    Tree()
    {
        for (const char* name : {"b", "A/c", ".hidden/d", "tavrelFILES/e", "Tavrelfiles"})
            fs::create_directories(site / name);
        fs::create_directories(scratch / "elsewhere" / "far");
        fs::create_directory_symlink("b", site / "link");
        fs::create_directory_symlink("../elsewhere", site / "outside");
        test::writeBytes(site / "file.jpg", "x");
        fs::create_symlink("file.jpg", site / "filelink");
    }
    test::ScratchFolder scratch;
    fs::path site = scratch / "site";
};

TEST(SiteFolders, TheFileLayerListsFoldersWithHiddenOnesButNoLinks)
{
    Tree tree;
    auto names = realFileSystem().listFolders(tree.site);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A", "Tavrelfiles", "b", "tavrelFILES"}));
    EXPECT_TRUE(realFileSystem().listFolders(tree.site / "b").empty());
}

TEST(SiteFolders, TheFileLayerTellsWhichFolderCannotBeRead)
{
    Tree tree;
    for (const fs::path& dir : {tree.site / "missing", tree.site / "file.jpg"}) {
        SCOPED_TRACE(dir.string());
        try {
            realFileSystem().listFolders(dir);
            ADD_FAILURE() << "listed";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind("cannot read " + displayPath(dir) + ": ", 0), 0u)
                << failure.what();
        }
    }
}

TEST(SiteFolders, TheWalkPassesOverHiddenFoldersLinksAndTileFolders)
{
    Tree tree;
    const SiteFolders site = siteFolders(tree.site, realFileSystem());
    std::vector<std::string> folders;
    for (const auto& folder : site.folders)
        folders.push_back(folder.generic_string());
    EXPECT_EQ(folders, (std::vector<std::string>{"", "A", "A/c", "b"}));
    EXPECT_TRUE(site.unreadable.empty());
    EXPECT_THROW(siteFolders(tree.site / "missing", realFileSystem()), Failure);
}

}  // namespace
}  // namespace tavrel
