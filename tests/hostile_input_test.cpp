// tavrel-cli on hostile input: pages that nest without end, pictures whose
// colour profiles or declared sizes are out of all proportion, scramble
// keys as long as an options file allows, JPEG files with stray bytes, file
// names that are not UTF-8. Each runs the real program and checks that it
// ends cleanly, within bounds, with the right result.

#include "support/clisite.h"
#include "support/photos.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include <zlib.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::shellQuote;
using test::writeBytes;

// Runs the real tavrel-cli against hostile sites and checks that each run ends with an accepted
// status and result. Cli extends the test site with a count and a byte total of the tile files
// under Tavrelfiles, leaving out .htm pages. runBounded forks a command under an address-space
// limit and reports its exit status, peak resident memory and standard error. pngChunk,
// withChunkAfterHeader, deflated, zlibBomb, randomBytes, hugeWebp and hugeJpeg craft oversized
// profiles, decompression bombs and pictures whose headers declare huge sizes. Each test sets
// options and writes its files, then locks, audits or asks for status. It then checks tiles, page
// scripts, JSON or audit output, and several tests unlock and expect the original bytes back.
struct Cli : test::CliSite {
    // Sums the sizes of all files under Tavrelfiles except .htm pages; gives zero when the folder
    // does not exist.
    std::uintmax_t tileBytes() const
    {
        std::uintmax_t total = 0;
        if (fs::exists(site / "Tavrelfiles")) {
            for (const auto& entry : fs::directory_iterator(site / "Tavrelfiles"))
                total += entry.path().extension() == ".htm" ? 0 : entry.file_size();
        }
        return total;
    }
    // Counts the same files that tileBytes sums, so the two agree on what a tile is.
    std::size_t tileCount() const
    {
        std::size_t count = 0;
        if (fs::exists(site / "Tavrelfiles")) {
            for (const auto& entry : fs::directory_iterator(site / "Tavrelfiles"))
                count += entry.path().extension() == ".htm" ? 0 : 1;
        }
        return count;
    }
};

// A command run with its address space bounded; how it ended and the most
// memory it held at once.
struct BoundedRun {
    int status = -1;  // the exit status, or minus the signal that ended it
    // ru_maxrss of the waited child, which Linux reports in kilobytes.
    long peakKilobytes = 0;
    // Everything the command wrote to standard error, read back from errorsFile.
    std::string errors;
};

