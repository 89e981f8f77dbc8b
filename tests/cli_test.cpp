/*
 * Drives the built tavrel-cli program end to end and checks its exit codes, standard output and
 * standard error, together with the files it leaves in the site, program and data folders. Most
 * tests make a fresh Cli, write small GIF or JPEG pictures into its site folder and pass a command
 * line to cli.run, whose arguments go through a shell, as the quoting and the output redirection
 * show. The later tests copy the binary into scratch folders, or run make clean, to check where
 * options.dat and the backups are kept. 'status' lists each picture as locked or unlocked.
 */
#include "engine/fileset.h"
#include "options/protectionoptions.h"
#include "support/clisite.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <regex>

namespace tavrel {
namespace {

using test::readBytes;
using test::shellQuote;

using Cli = test::CliSite;

TEST(Cli, StatusLockUnlockRoundTrip)
{
    Cli cli;
    test::writeGif(test::testPicture(30, 20), cli.site / "b.gif");
    test::writeJpeg(test::testPicture(30, 20), cli.site / "A.JPG");
    const std::string gif = readBytes(cli.site / "b.gif");
    const std::string jpeg = readBytes(cli.site / "A.JPG");

    // A fresh site with nothing locked lists A.JPG before b.gif, matching byte order, where 'A'
    // (65) comes before 'b' (98).
    auto result = cli.run("status " + cli.siteArg());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "unlocked A.JPG\nunlocked b.gif\n");

