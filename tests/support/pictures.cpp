/*
 * Makes test pictures in memory, writes them as GIF or JPEG files, reads files back and measures
 * how far a shot differs from a picture. writeGif is a self-contained encoder: each pixel goes to
 * the nearest entry of a 6 × 6 × 6 palette through webLevel, CodeWriter packs 9-bit literal codes,
 * and the stream is cut into 255-byte blocks. JPEG writing and all reading go through QImage. The
 * three difference measures look only at the shot's top-left region of the picture's size, and
 * return a fixed worst value when the shot is too small.
 */
#include "support/pictures.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::test {

namespace {

// Returns the level index 0 to 5, not the channel value: 200 gives 225 / 51 = 4 (channel 204), 255
// gives 5 and 25 gives 0.
int webLevel(int channel)
{
    return (channel + 25) / 51;  // nearest of 0, 51, ... 255
}

// Packs variable-width codes least significant bit first, as GIF wants.
class CodeWriter {
public:
    // Adds code above the bits still pending and emits every complete byte, low byte first. code
    // must fit in width bits, or its high bits would fall into the next code. Fewer than 8 bits
    // stay pending after each call, so 9-bit codes never need more than 16. Example: the opening
    // clear code 256 emits byte 0 and leaves a single 1 bit pending.
    void put(unsigned code, int width)
    {
        bits_ |= static_cast<unsigned long>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes.push_back(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Emits the last partial byte with zero high bits and resets; writeGif calls it once, after
    // the end code.
    void flush()
    {
        if (count_ > 0)
            bytes.push_back(static_cast<char>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
    }
    std::string bytes;

private:
    unsigned long bits_ = 0;
    int count_ = 0;
};

void putWord(std::string& out, int value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int r = 255 * x / std::max(1, width - 1);
            const int g = 255 * y / std::max(1, height - 1);
            const int b = (x * 7 + y * 3) % 256;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    QPainter painter(&image);
    painter.fillRect(0, 0, std::max(1, width / 5), std::max(1, height / 5), QColor(255, 0, 0));
    painter.fillRect(width - std::max(1, width / 4), height - std::max(1, height / 6), width / 4, height / 6,
                     QColor(0, 0, 255));
    painter.fillRect(width / 3, height / 2, std::max(1, width / 8), std::max(1, height / 8), QColor(0, 0, 0));
    return image;
}

QImage photoPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The seed both starts the generator and shifts the wave phase, so one seed gives the same
    // picture on each run. Grain is drawn once per pixel in row order, so the same seed at another
    // size gets different grain while the shapes scale.
    std::mt19937 random(static_cast<unsigned>(4711 + seed));
    std::normal_distribution<double> grain(0.0, 3.0);
    const double phase = seed * 0.9;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The shapes scale with the picture: the same scene at any size.
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double shape = std::sin(u * 9 + std::cos(v * 7 + phase) * 2) * std::cos(v * 11 - u * 3 + phase);
            const double g = grain(random);
            const auto level = [](double value) { return std::clamp(static_cast<int>(value), 0, 255); };
            image.setPixel(x, y,
                           qRgb(level(120 + 80 * shape + 50 * u + g),
                                level(100 + 60 * std::cos(u * 5 + v * 4 + phase) + 60 * v + g),
                                level(90 + 70 * std::sin(v * 6 - u * 2 - phase) + g)));
        }
    }
    return image;
}

void writeGif(const QImage& picture, const std::filesystem::path& path)
{
    const int width = picture.width();
    const int height = picture.height();
    std::string out = "GIF89a";
    putWord(out, width);
    putWord(out, height);
    out += static_cast<char>(0xF7);  // global colour table of 256 entries
    out += '\0';
    out += '\0';
    for (int i = 0; i < 256; ++i) {
        // Entries 216 to 255 are never used and repeat entry 0, black. Index 215 = 5·36 + 5·6 + 5
        // gives 255, 255, 255.
        const int index = i < 216 ? i : 0;
        out += static_cast<char>(index / 36 * 51);
        out += static_cast<char>(index / 6 % 6 * 51);
        out += static_cast<char>(index % 6 * 51);
    }
    out += ',';
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, width);
    putWord(out, height);
    out += '\0';
    out += static_cast<char>(8);  // LZW minimum code size

    // Literal codes only, with a clear code often enough that the decoder's
    // table never outgrows 9-bit codes.
    constexpr unsigned clearCode = 256, endCode = 257;
    CodeWriter codes;
    // A minimum code size of 8 puts the clear code at 256 and the end code at 257, and makes codes
    // start at 9 bits; the stream opens with a clear code.
    codes.put(clearCode, 9);
    int sinceClear = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // The same arithmetic as the palette: pixel (200, 0, 255) gives 4·36 + 0·6 + 5 = 149,
            // whose entry is (204, 0, 255).
            const unsigned index = static_cast<unsigned>(webLevel(qRed(pixel)) * 36 + webLevel(qGreen(pixel)) * 6
                                                         + webLevel(qBlue(pixel)));
            codes.put(index, 9);
            // Each code after the first adds one decoder table entry from 258 up. Clearing after
            // 200 codes keeps the highest entry near 457, short of 511, where decoders widen codes
            // to 10 bits.
            if (++sinceClear == 200) {
                codes.put(clearCode, 9);
                sinceClear = 0;
            }
        }
    }
    codes.put(endCode, 9);
    codes.flush();
    // Data sub-blocks each start with their length, at most 255: 600 code bytes go out as 255, 255
    // and 90.
    for (std::size_t at = 0; at < codes.bytes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, codes.bytes.size() - at);
        out += static_cast<char>(length);
        out += codes.bytes.substr(at, length);
    }
    out += '\0';
    out += ';';
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

void writeJpeg(const QImage& picture, const std::filesystem::path& path, int quality)
{
    if (!picture.save(QString::fromStdString(path.string()), "JPEG", quality))
        throw std::runtime_error("cannot write " + path.string());
}

QImage readPicture(const std::filesystem::path& path)
{
    QImage image(QString::fromStdString(path.string()));
    if (image.isNull())
        throw std::runtime_error("cannot decode " + path.string());
    return image.convertToFormat(QImage::Format_RGB32);
}

int largestDifference(const QImage& shot, const QImage& picture)
{
    // Only the top-left region the size of picture is compared, so shot may be larger; a real
    // difference lies in 0 to 255.
    if (shot.width() < picture.width() || shot.height() < picture.height())
        return -1;
    int largest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = picture.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

double meanDifference(const QImage& shot, const QImage& picture)
{
    if (shot.width() < picture.width() || shot.height() < picture.height())
        return 255;
    double total = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = picture.pixel(x, y);
            total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return total / (3.0 * picture.width() * picture.height());
}

double worstLineDifference(const QImage& shot, const QImage& picture)
{
    if (shot.width() < picture.width() || shot.height() < picture.height())
        return 255;
    // Each pixel's mean channel difference is added, already divided, to its row's and its
    // column's average. One column of 100 pixels each 90 off makes that column 90, while the
    // overall mean of a 100-wide picture is only 0.9.
    std::vector<double> rows(static_cast<std::size_t>(picture.height())),
        columns(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = picture.pixel(x, y);
            const double difference =
                (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))) / 3.0;
            rows[static_cast<std::size_t>(y)] += difference / picture.width();
            columns[static_cast<std::size_t>(x)] += difference / picture.height();
        }
    }
    return std::max(*std::max_element(rows.begin(), rows.end()), *std::max_element(columns.begin(), columns.end()));
}

}  // namespace tavrel::test
