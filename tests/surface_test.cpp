/*
 * Tests cDIBSection, with gdi's live-object counters checking for leaks: row padding, creation
 * with a zero side, and release of contexts and bitmaps. It also covers whole-picture block
 * transfers with -1 sizes, copying from a bitmap and to the clipboard through a hook, bilinear
 * Resample and RandomiseBits. Pixels are read and written through pixels().at(row, byte), three
 * bytes per pixel, and the tests take row Height() - 1 as the top of the picture. fillPattern and
 * samePixels touch only the pixel bytes of each row, never its padding.
 */
#include "imaging/dibsection.h"
#include "support/engineharness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrel {
namespace {

// Fills every pixel of a surface with a pattern that differs per pixel and channel.
void fillPattern(cDIBSection& surface, int salt = 0)
{
    // Byte b of row m gets (31·m + 7·b + salt) mod 256, so row 1, byte 2 with salt 0 is 45; a
    // different salt makes a second surface start out different.
    const PixelView view = surface.pixels();
    for (int m = 0; m < view.height(); ++m)
        for (int b = 0; b < view.width() * 3; ++b)
            view.at(m, b) = static_cast<std::uint8_t>((m * 31 + b * 7 + salt) & 0xFF);
}

bool samePixels(const cDIBSection& a, const cDIBSection& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int m = 0; m < a.Height(); ++m)
        for (int byte = 0; byte < a.Width() * 3; ++byte)
            if (a.pixels().at(m, byte) != b.pixels().at(m, byte))
                return false;
    return true;
}

TEST(Surface, RowStrideIsPaddedToFourBytes)
{
    // Stride is 3·width rounded up to a multiple of 4: 5 gives 15, so 16, and 1001 gives 3003, so
    // 3004. The image size is 3 rows of it.
    const int expected[][2] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1000, 3000}, {1001, 3004}};
    for (const auto& [width, stride] : expected) {
        cDIBSection surface;
        // A width of 0 may fail to create, but the stride and size must still follow from the
        // header.
        ASSERT_TRUE(surface.Create(width, 3) || width == 0);
        EXPECT_EQ(surface.BytesPerScanLine(), stride) << "width " << width;
        EXPECT_EQ(surface.header().biSizeImage, static_cast<std::uint32_t>(3 * stride));
    }
}

TEST(Surface, ZeroSideLeavesItEmptyButRemembersTheSize)
{
    const int before = gdi::liveDeviceContexts();
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}}) {
        cDIBSection surface;
        EXPECT_FALSE(surface.Create(w, h));
        EXPECT_EQ(surface.hdc(), nullptr);
        EXPECT_EQ(surface.hDib(), nullptr);
        EXPECT_EQ(surface.m_lPtr, nullptr);
        EXPECT_EQ(surface.Width(), w);
        EXPECT_EQ(surface.Height(), h);
    }
    EXPECT_EQ(gdi::liveDeviceContexts(), before) << "the context of a failed Create is deleted";
}

TEST(Surface, RecreatingReleasesThePreviousSection)
{
    const int contexts = gdi::liveDeviceContexts();
    const int bitmaps = gdi::liveBitmaps();
    {
        cDIBSection surface;
        ASSERT_TRUE(surface.Create(20, 10));
        ASSERT_TRUE(surface.Create(7, 3));
        // After two Creates only one context and one bitmap more than before are alive, so the
        // second Create released the first; 7 pixels are 21 bytes, padded to 24.
        EXPECT_EQ(gdi::liveDeviceContexts(), contexts + 1);
        EXPECT_EQ(gdi::liveBitmaps(), bitmaps + 1);
        EXPECT_EQ(surface.Width(), 7) << "the second size";
        EXPECT_EQ(surface.BytesPerScanLine(), 24);

        surface.ClearUp();
        surface.ClearUp();  // nothing more to release
        EXPECT_EQ(surface.m_lPtr, nullptr);
        EXPECT_EQ(surface.Width(), 7) << "the header stays";
        EXPECT_EQ(gdi::liveBitmaps(), bitmaps);
        ASSERT_TRUE(surface.Create(5, 5));
    }
    EXPECT_EQ(gdi::liveDeviceContexts(), contexts);
    EXPECT_EQ(gdi::liveBitmaps(), bitmaps);
}

TEST(Surface, BlockTransfersWithMinusOneMoveTheWholePicture)
{
    cDIBSection source, copy, painted;
    ASSERT_TRUE(source.Create(13, 7));
    fillPattern(source);
    ASSERT_TRUE(copy.Create(13, 7));
    // -1 for width and height copies the whole picture; PaintPicture then copies the other way,
    // over painted's own pattern.
    copy.LoadPictureBlt(source.hdc(), 0, 0, -1, -1, gdi::srcCopy);
    EXPECT_TRUE(samePixels(source, copy));

    ASSERT_TRUE(painted.Create(13, 7));
    fillPattern(painted, 99);
    source.PaintPicture(painted.hdc(), 0, 0, -1, -1, 0, 0, gdi::srcCopy);
    EXPECT_TRUE(samePixels(source, painted));

    // An offset source: the top-left pixel of the copy is pixel (2, 1) of the source.
    cDIBSection part;
    ASSERT_TRUE(part.Create(3, 2));
    part.LoadPictureBlt(source.hdc(), 2, 1, -1, -1, gdi::srcCopy);
    // Source point (2, 1) counts rows from the top: the part's top row, Height() - 1, matches the
    // source's second row from the top, and byte 6 is the first byte of source pixel 2.
    const int topOfPart = part.Height() - 1, rowOfSource = source.Height() - 1 - 1;
    EXPECT_EQ(part.pixels().at(topOfPart, 0), source.pixels().at(rowOfSource, 6));
}