    result = cli.run("lock " + cli.siteArg() + " b.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(cli.run("status " + cli.siteArg()).output, "unlocked A.JPG\nlocked b.gif\n");

    result = cli.run("lock " + cli.siteArg() + " --all");  // relocks b.gif, locks A.JPG
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(cli.run("status " + cli.siteArg()).output, "locked A.JPG\nlocked b.gif\n");
    // Locking writes options.dat into the program folder even though no options command was run.
    EXPECT_TRUE(fs::exists(cli.program / "options.dat"));

    result = cli.run("unlock " + cli.siteArg() + " --all");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Unlocking must give back each picture byte for byte, so the copies read before locking are
    // compared.
    EXPECT_EQ(readBytes(cli.site / "b.gif"), gif);
    EXPECT_EQ(readBytes(cli.site / "A.JPG"), jpeg);
}

TEST(Cli, UnknownPictureAndMissingBackupExitWithOne)
{
    Cli cli;
    test::writeGif(test::testPicture(10, 10), cli.site / "a.gif");
    // One name that is not a picture makes the whole run exit with 1, yet the valid name after it
    // is still handled.
    auto result = cli.run("lock " + cli.siteArg() + " nothere.gif a.gif");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Tavrel: nothere.gif is no picture of "), std::string::npos) << result.errors;
    EXPECT_TRUE(fs::exists(cli.site / "a.gif.htm")) << "the other picture is still locked";

    // With the backup folder gone, unlock cannot restore a.gif, so it exits with 1 and names the
    // picture it left locked.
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
    // Each line is a usage error: no verb, an unknown verb, a verb without its site or pictures, a
    // key length of 7 (not one of 10, 50, 100 or 1000), an unknown mosaic mode, --quality with no
    // value, --all together with a name, --all on status, two sites, and an unknown global flag.
    for (const std::string& arguments :
         std::vector<std::string>{"", "frobnicate", "lock", "lock " + cli.siteArg(), "status", "options --key-length 7",
                                  "options --mosaic sometimes", "options --quality", "audit",
                                  "lock " + cli.siteArg() + " --all a.gif", "status " + cli.siteArg() + " --all",
                                  "status " + cli.siteArg() + " " + cli.siteArg(), "--frobnicate status"}) {
        const auto result = cli.run(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        // One line that says what is wrong, and where the help is.
        EXPECT_TRUE(
            std::regex_match(result.errors, std::regex("tavrel-cli: [^\n]+\nRun 'tavrel-cli --help' for more[.]\n")))
            << arguments << ": " << result.errors;
        // A usage error prints nothing on standard output, so a script reading it gets no partial
        // result.
        EXPECT_EQ(result.output, "") << arguments;
    }
    for (const char* help : {"--help", "-h", "lock -h", "status --help"}) {
        const auto result = cli.run(help);
        EXPECT_EQ(result.status, 0) << help;
        // rfind with a start position of 0 only matches at the start, so this checks that the help
        // output begins with the usage line.
        EXPECT_EQ(result.output.rfind("Usage: tavrel-cli", 0), 0u) << help;
    }
    const auto version = cli.run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.output, std::regex("tavrel-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.output;
}

// Only near misses get a suggestion: 'stauts', 'lokc' and 'unlcok' are letter swaps, 'Verify'
// differs only in case and 'option' lacks one letter, while 'frobnicate' and 'x' are too far from
// every verb to get one.
TEST(Cli, AMistypedVerbIsAnUnknownVerbAndTheNearestOneIsSuggested)
{
    Cli cli;
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {"stauts " + cli.siteArg(), "unknown verb 'stauts' (did you mean 'status'?)"},
        {"lokc " + cli.siteArg() + " --all", "unknown verb 'lokc' (did you mean 'lock'?)"},
        {"--quiet unlcok " + cli.siteArg() + " --all", "unknown verb 'unlcok' (did you mean 'unlock'?)"},
        {"Verify " + cli.siteArg(), "unknown verb 'Verify' (did you mean 'verify'?)"},
        {"option", "unknown verb 'option' (did you mean 'options'?)"},
        {"frobnicate", "unknown verb 'frobnicate'"},
        {"x", "unknown verb 'x'"},
        {cli.siteArg() + " status", "unknown verb '" + cli.site.string() + "'"},
    };
    for (const auto& test : cases) {
        const auto result = cli.run(test.arguments);
        EXPECT_EQ(result.status, 2) << test.arguments;
        EXPECT_EQ(result.errors, "tavrel-cli: " + test.error + "\nRun 'tavrel-cli --help' for more.\n")
            << test.arguments;
    }
}

// Each case writes an options record, checks how 'options' prints it, then checks that lock prints
// the empty-key note only when KeyLength is below 1.
TEST(Cli, TheOptionsArePrintedInWordsAndAnEmptyScrambleKeyIsNotedOncePerLock)
{
    const struct {
        const char* what;
        ProtectionOptions record;
        std::string printed;
    } cases[] = {
        {"no options.dat: the defaults",
         {},
         "Scramble key: empty, so the protected pages carry the tile key in plain (KeyLength 0)\n"
         "Mosaic: off, every picture is stored whole in one tile (MosaicEnabled 0, MosaicReinforced 0, "
         "TileWidth 0, TileHeight 0)\n"
         "Quality of JPEG and WebP tiles cut by the mosaic: 75, the encoder's default, as none is set "
         "(JpegQuality 0)\n"
         "Private metadata: kept in pictures stored whole (PrivateMetadataRemoved 0)\n"
         "Page script: classic (ResponsivePage 0)\n"},
        {"normal mosaic, a key length and a quality out of the window's range",
         [] {
             // Values outside what the window allows: quality 300 is printed as the highest, 100,
             // and optionTrue prints as -1.
             ProtectionOptions o;
             o.JpegQuality = 300;
             o.MosaicEnabled = optionTrue;
             o.TileWidth = o.TileHeight = 199;
             o.KeyLength = 1;
             o.ResponsivePage = optionTrue;
             return o;
         }(),
         "Scramble key: 1 digit (KeyLength 1)\n"
         "Mosaic: normal, JPEG, PNG and WebP pictures wider than 199 or higher than 199 pixels are cut into tiles "
         "(MosaicEnabled -1, MosaicReinforced 0, TileWidth 199, TileHeight 199)\n"
         "Quality of JPEG and WebP tiles cut by the mosaic: 100, the highest there is (JpegQuality 300)\n"
         "Private metadata: kept in pictures stored whole (PrivateMetadataRemoved 0)\n"
         "Page script: responsive, pictures scale with the page they stand in (ResponsivePage -1)\n"},
    };
    for (const auto& test : cases) {
        // A fresh Cli for each case, so options.dat from one case cannot leak into the next.
        Cli cli;
        // The default record is not saved, so the first case runs with no options.dat at all.
        if (test.record != ProtectionOptions{})
            saveOptions(test.record, optionsFilePath(cli.program), realFileSystem());
        auto result = cli.run("options");
        EXPECT_EQ(result.status, 0) << test.what << ": " << result.errors;
        EXPECT_EQ(result.output, test.printed) << test.what;

        test::writeGif(test::testPicture(10, 10), cli.site / "a.gif");
        test::writeGif(test::testPicture(10, 10), cli.site / "b.gif");
        result = cli.run("lock " + cli.siteArg() + " --all");
        EXPECT_EQ(result.status, 0) << test.what << ": " << result.errors;
        const std::string note = "Tavrel: note: the scramble key is empty, as no key length is set, so the protected "
                                 "pages carry the tile key in plain; 'tavrel-cli options --key-length 10' sets one\n";
        // The defaults (KeyLength 0) draw the note once for the whole --all run, not once per
        // picture; KeyLength 1 draws none.
        EXPECT_EQ(result.errors, test.record.KeyLength < 1 ? note : "") << test.what;
        // --quiet silences the note, so standard error stays empty.
        EXPECT_EQ(cli.run("--quiet lock " + cli.siteArg() + " --all").errors, "") << test.what;
        EXPECT_EQ(cli.run("unlock " + cli.siteArg() + " --all").errors, "") << test.what << ": unlocking draws no key";
    }
}

TEST(Cli, OptionsAreChangedByTheWindowsRules)
{
    Cli cli;
    // The quality value '85 good' is quoted as one argument and read as 85. Reinforced mosaic
    // brings tiles of 100 by 100 and sets MosaicReinforced to -1 as well as MosaicEnabled.
    auto result = cli.run("options --quality '85 good' --key-length 50 --mosaic reinforced");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "Scramble key: 50 digits (KeyLength 50)\n"
                             "Mosaic: reinforced, JPEG, PNG and WebP pictures wider than 100 or higher than 100 "
                             "pixels are cut into tiles (MosaicEnabled -1, MosaicReinforced -1, TileWidth 100, "
                             "TileHeight 100)\n"
                             "Quality of JPEG and WebP tiles cut by the mosaic: 85 (JpegQuality 85)\n"
                             "Private metadata: kept in pictures stored whole (PrivateMetadataRemoved 0)\n"
                             "Page script: classic (ResponsivePage 0)\n");
    // Options not named keep their saved values: the key length and quality from the run before
    // stay, and turning the mosaic off leaves MosaicReinforced and the tile sizes as they were.
    result = cli.run("options --mosaic off --private-metadata remove");
    EXPECT_EQ(result.output, "Scramble key: 50 digits (KeyLength 50)\n"
                             "Mosaic: off, every picture is stored whole in one tile (MosaicEnabled 0, "
                             "MosaicReinforced -1, TileWidth 100, TileHeight 100)\n"
                             "Quality of JPEG and WebP tiles cut by the mosaic: 85 (JpegQuality 85)\n"
                             "Private metadata: removed from pictures stored whole (PrivateMetadataRemoved -1)\n"
                             "Page script: classic (ResponsivePage 0)\n");
    auto saved = loadOptions(optionsFilePath(cli.program), realFileSystem());
    EXPECT_EQ(saved.MosaicEnabled, 0);
    EXPECT_EQ(saved.TileWidth, 100);
    EXPECT_EQ(saved.KeyLength, 50);
    EXPECT_EQ(saved.PrivateMetadataRemoved, -1);
    // The saved file itself is checked, so the byte at offset 12 must read 0xFF once
    // PrivateMetadataRemoved is -1.
    EXPECT_EQ(static_cast<unsigned char>(test::readBytes(optionsFilePath(cli.program))[12]), 0xFF);
    result = cli.run("options --private-metadata keep");
    EXPECT_EQ(loadOptions(optionsFilePath(cli.program), realFileSystem()).PrivateMetadataRemoved, 0);
    // An unknown word for --private-metadata is a usage error (2), like the other bad values.
    EXPECT_EQ(cli.run("options --private-metadata sometimes").status, 2);

    // The page script's kind lives in bytes 14-15; only -1 there is responsive.
    result = cli.run("options --page responsive");
    EXPECT_NE(result.output.find("(ResponsivePage -1)\n"), std::string::npos) << result.output;
    std::string bytes = test::readBytes(optionsFilePath(cli.program));
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0xFF);
    cli.run("options --page classic");
    bytes = test::readBytes(optionsFilePath(cli.program));
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 0);
    // Only 'responsive' and 'classic' are accepted for --page.
    EXPECT_EQ(cli.run("options --page fluid").status, 2);
}

