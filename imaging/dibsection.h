#pragma once
// cDIBSection: the one in-memory picture type. A 24-bit device-independent
// bitmap (blue, green, red; rows bottom-up; each row padded to a multiple of
// 4 bytes) selected into a memory device context of its own. The JPEG bridge
// decodes into and encodes out of its memory; the tile cutter cuts it.
//
// A surface is empty (no context, no section, m_lPtr null) or holds pixels.
// Create leads to either; ClearUp and the end of the object lead to empty.
// Width and Height report what Create last asked for, even when it failed.

#include "imaging/mosaicplan.h"
#include "imaging/pixelview.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/randomgenerator.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tavrel {

// Told how many memory rows, from the first, a cut has stored the tiles of.
using BandsStored = std::function<void(std::int32_t memoryRows)>;

// Writes one tile: the pixels of view as a JPEG file at quality.
using TileWriter = std::function<void(ConstPixelView view, const std::filesystem::path& file, int quality)>;

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection();  // ClearUp
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Address of the first pixel byte; null when empty.
    std::uint8_t* m_lPtr = nullptr;

    // The height in pixels (as Height).
    std::int32_t getbitmapinfo() const;
    // Stores into bbb the address of m_lPtr itself.
    void DATAGET(std::uint8_t**& bbb);
    // Puts a copy of the picture on the clipboard as a bitmap; true when the
    // clipboard took it. bAsDIB is refused with a message.
    bool CopyToClipboard(bool bAsDIB, MessageSink* messages = nullptr);
    // Fills the header for lWidth x lHeight and makes the DIB section into
    // hDib (null on failure); true when it was made. Selects nothing. Throws
    // std::overflow_error when the image size exceeds 32 signed bits.
    bool CreateDIB(gdi::Dc lhDC, std::int32_t lWidth, std::int32_t lHeight, gdi::Hbitmap& hDib);
    // Makes the surface a copy of a bitmap.
    void CreateFromPicture(gdi::Hbitmap picThis);
    // Releases what the surface held and makes a new lWidth x lHeight
    // surface; false (and empty) when that cannot be done. Pixels unset.
    bool Create(std::int32_t lWidth, std::int32_t lHeight);
    // (3 x width + 3) with the two low bits cleared.
    std::int32_t BytesPerScanLine() const;
    std::int32_t Width() const { return header_.biWidth; }
    std::int32_t Height() const { return header_.biHeight; }
    // Block transfer from lhDC into the surface at (0, 0); a negative size
    // stands for the surface's own.
    void LoadPictureBlt(gdi::Dc lhDC, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0, std::int32_t lSrcWidth = -1,
                        std::int32_t lSrcHeight = -1, std::uint32_t eRop = gdi::srcCopy);
    // Block transfer from the surface into lhDC; a negative size stands for
    // the surface's own.
    void PaintPicture(gdi::Dc lhDC, std::int32_t lDestLeft = 0, std::int32_t lDestTop = 0, std::int32_t lDestWidth = -1,
                      std::int32_t lDestHeight = -1, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                      std::uint32_t eRop = gdi::srcCopy);
    gdi::Dc hdc() const { return dc_; }
    gdi::Hbitmap hDib() const { return dib_; }
    std::uint8_t* DIBSectionBitsPtr() const { return m_lPtr; }
    const gdi::BitmapInfoHeader& header() const { return header_; }

    // Fills every pixel with random values: grey levels, or random green and
    // red over no blue. Reseeds random from the clock first.
    void RandomiseBits(bool bGray, RandomGenerator& random);
    // Back to empty: the previous bitmap is put back, the section deleted,
    // then the context. The header stays.
    void ClearUp();
    // A new surface of lNewWidth x lNewHeight holding this picture, scaled
    // bilinearly when the size differs; null when it cannot be made. Throws
    // std::out_of_range for a source less than 2 x 2 pixels being scaled.
    std::shared_ptr<cDIBSection> Resample(std::int32_t lNewHeight, std::int32_t lNewWidth);

    // Cuts the picture along plan and writes every tile as
    // workingfolder/Tavrelfiles/<name>.jpg at quality, bottom band first,
    // left to right. Tiles are encoded straight from this surface's memory
    // through bounds-checked views, on two cores where there are two; write,
    // when given, is called for each tile instead, one after another. Errors
    // end the cutting at that tile and reach the caller; the tiles before it
    // stay on disk. A plan that does not fit the picture is a Failure before
    // anything is written. segments (whole JPEG marker segments, such as
    // the picture's colour profile) go into every tile encoded here, right
    // after its SOI and JFIF markers; a given write gets the pixels only.
    // stored, when given, is told after each band's tiles are stored how
    // many memory rows from the first are done with.
    void partager(const MosaicPlan& plan, const std::filesystem::path& workingfolder, int quality,
                  const TileWriter& write = {}, std::string_view segments = {}, const BandsStored& stored = {}) const;

    // Gives the memory of the first memoryRows rows back to the system, for
    // a picture whose cut is done with them; their pixels read as black
    // afterwards.
    void GiveBackRowsBelow(std::int32_t memoryRows) const;

    // Has the memory of rows memory rows from firstMemoryRow made ready to be
    // written, on this thread, without changing a pixel: the thread that
    // decodes into them finds them ready.
    void PrepareRowsForWriting(std::int32_t firstMemoryRow, std::int32_t rows) const;

    // The pixels, bounds-checked; an empty view when the surface is empty.
    PixelView pixels() const;

private:
    void ResampleBilinear(cDIBSection& destination) const;

    gdi::BitmapInfoHeader header_{};
    gdi::Hbitmap dib_ = nullptr;
    gdi::Hbitmap previous_ = nullptr;
    gdi::Dc dc_ = nullptr;
};

}  // namespace tavrel
