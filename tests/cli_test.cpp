#include "engine/fileset.h"
#include "options/protectionoptions.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <regex>

namespace tavrel {
namespace {

using test::readBytes;
using test::shellQuote;

struct Cli {
    Cli()
    {
        fs::create_directories(site);
        fs::create_directories(program);
    }
    test::CommandResult run(const std::string& arguments) const
    {
        return test::runShell(shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string()) + " "
                              + arguments);
    }
    std::string siteArg() const { return shellQuote(site.string()); }

    test::ScratchFolder root;
    fs::path site = root / "site";
    fs::path program = root / "program";
};

TEST(Cli, StatusLockUnlockRoundTrip)
{
    Cli cli;
    test::writeGif(test::testPicture(30, 20), cli.site / "b.gif");
    test::writeJpeg(test::testPicture(30, 20), cli.site / "A.JPG");
    const std::string gif = readBytes(cli.site / "b.gif");
    const std::string jpeg = readBytes(cli.site / "A.JPG");

    auto result = cli.run("status " + cli.siteArg());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "unlocked A.JPG\nunlocked b.gif\n");

    result = cli.run("lock " + cli.siteArg() + " b.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(cli.run("status " + cli.siteArg()).output, "unlocked A.JPG\nlocked b.gif\n");

    result = cli.run("lock " + cli.siteArg() + " --all");  // relocks b.gif, locks A.JPG
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(cli.run("status " + cli.siteArg()).output, "locked A.JPG\nlocked b.gif\n");
    EXPECT_TRUE(fs::exists(cli.program / "options.dat"));

    result = cli.run("unlock " + cli.siteArg() + " --all");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(cli.site / "b.gif"), gif);
    EXPECT_EQ(readBytes(cli.site / "A.JPG"), jpeg);
}

TEST(Cli, UnknownPictureAndMissingBackupExitWithOne)
{
    Cli cli;
    test::writeGif(test::testPicture(10, 10), cli.site / "a.gif");
    auto result = cli.run("lock " + cli.siteArg() + " nothere.gif a.gif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Tavrel: nothere.gif is no picture of "), std::string::npos) << result.errors;
    EXPECT_TRUE(fs::exists(cli.site / "a.gif.htm")) << "the other picture is still locked";

    fs::remove_all(cli.program / "backup");
    result = cli.run("unlock " + cli.siteArg() + " a.gif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Tavrel: Can't backup file because backup directory has been damaged\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("1 picture was not unlocked: a.gif"), std::string::npos) << result.errors;
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    Cli cli;
    for (const std::string& arguments :
         std::vector<std::string>{"", "frobnicate", "lock", "lock " + cli.siteArg(), "status", "options --key-length 7",
                                  "options --mosaic sometimes", "options --quality", "audit",
                                  "lock " + cli.siteArg() + " --all a.gif", "status " + cli.siteArg() + " --all",
                                  "status " + cli.siteArg() + " " + cli.siteArg(), "--frobnicate status"}) {
        const auto result = cli.run(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_NE(result.errors.find("Usage: tavrel-cli"), std::string::npos) << arguments;
    }
    for (const char* help : {"--help", "-h", "lock -h", "status --help"}) {
        const auto result = cli.run(help);
        EXPECT_EQ(result.status, 0) << help;
        EXPECT_EQ(result.output.rfind("Usage: tavrel-cli", 0), 0u) << help;
    }
    const auto version = cli.run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.output, std::regex("tavrel-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.output;
}

TEST(Cli, OptionsAreChangedByTheWindowsRules)
{
    Cli cli;
    auto result = cli.run("options --quality '85 good' --key-length 50 --mosaic reinforced");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "JpegQuality 85\nMosaicReinforced -1\nMosaicEnabled -1\nTileWidth 100\n"
                             "TileHeight 100\nKeyLength 50\nPrivateMetadataRemoved 0\nResponsivePage 0\n");
    result = cli.run("options --quality 10 --mosaic off --private-metadata remove");
    EXPECT_EQ(result.output, "JpegQuality 85\nMosaicReinforced -1\nMosaicEnabled 0\nTileWidth 100\n"
                             "TileHeight 100\nKeyLength 50\nPrivateMetadataRemoved -1\nResponsivePage 0\n");
    auto saved = loadOptions(optionsFilePath(cli.program), realFileSystem());
    EXPECT_EQ(saved.MosaicEnabled, 0);
    EXPECT_EQ(saved.TileWidth, 100);
    EXPECT_EQ(saved.KeyLength, 50);
    EXPECT_EQ(saved.PrivateMetadataRemoved, -1);
    EXPECT_EQ(static_cast<unsigned char>(test::readBytes(optionsFilePath(cli.program))[12]), 0xFF);
    result = cli.run("options --private-metadata keep");
    EXPECT_EQ(loadOptions(optionsFilePath(cli.program), realFileSystem()).PrivateMetadataRemoved, 0);
    EXPECT_EQ(cli.run("options --private-metadata sometimes").status, 2);

    // The page script's kind lives in bytes 14-15; only -1 there is responsive.
    result = cli.run("options --page responsive");
    EXPECT_NE(result.output.find("ResponsivePage -1\n"), std::string::npos) << result.output;
    std::string bytes = test::readBytes(optionsFilePath(cli.program));
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0xFF);
    cli.run("options --page classic");
    bytes = test::readBytes(optionsFilePath(cli.program));
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(cli.run("options --page fluid").status, 2);
}

TEST(Cli, ACopiedExecutableUsesItsOwnFolder)
{
    test::ScratchFolder root;
    const fs::path program = root / "elsewhere";
    fs::create_directories(program);
    fs::copy_file(TAVREL_CLI, program / "tavrel-cli");
    fs::create_directories(root / "site");
    test::writeGif(test::testPicture(10, 10), root / "site" / "a.gif");
    const auto result = test::runShell(shellQuote((program / "tavrel-cli").string()) + " lock "
                                       + shellQuote((root / "site").string()) + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(fs::exists(program / "options.dat"));
    const std::string id = siteId(root / "site");
    EXPECT_EQ(test::filesBelow(program / "backup"), (std::vector<std::string>{id + "/Tavrel.sums", id + "/a.gif"}));
}

TEST(Cli, AnInstalledProgramFolderIsNeverWrittenTo)
{
    // Even when it may write there (as root may), an installed program keeps
    // its options and backups in the user's data folder.
    test::ScratchFolder root;
    const fs::path program = root / "lib" / "tavrel";
    fs::create_directories(program);
    fs::copy_file(TAVREL_CLI, program / "tavrel-cli");
    test::writeBytes(program / "installed", "installed\n");
    fs::create_directories(root / "site");
    test::writeGif(test::testPicture(10, 10), root / "site" / "a.gif");
    const auto result = test::runShell("XDG_DATA_HOME=" + shellQuote((root / "data").string()) + " "
                                       + shellQuote((program / "tavrel-cli").string()) + " lock "
                                       + shellQuote((root / "site").string()) + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(test::filesBelow(program), (std::vector<std::string>{"installed", "tavrel-cli"}));
    EXPECT_TRUE(fs::exists(root / "data" / "Tavrel" / "options.dat"));
    const std::string id = siteId(root / "site");
    EXPECT_EQ(test::filesBelow(root / "data" / "Tavrel" / "backup"),
              (std::vector<std::string>{id + "/Tavrel.sums", id + "/a.gif"}));
}

}  // namespace
}  // namespace tavrel