// A value the options window would ignore silently is a usage error that
// names what is accepted, and nothing is saved.
TEST(Cli, BadOptionValuesAreUsageErrorsThatNameTheAcceptedValues)
{
    Cli cli;
    // A saved quality of 85 is the baseline; every rejected case below must leave these bytes of
    // options.dat as they are.
    ASSERT_EQ(cli.run("options --quality 85").status, 0);
    const std::string saved = readBytes(optionsFilePath(cli.program));
    struct Case {
        const char* arguments;
        const char* accepted;
    } const cases[] = {
        {"--quality 101", "above 10 and at most 100"},   {"--quality 0", "above 10 and at most 100"},
        {"--quality abc", "above 10 and at most 100"},   {"--quality -5", "above 10 and at most 100"},
        {"--quality 10", "above 10 and at most 100"},    {"--quality ''", "above 10 and at most 100"},
        {"--quality 100.6", "above 10 and at most 100"}, {"--quality 50 --key-length 64", "10, 50, 100 or 1000"},
        {"--mosaic on", "off, normal or reinforced"},    {"--private-metadata strip", "keep or remove"},
    };
    for (const auto& test : cases) {
        const auto result = cli.run(std::string("options ") + test.arguments);
        EXPECT_EQ(result.status, 2) << test.arguments;
        EXPECT_NE(result.errors.find(test.accepted), std::string::npos) << test.arguments << ": " << result.errors;
        EXPECT_EQ(readBytes(optionsFilePath(cli.program)), saved) << test.arguments;
    }
    const auto accepted = cli.run("options --quality 100");
    EXPECT_EQ(accepted.status, 0) << accepted.errors;
    EXPECT_NE(accepted.output.find("(JpegQuality 100)\n"), std::string::npos) << accepted.output;
}