TEST(Surface, CopyFromABitmapAndToTheClipboard)
{
    cDIBSection source;
    ASSERT_TRUE(source.Create(6, 4));
    fillPattern(source);
    // A picture's bitmap is selected into no context of ours.
    gdi::BitmapInfoHeader header = source.header();
    void* bits = nullptr;
    gdi::Hbitmap picture = gdi::createDIBSection(nullptr, header, gdi::dibRgbColors, &bits);
    ASSERT_NE(picture, nullptr);
    std::memcpy(bits, source.m_lPtr, header.biSizeImage);
    cDIBSection copy;
    copy.CreateFromPicture(picture);
    EXPECT_TRUE(samePixels(source, copy));
    EXPECT_TRUE(gdi::deleteObject(picture));

    const int bitmaps = gdi::liveBitmaps();
    EXPECT_FALSE(source.CopyToClipboard(false)) << "no clipboard without a hook";
    int copiedWidth = 0;
    std::uint8_t firstByte = 0;
    gdi::setClipboardHook([&](int width, int, const unsigned char* copied, int) {
        copiedWidth = width;
        firstByte = copied[0];
        return true;
    });
    EXPECT_TRUE(source.CopyToClipboard(false));
    EXPECT_EQ(copiedWidth, 6);
    // The hook receives the width and the bytes; the first byte must be that of row 0.
    EXPECT_EQ(firstByte, source.pixels().at(0, 0));
    test::RecordedMessages messages;
    EXPECT_FALSE(source.CopyToClipboard(true, &messages));
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"});
    gdi::setClipboardHook({});
    EXPECT_EQ(gdi::liveBitmaps(), bitmaps) << "no bitmap is left behind";
}

TEST(Surface, ResampleCopiesOrBlendsBilinearly)
{
    cDIBSection source;
    ASSERT_TRUE(source.Create(2, 2));
    // Bottom row 0 and 100, top row 200 and 50, in every channel.
    const std::uint8_t values[2][2] = {{0, 100}, {200, 50}};
    for (int m = 0; m < 2; ++m)
        for (int x = 0; x < 2; ++x)
            for (int ch = 0; ch < 3; ++ch)
                source.pixels().at(m, 3 * x + ch) = values[m][x];

    const auto same = source.Resample(2, 2);
    ASSERT_TRUE(same);
    EXPECT_TRUE(samePixels(source, *same));

    // 4 x 4 from 2 x 2: steps of 1/4 of a pixel, never reaching the far side.
    const auto larger = source.Resample(4, 4);
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->Width(), 4);
    // Target (0, 0) falls exactly on source (0, 0); byte 6 of row 0 is target pixel 2, at 2
    // quarter steps = 0.5 along the bottom: (0 + 100) / 2 = 50.
    EXPECT_EQ(larger->pixels().at(0, 0), 0);
    EXPECT_EQ(larger->pixels().at(0, 3 * 2), 50);  // halfway along the bottom row
    EXPECT_EQ(larger->pixels().at(2, 0), 100);     // halfway up the left column
    EXPECT_EQ(larger->pixels().at(2, 3 * 2), 88);  // (100 + 75) / 2 = 87.5, to even

    cDIBSection thin;
    ASSERT_TRUE(thin.Create(1, 5));
    // A one-pixel-wide source cannot be resampled and must throw std::out_of_range.
    EXPECT_THROW(thin.Resample(3, 3), std::out_of_range);
}

TEST(Surface, RandomiseBitsGreyOrGreenAndRed)
{
    RandomGenerator random(5);
    cDIBSection surface;
    ASSERT_TRUE(surface.Create(9, 9));
    surface.RandomiseBits(true, random);
    bool varied = false;
    for (int m = 0; m < 9; ++m) {
        for (int x = 0; x < 9; ++x) {
            const auto view = surface.pixels();
            // With true, every pixel is grey (all three bytes equal), and not every pixel equals
            // the first.
            EXPECT_EQ(view.at(m, 3 * x), view.at(m, 3 * x + 1));
            EXPECT_EQ(view.at(m, 3 * x), view.at(m, 3 * x + 2));
            varied = varied || view.at(m, 3 * x) != view.at(0, 0);
        }
    }
    EXPECT_TRUE(varied);
    surface.RandomiseBits(false, random);
    for (int m = 0; m < 9; ++m)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(surface.pixels().at(m, 3 * x), 0) << "no blue";
}

}  // namespace
}  // namespace tavrel
