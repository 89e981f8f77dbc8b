// Writes photo-like pictures for the benchmark: smooth shapes and gradients
// with fine grain, so they compress like real photographs. The seed changes
// both the shapes and the grain; a FILE ending in .gif is written as a GIF
// (a 3-3-2 colour cube, LZW-compressed).
//   make_picture WIDTH HEIGHT FILE [grey] [--seed N]
//   make_picture WIDTH HEIGHT --set FOLDER COUNT jpg|gif|mixed [--seed N]
// The second form writes COUNT pictures picture-00001.jpg, ... into FOLDER
// (mixed: JPEG and GIF in turn), picture i with seed N + i.

#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Packed 8-bit RGB, 3 bytes per pixel, with no padding between rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

Picture paint(int width, int height, bool grey, unsigned seed)
{
    // The generator is seeded from seed, so the same size, grey flag and seed give the same pixels
    // on every run.
    Picture picture{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 random(12345 + seed);
    std::normal_distribution<float> grain(0.0f, 6.0f);
    // Seed 0 paints the picture this program always made.
    const float phase = static_cast<float>(seed) * 0.7f;
    // bend cycles through 9 to 13 as the seed grows.
    const float bend = 9.0f + static_cast<float>(seed % 5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            const float shape =
                std::sin(u * bend + std::cos(v * 7.0f + phase) * 2.0f) * std::cos(v * 11.0f - u * 3.0f + phase);
            // One grain draw per pixel (standard deviation 6) is shared by all three channels.
            const float g = grain(random);
            unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const auto clamp = [](float value) {
                return static_cast<unsigned char>(std::fmin(255.0f, std::fmax(0.0f, value)));
            };
            p[0] = clamp(120 + 90 * shape + 40 * u + g);
            p[1] = grey ? p[0] : clamp(100 + 70 * std::cos(u * 5.0f + v * 4.0f + phase) + 50 * v + g);
            p[2] = grey ? p[0] : clamp(90 + 80 * std::sin(v * 6.0f - u * 2.0f - phase) + g);
        }
    }
    return picture;
}

bool writeBytes(const std::string& path, const unsigned char* bytes, std::size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes, 1, size, out) != size || std::fclose(out) != 0) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

bool writeJpeg(const Picture& picture, bool grey, const std::string& path)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 lets TurboJPEG take width × 3 as the row size. Quality is 92, with 4:2:0 chroma, or
    // a single grey channel for grey pictures.
    const bool encoded = tjCompress2(handle, picture.rgb.data(), picture.width, 0, picture.height, TJPF_RGB, &jpeg,
                                     &size, grey ? TJSAMP_GRAY : TJSAMP_420, 92, 0)
                         == 0;
    if (!encoded)
        std::fprintf(stderr, "make_picture: %s\n", tjGetErrorStr2(handle));
    const bool written = encoded && writeBytes(path, jpeg, size);
    tjFree(jpeg);
    tjDestroy(handle);
    return written;
}