// Output that does not reach standard output is a failure, told on standard
// error, for every verb that prints.
TEST(Cli, AFullStandardOutputIsAFailure)
{
    Cli cli;
    test::writeGif(test::testPicture(10, 10), cli.site / "a.gif");
    for (const std::string& arguments :
         std::vector<std::string>{"status " + cli.siteArg(), "status --json " + cli.siteArg(),
                                  "verify --json " + cli.siteArg(), "options", "--version", "--help"}) {
        // Writing to /dev/full fails with ENOSPC, so every verb that prints must notice the failed
        // write and exit with 1 rather than 0.
        const auto result = cli.run(arguments + " > /dev/full");
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.errors.find("Tavrel: cannot write to standard output: No space left on device"),
                  std::string::npos)
            << arguments << ": " << result.errors;
    }
}

TEST(Cli, ACopiedExecutableUsesItsOwnFolder)
{
    // Only the copied binary lives in this folder, so options.dat and the backups appearing next
    // to it show that the program folder follows the executable's own location.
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
    // Backups of a site sit in a folder named by siteId, holding Tavrel.sums and a copy of each
    // locked picture.
    EXPECT_EQ(test::filesBelow(program / "backup"), (std::vector<std::string>{id + "/Tavrel.sums", id + "/a.gif"}));
}