// Runs commandLine through /bin/sh in a forked child and waits for it. If fork or wait4 fails, the
// result keeps status -1, zero memory and no errors.
BoundedRun runBounded(const std::string& commandLine, rlim_t addressSpace, const fs::path& scratch)
{
    const std::string errorsFile = (scratch / "bounded-errors.txt").string();
    BoundedRun run;
    // The child branch never returns: it either becomes the command or leaves through _exit.
    const pid_t child = fork();
    if (child == 0) {
        // A sanitizer's shadow memory takes terabytes of address space: there
        // the peak resident size checked below is the only bound.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{addressSpace, addressSpace};
        // The limit is set in the child before exec, so it binds only the command and not the test
        // process.
        setrlimit(RLIMIT_AS, &limit);
#else
        (void)addressSpace;
#endif
        // exec makes the shell replace itself with the command, so the status and usage that wait4
        // reports are the command's own and not the shell's. Standard output is thrown away and
        // standard error goes to errorsFile.
        const std::string shell = "exec " + commandLine + " >/dev/null 2>" + shellQuote(errorsFile);
        execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the atexit handlers and stream flushes copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A negative child means fork failed, and wait4 is then never called.
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    // A signal is stored as its negative, e.g. a kill by SIGKILL as -9, keeping it apart from exit
    // codes.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.peakKilobytes = usage.ru_maxrss;
    // The file may be missing if the shell never got as far as opening it.
    run.errors = fs::exists(errorsFile) ? readBytes(errorsFile) : "";
    return run;
}

// Four bytes, most significant first, as PNG writes chunk lengths and CRCs; e.g. 300 gives 00 00
// 01 2C.
std::string bigEndian32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Builds a PNG chunk: the length of the content alone in big-endian order, then the type and the
// content, then a CRC-32 over type and content, as PNG requires.
std::string pngChunk(const std::string& type, const std::string& content)
{
    const std::string typed = type + content;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return bigEndian32(static_cast<std::uint32_t>(content.size())) + typed
           + bigEndian32(static_cast<std::uint32_t>(crc));
}

// png with chunk put in right after its header chunk.
std::string withChunkAfterHeader(const std::string& png, const std::string& chunk)
{
    // The first 33 bytes are the 8-byte PNG signature and the 25-byte IHDR chunk (4 length, 4
    // type, 13 data, 4 CRC), so the new chunk comes before any image data.
    return png.substr(0, 33) + chunk + png.substr(33);
}

std::string deflated(const std::string& bytes)
{
    // compressBound is the most that compress2 can write for this input; compress2 then sets size
    // to what it wrote at level 9, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// A zlib stream of count zero bytes, made a mebibyte at a time.
std::string zlibBomb(std::size_t mebibytes)
{
    // Compresses through a fixed 64 KiB output buffer, so building 600 MiB of zeros holds only one
    // mebibyte of input and the compressed result.
    z_stream stream{};
    deflateInit(&stream, 9);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::string buffer(1 << 16, '\0');
    // The loop runs mebibytes plus one times: e.g. 600 feeds 600 mebibytes of zeros, then a 601st
    // pass with no input and Z_FINISH ends the stream.
    for (std::size_t i = 0; i <= mebibytes; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = i < mebibytes ? static_cast<uInt>(zeros.size()) : 0;
        const int flush = i < mebibytes ? Z_NO_FLUSH : Z_FINISH;
        // Draining repeats while deflate fills the whole buffer, since a full buffer may leave
        // output pending.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    // Frees deflate's internal state; the stream itself is already complete in out.
    deflateEnd(&stream);
    return out;
}

std::string randomBytes(std::size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failure repeats.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A WebP of a few bytes whose header declares 16383 x 16383 pixels.
std::string hugeWebp()
{
    std::string frame;
    const std::uint32_t tag = (10u << 5) | (1u << 4);  // a key frame, shown, first partition of 10 bytes
    frame += {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16)};
    frame += "\x9d\x01\x2a";
    frame += "\xff\x3f\xff\x3f";  // 16383 x 16383, no scaling
    // Padding brings the frame to 80 bytes: 3 + 3 + 4 + 70.
    frame += std::string(70, '\0');
    auto little = [](std::uint32_t value) {
        return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    };
    // The VP8 chunk length counts only the frame. The RIFF length counts WEBP and the 88-byte
    // chunk, 4 + 88 = 92, so the whole file is 100 bytes.
    const std::string chunk = "VP8 " + little(static_cast<std::uint32_t>(frame.size())) + frame;
    return "RIFF" + little(static_cast<std::uint32_t>(chunk.size() + 4)) + "WEBP" + chunk;
}

// A JPEG whose frame header declares 16000 x 16000 pixels, with a hundred
// bytes of coded data.
std::string hugeJpeg()
{
    // A real 16 by 16 JPEG supplies valid tables and headers to edit.
    std::string jpeg = test::jpegBytes(test::testPicture(16, 16));
    // Finds the baseline frame header. The marker is followed by a 2-byte length and a 1-byte
    // precision, so offsets 5-6 hold the height and 7-8 the width, both big-endian.
    const auto frame = jpeg.find("\xFF\xC0");
    // 16000 splits into a high byte of 62 and a low byte of 128 (62 * 256 + 128).
    jpeg[frame + 5] = jpeg[frame + 7] = static_cast<char>(16000 >> 8);
    jpeg[frame + 6] = jpeg[frame + 8] = static_cast<char>(16000 & 0xFF);
    const auto scan = jpeg.find("\xFF\xDA");
    // The scan header's length counts its own two bytes, so scan + 2 + length is where coded data
    // starts. Only 100 bytes of it are kept; the rest and the end marker are dropped.
    const std::size_t length =
        static_cast<unsigned char>(jpeg[scan + 2]) << 8 | static_cast<unsigned char>(jpeg[scan + 3]);
    return jpeg.substr(0, scan + 2 + length + 100);
}

TEST(HostileInput, OutsizedProfilesAndRastersStayBounded)
{
    const QImage picture = test::testPicture(400, 300);
    const std::string png = test::pngBytes(picture);
    // 200 KiB of seeded random bytes make the profile; deflate barely shrinks random data, so the
    // compressed iCCP stays near that size too.
    const std::string bigProfile = randomBytes(200 * 1024, 7);
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        std::uintmax_t mostTileBytes;  // all tiles together
    };
    // iCCP and zTXt contents start with a keyword, its terminating zero and a compression-method
    // byte of zero, as PNG lays them out. Each bomb is a small zlib stream that expands to 600
    // MiB.
    const Case cases[] = {
        {"JPEG with a 200 KB profile over four APP2 segments", "profile.jpg",
         test::withSegments(test::jpegBytes(picture), test::iccSegments(bigProfile, 4)), 150 * 1024},
        {"PNG with a 200 KB iCCP", "profile.png",
         withChunkAfterHeader(png, pngChunk("iCCP", std::string("big\0\0", 5) + deflated(bigProfile))), 600 * 1024},
        {"PNG with a zTXt of 600 MiB of zeros", "text.png",
         withChunkAfterHeader(png, pngChunk("zTXt", std::string("Comment\0\0", 9) + zlibBomb(600))), 600 * 1024},
        {"PNG with an iCCP of 600 MiB of zeros", "iccbomb.png",
         withChunkAfterHeader(png, pngChunk("iCCP", std::string("bomb\0\0", 6) + zlibBomb(600))), 600 * 1024},
        {"WebP of 100 bytes declaring 16383 x 16383", "huge.webp", hugeWebp(), 600 * 1024},
        {"JPEG of a few hundred bytes declaring 16000 x 16000", "huge.jpg", hugeJpeg(), 600 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cli cli;
        // The reinforced mosaic is set first, so that pictures are cut into tiles.
        ASSERT_EQ(cli.run("options --mosaic reinforced").status, 0);
        writeBytes(cli.site / c.name, c.bytes);
        // The lock runs under an address-space limit of 3 << 30 bytes, 3 GiB, with its errors file
        // in the test's scratch root.
        const auto run = runBounded(cli.command("lock " + cli.siteArg() + " --all"), rlim_t{3} << 30, cli.root.path());
        // Either 0 or 1 passes; a signal, shown as a negative status, or any other code fails.
        EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << ": " << run.errors;
        // 300 * 1024 kilobytes is 300 MiB of peak resident memory.
        EXPECT_LT(run.peakKilobytes, 300 * 1024) << "the most memory the lock held at once";
        EXPECT_LE(cli.tileBytes(), c.mostTileBytes) << cli.tileCount() << " tiles";
        // Pictures named huge... only declare their size and are spared the mosaic check; the rest
        // must be cut into more than one tile.
        if (c.name.substr(0, 4) != "huge") {
            EXPECT_GT(cli.tileCount(), 1u) << "cut into a mosaic: " << run.errors;
        }
        // For the profile cases the program must report the oversized colour profile on standard
        // error, naming the file.
        if (c.name.substr(0, 7) == "profile") {
            EXPECT_NE(run.errors.find(c.name + ": its colour profile of "), std::string::npos) << run.errors;
        }
        EXPECT_EQ(cli.run("unlock " + cli.siteArg() + " --all").status, 0);
        // Unlock must give back the hostile bytes unchanged, bomb chunks included.
        EXPECT_EQ(readBytes(cli.site / c.name), c.bytes) << "the picture comes back as it was";
    }
}

TEST(HostileInput, ASmallProfileStaysInEveryTile)
{
    Cli cli;
    ASSERT_EQ(cli.run("options --mosaic reinforced").status, 0);
    // A small profile carried in one APP2 segment.
    const std::string profile = test::displayP3Profile();
    writeBytes(cli.site / "p3.jpg",
               test::withSegments(test::jpegBytes(test::testPicture(400, 300)), test::iccSegments(profile, 1)));
    ASSERT_EQ(cli.run("lock " + cli.siteArg() + " --all").status, 0);
    ASSERT_GT(cli.tileCount(), 1u);
    // Each .jpg tile must contain the whole profile unbroken, unlike the oversized cases, where
    // the tiles' total size is capped.
    for (const auto& entry : fs::directory_iterator(cli.site / "Tavrelfiles")) {
        if (entry.path().extension() == ".jpg") {
            EXPECT_NE(readBytes(entry.path()).find(profile), std::string::npos) << entry.path();
        }
    }
}

TEST(HostileInput, TheLongestKeyLengthLocksAndUnlocks)
{
    // 32767 is the largest value a signed 16-bit field holds. With -5 the lock must still succeed
    // and write an empty key.
    for (const int keyLength : {32767, -5}) {
        SCOPED_TRACE("KeyLength " + std::to_string(keyLength));
        Cli cli;
        ASSERT_EQ(cli.run("options --mosaic reinforced").status, 0);
        // KeyLength is the last of the twelve 16-bit fields, little-endian.
        std::string options = readBytes(cli.program / "options.dat");
        // Padded or cut to 24 bytes so that the last field exists whatever options wrote.
        options.resize(24, '\0');
        // Written low byte first; -5 becomes FB FF.
        options[22] = static_cast<char>(keyLength & 0xFF);
        options[23] = static_cast<char>((keyLength >> 8) & 0xFF);
        writeBytes(cli.program / "options.dat", options);
        test::writeJpeg(test::testPicture(400, 300), cli.site / "photo.jpg");
        const std::string original = readBytes(cli.site / "photo.jpg");

        auto result = cli.run("lock " + cli.siteArg() + " --all");
        ASSERT_EQ(result.status, 0) << result.errors;
        ASSERT_GT(cli.tileCount(), 1u);
        const std::string script = readBytes(cli.site / "photo.jpg.JS");
        // 6 is the length of KEY1=', so key1 points at the key's first character; written is the
        // key's length up to the closing quote.
        const auto key1 = script.find("KEY1='") + 6;
        const std::size_t written = script.find('\'', key1) - key1;
        if (keyLength > 0)
            EXPECT_GE(written, 1000u);
        else
            EXPECT_EQ(written, 0u);

        // The page script finds every tile in node as a browser runs it.
        std::string run = "var document = {write: function (t) { out.push(t); }}; var out = [];\n";
        // The stub document collects writes in out instead of printing. Everything before the
        // script's first document.write is kept, followed by the key assignments up to the line
        // that computes KEY3.
        run += script.substr(0, script.find("document.write"));
        const auto keys = script.find("KEY1='");
        run += script.substr(keys, script.find("KEY3=decrypt(KEY1,KEY2);", keys) - keys);
        // KEY3 is computed here and printed, so node's first output line is the tile key.
        run += "KEY3=decrypt(KEY1,KEY2);\nconsole.log(KEY3);\n";
        writeBytes(cli.root / "keys.js", run);
        const auto node = test::runShell("node " + shellQuote((cli.root / "keys.js").string()));
        ASSERT_EQ(node.status, 0) << node.errors;
        const std::string tileKey = node.output.substr(0, node.output.find('\n'));
        std::size_t found = 0;
        for (const auto& entry : fs::directory_iterator(cli.site / "Tavrelfiles")) {
            const std::string stem = entry.path().stem().string();
            // A tile counts as found when its file stem occurs in the tile key, so every tile must
            // be reachable from the script alone.
            found += entry.path().extension() == ".jpg" && tileKey.find(stem) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(found, cli.tileCount()) << "tile key " << tileKey;

        result = cli.run("unlock " + cli.siteArg() + " --all");
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(readBytes(cli.site / "photo.jpg"), original);
        // Unlock must also delete the tiles and the page script, not just restore the picture.
        EXPECT_EQ(cli.tileCount(), 0u) << "the tiles are gone";
        EXPECT_FALSE(fs::exists(cli.site / "photo.jpg.JS"));
    }
}

TEST(HostileInput, StrayBytesDoNotHidePrivateMetadata)
{
    const std::string jpeg = test::jpegBytes(test::testPicture(60, 40));
    const std::string comment = std::string("\xFF\xFE\x00\x12", 4) + "secret comment xx";
    const std::string xmp =
        std::string("\xFF\xE1\x00\x27", 4) + std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x>hid</x>";
    const std::string exif = test::exifSegment(1, true);
    // The comment, XMP and EXIF with GPS all come after the stray bytes, so the stripper has to
    // read past them to find these.
    const std::string segments = comment + xmp + exif;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first two cases insert after the 2-byte start-of-image marker. The last replaces the end
    // marker with a comment whose declared length of 0x7FFF runs past the file's end.
    const Case cases[] = {
        {"FF 00 right after the SOI", jpeg.substr(0, 2) + std::string("\xFF\x00", 2) + segments + jpeg.substr(2)},
        {"FF FF 00 and text before the first segment",
         jpeg.substr(0, 2) + std::string("\xFF\xFF\x00junk", 7) + segments + jpeg.substr(2)},
        {"a comment that runs past the end",
         jpeg.substr(0, jpeg.size() - 2) + std::string("\xFF\xFE\x7F\xFF", 4) + "secret comment xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cli cli;
        // Only metadata removal is set; the assertions below expect each picture to make a single
        // tile.
        ASSERT_EQ(cli.run("options --private-metadata remove").status, 0);
        writeBytes(cli.site / "photo.jpg", c.bytes);
        ASSERT_EQ(cli.run("lock " + cli.siteArg() + " --all").status, 0);
        ASSERT_EQ(cli.tileCount(), 1u);
        for (const auto& entry : fs::directory_iterator(cli.site / "Tavrelfiles")) {
            if (entry.path().extension() != ".jpg")
                continue;
            const std::string tile = readBytes(entry.path());
            // None of the three private parts may reach the tile, whatever stray bytes come before
            // them.
            EXPECT_EQ(tile.find("secret comment"), std::string::npos);
            EXPECT_EQ(tile.find("<x>hid</x>"), std::string::npos);
            EXPECT_EQ(tile.find(test::gpsLatitudeBytes()), std::string::npos);
        }
        ASSERT_EQ(cli.run("unlock " + cli.siteArg() + " --all").status, 0);
        // Unlock must restore even the stray bytes and the overrunning comment exactly.
        EXPECT_EQ(readBytes(cli.site / "photo.jpg"), c.bytes);
    }
}

TEST(HostileInput, NamesThatAreNotUtf8ComeBackFromJson)
{
    Cli cli;
    // Invalid UTF-8 of several kinds beside valid names, one name that looks percent-escaped and
    // one with JSON's quote and backslash.
    const std::vector<std::string> names = {
        "latin\xff.jpg",          // a Latin-1 byte
        "latin\xc3\xbf.jpg",      // the same letter in UTF-8
        "overlong\xc0\xaf.jpg",   // "/" in an overlong form
        "over3\xe0\x80\xaf.jpg",  // the same in three bytes
        "surrogate\xed\xa0\x80.jpg",
        "beyond\xf4\x90\x80\x80.jpg",
        "cut\xe2\x82.jpg",
        "per%FF.jpg",  // looks like an escape
        "quote\"back\\slash.gif",
    };
    // Every file holds GIF data, whatever its extension.
    for (const auto& name : names)
        test::writeGif(test::testPicture(10, 10), cli.site / name);
    // Only the Latin-1 name is locked, so status must tell it apart from its UTF-8 twin.
    ASSERT_EQ(cli.run("lock " + cli.siteArg() + " latin\xff.jpg").status, 0);

    // Python reads the JSON as strict UTF-8, so any raw invalid byte in it fails the run. Each
    // name is rebuilt from path_bytes, percent-decoded, when that is present, and otherwise from
    // path encoded as UTF-8. It is then printed as hex with its state.
    const std::string parse = "import json, sys, urllib.parse\n"
                              "data = json.load(open(sys.argv[1], encoding='utf-8', errors='strict'))\n"
                              "for p in data['pictures']:\n"
                              "    raw = urllib.parse.unquote_to_bytes(p['path_bytes']) if 'path_bytes' in p else "
                              "p['path'].encode('utf-8')\n"
                              "    print(raw.hex(), 'locked' if p['locked'] else 'unlocked')\n";
    writeBytes(cli.root / "parse.py", parse);
    const auto status =
        cli.run("status " + cli.siteArg() + " --json > " + shellQuote((cli.root / "status.json").string()));
    ASSERT_EQ(status.status, 0) << status.errors;
    const auto parsed = test::runShell("python3 " + shellQuote((cli.root / "parse.py").string()) + " "
                                       + shellQuote((cli.root / "status.json").string()));
    ASSERT_EQ(parsed.status, 0) << parsed.errors << readBytes(cli.root / "status.json");
    std::vector<std::string> expected;
    // Expected lines are each name's bytes in lowercase hex, e.g. latin\xff.jpg as
    // 6c6174696eff2e6a7067, and only that name is marked locked.
    for (const auto& name : names) {
        std::string hex;
        for (const char ch : name) {
            static constexpr char digits[] = "0123456789abcdef";
            hex += digits[static_cast<unsigned char>(ch) >> 4];
            hex += digits[static_cast<unsigned char>(ch) & 15];
        }
        expected.push_back(hex + (name == "latin\xff.jpg" ? " locked" : " unlocked"));
    }
    std::vector<std::string> lines;
    std::istringstream output(parsed.output);
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    // Both lists are sorted, so the order in which status lists pictures does not matter.
    EXPECT_EQ(test::sorted(lines), test::sorted(expected));

    const auto verify =
        cli.run("verify " + cli.siteArg() + " --json > " + shellQuote((cli.root / "verify.json").string()));
    // The verify output is only checked to parse as strict UTF-8 JSON.
    const auto verified = test::runShell("python3 -c \"import json,sys; json.load(open(sys.argv[1], "
                                         "encoding='utf-8', errors='strict'))\" "
                                         + shellQuote((cli.root / "verify.json").string()));
    EXPECT_EQ(verified.status, 0) << verified.errors << readBytes(cli.root / "verify.json");
}

TEST(HostileInput, AuditReadsDeepAndOddPagesWithTheirLines)
{
    struct Case {
        const char* what;
        std::string name;
        std::string page;
        std::string expected;  // the audit's output
    };
    const std::string tail = " reaches into Tavrelfiles, whose files change with every lock; link a protected "
                             "page instead\n";
    const std::string deep = ": the page nests too deeply to be read whole; its links from here on are not audited\n";
    std::string spans = "<img src=\"Tavrelfiles/1.jpg\">\n";
    for (int i = 0; i < 100000; ++i)
        spans += "<span>";
    spans += "\n<img src=\"Tavrelfiles/2.jpg\">";
    std::string divs;
    for (int i = 0; i < 40000; ++i)
        divs += "<div>";
    std::string templates;
    for (int i = 0; i < 30000; ++i)
        templates += "<script type=text/html>";
    const Case cases[] = {
        {"100,000 nested spans", "spans.htm", spans, "spans.htm:1: Tavrelfiles/1.jpg" + tail + "spans.htm:2" + deep},
        {"40,000 nested divs", "divs.htm", divs, "divs.htm:1" + deep},
        {"scripts that write scripts", "templates.htm", templates, "templates.htm:1" + deep},
        {"line breaks of CR, CR LF and LF", "cr.htm",
         "<p>x\r<img src=\"Tavrelfiles/a.jpg\">\r\n<img src=\"Tavrelfiles/b.jpg\">\r<img "
         "src=\"Tavrelfiles/c.jpg\">\n<img src=\"Tavrelfiles/d.jpg\">",
         "cr.htm:2: Tavrelfiles/a.jpg" + tail + "cr.htm:3: Tavrelfiles/b.jpg" + tail + "cr.htm:4: Tavrelfiles/c.jpg"
             + tail + "cr.htm:5: Tavrelfiles/d.jpg" + tail},
        {"line breaks written as escapes", "escapes.htm",
         "<p>x\n<script>document.write(\"<p>\\n\\n\\n<img src=\\\"Tavrelfiles/e.jpg\\\">\")</script>\n<p>",
         "escapes.htm:2: Tavrelfiles/e.jpg" + tail},
        {"line breaks written as character references", "refs.htm",
         "<img style=\"&#10;&#10;&#10;background:url(Tavrelfiles/f.jpg)\">\nx\n",
         "refs.htm:1: Tavrelfiles/f.jpg" + tail},
        {"a second body", "bodies.htm",
         "<body>\n<p>x</p>\n</body>\n<body background=\"Tavrelfiles/g.jpg\">\n<img src=\"Tavrelfiles/h.jpg\">",
         "bodies.htm:4: Tavrelfiles/g.jpg" + tail + "bodies.htm:5: Tavrelfiles/h.jpg" + tail},
        {"a line separator in the page's name", "line\xe2\x80\xa8sep.htm", "<img src=\"Tavrelfiles/i.jpg\">",
         "line\\xe2\\x80\\xa8sep.htm:1: Tavrelfiles/i.jpg" + tail},
        {"a C1 control in the page's name", "next\xc2\x85line.htm", "<img src=\"Tavrelfiles/j.jpg\">",
         "next\\xc2\\x85line.htm:1: Tavrelfiles/j.jpg" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cli cli;
        writeBytes(cli.site / c.name, c.page);
        const auto result = cli.run("audit " + cli.siteArg());
        // Every page reaches into Tavrelfiles or nests too deeply, so audit must exit with 1 in
        // each case.
        EXPECT_EQ(result.status, 1) << result.errors;
        // The output must match exactly and in order, with the deep-nesting line given at the line
        // where reading stopped.
        EXPECT_EQ(result.output, c.expected);
    }
}

}  // namespace
}  // namespace tavrel