// Packs LZW codes of growing width, least significant bit first, into the
// GIF's data sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<unsigned char>& out) : out_(out) {}
    // Each code goes above the bits still pending, least significant first, and every full byte is
    // moved out. At most 7 bits stay pending and codes are at most 12 bits wide, so bits_ never
    // holds more than 19 bits.
    void put(unsigned code, int width)
    {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<unsigned char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish()
    {
        // The last pending bits go out as one byte padded with zero bits.
        if (count_ > 0)
            byte(static_cast<unsigned char>(bits_ & 0xFF));
        if (!block_.empty())
            flushBlock();
        out_.push_back(0);  // the block terminator
    }

private:
    void byte(unsigned char value)
    {
        block_.push_back(value);
        // A sub-block is a length byte followed by up to 255 data bytes.
        if (block_.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        out_.push_back(static_cast<unsigned char>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    std::vector<unsigned char>& out_;
    std::vector<unsigned char> block_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

bool writeGif(const Picture& picture, const std::string& path)
{
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const auto le16 = [&gif](int value) {
        gif.push_back(static_cast<unsigned char>(value & 0xFF));
        gif.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    le16(picture.width);
    le16(picture.height);
    gif.insert(gif.end(), {0xF7, 0, 0});  // a global table of 256 colours
    for (int index = 0; index < 256; ++index) {
        // Index bits 7–5 are red, 4–2 green and 1–0 blue, each spread over 0–255. For example,
        // index 241 gives red 7 → 255, green 4 → 145 and blue 1 → 85.
        gif.push_back(static_cast<unsigned char>((index >> 5) * 255 / 7));
        gif.push_back(static_cast<unsigned char>(((index >> 2) & 7) * 255 / 7));
        gif.push_back(static_cast<unsigned char>((index & 3) * 255 / 3));
    }
    gif.push_back(0x2C);
    le16(0);
    le16(0);
    le16(picture.width);
    le16(picture.height);
    gif.push_back(0);
    gif.push_back(8);  // the LZW minimum code size

    std::vector<unsigned> indexes(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const unsigned char* p = &picture.rgb[i * 3];
        // Keeps the top 3 bits of red and green and the top 2 of blue: (255, 128, 64) becomes 224
        // | 16 | 1 = 241.
        indexes[i] = ((p[0] >> 5) << 5) | ((p[1] >> 5) << 2) | (p[2] >> 6);
    }
    constexpr unsigned clearCode = 256, endCode = 257;
    CodeWriter codes(gif);
    std::unordered_map<unsigned, unsigned> table;
    int width = 9;
    unsigned last = endCode;  // the last code given to a string
    codes.put(clearCode, width);
    // main refuses sizes below 1, so indexes[0] exists.
    unsigned prefix = indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        // A string is keyed by its code and the next index; codes stay below 4096, so each pair
        // has its own key.
        const unsigned key = prefix << 8 | indexes[i];
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        // The longest known string is emitted, and that string plus the next pixel gets a new
        // code; the next string starts at that pixel. Codes 0–255 are single indexes and 256 and
        // 257 are clear and end, so new codes start at 258.
        codes.put(prefix, width);
        table.emplace(key, ++last);
        // The width grows once the last code no longer fits: when last reaches 512, codes go out
        // 10 bits wide.
        if (last >= (1u << width))
            ++width;
        // 4095 is the largest 12-bit code, so a clear code goes out at the current width and the
        // table starts over from 258 at 9 bits.
        if (last == 4095) {
            codes.put(clearCode, width);
            table.clear();
            width = 9;
            last = endCode;
        }
        prefix = indexes[i];
    }
    codes.put(prefix, width);
    codes.put(endCode, width);
    codes.finish();
    gif.push_back(0x3B);
    return writeBytes(path, gif.data(), gif.size());
}

bool writePicture(const Picture& picture, bool grey, const std::string& path)
{
    // Only a path longer than four characters that ends in exactly ".gif" is written as a GIF;
    // "a.GIF" becomes a JPEG.
    const bool gif = path.size() > 4 && path.compare(path.size() - 4, 4, ".gif") == 0;
    return gif ? writeGif(picture, path) : writeJpeg(picture, grey, path);
}

int usage()
{
    std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT FILE [grey] [--seed N]\n"
                         "       make_picture WIDTH HEIGHT --set FOLDER COUNT jpg|gif|mixed [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    unsigned seed = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Only the first "--seed" and its value are removed, wherever they stand, so the positions
        // below are counted without them. A value that is not a number gives seed 0.
        if (arguments[i] == "--seed" && i + 1 < arguments.size()) {
            seed = static_cast<unsigned>(std::strtoul(arguments[i + 1].c_str(), nullptr, 10));
            arguments.erase(arguments.begin() + static_cast<long>(i), arguments.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    if (arguments.size() < 3)
        return usage();
    const int width = std::atoi(arguments[0].c_str());
    const int height = std::atoi(arguments[1].c_str());
    if (width < 1 || height < 1)
        return usage();
    if (arguments[2] != "--set") {
        const bool grey = arguments.size() > 3 && arguments[3] == "grey";
        return writePicture(paint(width, height, grey, seed), grey, arguments[2]) ? 0 : 1;
    }
    if (arguments.size() < 6)
        return usage();
    const std::string folder = arguments[3];
    const int count = std::atoi(arguments[4].c_str());
    const std::string kind = arguments[5];
    if (kind != "jpg" && kind != "gif" && kind != "mixed")
        return usage();
    for (int i = 0; i < count; ++i) {
        char name[32];
        // With mixed, odd i gives a GIF: picture-00001.jpg, picture-00002.gif, and so on.
        const bool gif = kind == "gif" || (kind == "mixed" && i % 2 == 1);
        std::snprintf(name, sizeof name, "/picture-%05d.%s", i + 1, gif ? "gif" : "jpg");
        // The first failure stops the run with status 1, and files already written stay. A count
        // of 0 or less writes nothing and still returns 0.
        if (!writePicture(paint(width, height, false, seed + static_cast<unsigned>(i)), false, folder + name))
            return 1;
    }
    return 0;
}