// A build folder is deleted by a clean build: a program run from it keeps
// its options and backups in the user's data folder, unless the build
// folder holds them already (an earlier version kept them there), and then
// they are found where they are.
TEST(Cli, ABuildFolderKeepsNoBackupsOfItsOwnYetFindsThoseItHolds)
{
    test::ScratchFolder root;
    const fs::path build = root / "build";
    fs::create_directories(build);
    fs::copy_file(TAVREL_CLI, build / "tavrel-cli");
    // CMakeCache.txt beside the binary marks its folder as a build folder.
    test::writeBytes(build / "CMakeCache.txt", "# a build folder\n");
    fs::create_directories(root / "site");
    test::writeGif(test::testPicture(10, 10), root / "site" / "a.gif");
    // XDG_DATA_HOME points the user's data folder into the scratch tree; backups then go under
    // data/Tavrel/backup.
    const std::string data = "XDG_DATA_HOME=" + shellQuote((root / "data").string()) + " ";
    const std::string cli = shellQuote((build / "tavrel-cli").string());
    const std::string site = shellQuote((root / "site").string());
    const std::string id = siteId(root / "site");

    auto result = test::runShell(data + cli + " lock " + site + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The build folder holds only what was put there: no options.dat and no backup.
    EXPECT_EQ(test::filesBelow(build), (std::vector<std::string>{"CMakeCache.txt", "tavrel-cli"}));
    EXPECT_EQ(test::filesBelow(root / "data" / "Tavrel" / "backup"),
              (std::vector<std::string>{id + "/Tavrel.sums", id + "/a.gif"}));
    result = test::runShell(data + cli + " unlock " + site + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;

    // Locked by a program that kept its backups in the build folder.
    fs::remove_all(root / "data");
    // --program-folder makes this lock keep its backups in the build folder, as an earlier version
    // did, with the data folder gone.
    result = test::runShell(cli + " --program-folder " + shellQuote(build.string()) + " lock " + site + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    // Unlock runs without --program-folder yet still finds the backups in the build folder and
    // restores a.gif.
    result = test::runShell(data + cli + " unlock " + site + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(root / "site" / "a.gif.htm"));
    // The data folder never gets a backup folder, since the build folder already held the backups.
    EXPECT_FALSE(fs::exists(root / "data" / "Tavrel" / "backup"));
}

// make clean deletes a build folder, but never the backups it holds: they
// go to the user's data folder, or, when that holds backups of its own, the
// build folder stays.
TEST(Cli, MakeCleanKeepsTheBackupsOfABuildFolder)
{
    test::ScratchFolder root;
    const fs::path build = root / "build";
    const fs::path data = root / "data" / "Tavrel";
    // make runs the project's Makefile from the scratch root with BUILD_DIR=build, and
    // XDG_DATA_HOME set so the data folder is the scratch one.
    const std::string clean = "XDG_DATA_HOME=" + shellQuote((root / "data").string()) + " make -s -C "
                              + shellQuote(root.path().string()) + " -f " + shellQuote(TAVREL_SOURCE_DIR "/Makefile")
                              + " clean BUILD_DIR=build";
    const auto useBuildFolder = [&] {
        fs::create_directories(build / "backup" / "site-0123456789abcdef");
        fs::create_directories(build / "journal");
        test::writeBytes(build / "journal" / "site-0123456789abcdef.lock", "");
        test::writeBytes(build / "backup" / "site-0123456789abcdef" / "photo.jpg", "a locked picture's bytes");
        test::writeBytes(build / "options.dat", std::string(24, '\0'));
        test::writeBytes(build / "tavrel-cli", "the program");
    };

    useBuildFolder();
    // On the first run the data folder is empty, so clean moves the backup and options.dat there
    // and then deletes the build folder.
    auto result = test::runShell(clean);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(build));
    EXPECT_EQ(readBytes(data / "backup" / "site-0123456789abcdef" / "photo.jpg"), "a locked picture's bytes");
    EXPECT_TRUE(fs::exists(data / "options.dat"));

    useBuildFolder();  // and the data folder holds backups already
    result = test::runShell(clean);
    // Now both folders hold backups, so clean fails, says why and leaves the build folder's backup
    // in place.
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors.find("build/backup holds the backups of locked pictures"), std::string::npos)
        << result.errors;
    EXPECT_EQ(readBytes(build / "backup" / "site-0123456789abcdef" / "photo.jpg"), "a locked picture's bytes");

    fs::remove_all(build / "backup");  // nothing but a site lock file left
    // With the backup folder gone only the journal lock file remains, and clean deletes the build
    // folder again.
    result = test::runShell(clean);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_FALSE(fs::exists(build));
}

TEST(Cli, AnInstalledProgramFolderIsNeverWrittenTo)
{
    // Even when it may write there (as root may), an installed program keeps
    // its options and backups in the user's data folder.
    test::ScratchFolder root;
    const fs::path program = root / "lib" / "tavrel";
    fs::create_directories(program);
    fs::copy_file(TAVREL_CLI, program / "tavrel-cli");
    // The file named 'installed' marks this folder as an installed program's folder.
    test::writeBytes(program / "installed", "installed\n");
    fs::create_directories(root / "site");
    test::writeGif(test::testPicture(10, 10), root / "site" / "a.gif");
    const auto result = test::runShell("XDG_DATA_HOME=" + shellQuote((root / "data").string()) + " "
                                       + shellQuote((program / "tavrel-cli").string()) + " lock "
                                       + shellQuote((root / "site").string()) + " a.gif");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The program folder holds only the marker and the binary, while options.dat and the backups
    // go to the data folder.
    EXPECT_EQ(test::filesBelow(program), (std::vector<std::string>{"installed", "tavrel-cli"}));
    EXPECT_TRUE(fs::exists(root / "data" / "Tavrel" / "options.dat"));
    const std::string id = siteId(root / "site");
    EXPECT_EQ(test::filesBelow(root / "data" / "Tavrel" / "backup"),
              (std::vector<std::string>{id + "/Tavrel.sums", id + "/a.gif"}));
}

}  // namespace
}  // namespace tavrel
