/*
 * Handles the life cycle and pixel access of a cDIBSection through the gdi wrappers. Create makes
 * a memory context and a 24-bit section through CreateDIB, then selects the section in. It keeps
 * the bitmap it replaced so that ClearUp can put it back before deleting; the destructor calls
 * ClearUp. The block transfers copy between the surface's context and another, and
 * CreateFromPicture and CopyToClipboard build on them. pixels, GiveBackRowsBelow and
 * PrepareRowsForWriting work on the rows at m_lPtr, whose stride is BytesPerScanLine.
 */
#include "imaging/dibsection.h"

#include "platform/memorypages.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tavrel {

cDIBSection::~cDIBSection()
{
    ClearUp();
}

std::int32_t cDIBSection::getbitmapinfo() const
{
    return Height();
}

void cDIBSection::DATAGET(std::uint8_t**& bbb)
{
    bbb = &m_lPtr;
}

std::int32_t cDIBSection::BytesPerScanLine() const
{
    // The sum is done in 64 bits so that a huge width is caught before it wraps. For example,
    // width 5 gives 15 + 3 = 18, and clearing the low bits gives 16, the multiple of 4 at or above
    // 15.
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(header_.biWidth) + 3;
    if (bytes > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("picture row too long");
    return static_cast<std::int32_t>(bytes & ~std::int64_t{3});
}

bool cDIBSection::CreateDIB(gdi::Dc lhDC, std::int32_t lWidth, std::int32_t lHeight, gdi::Hbitmap& hDib)
{
    header_ = {};
    header_.biSize = 40;
    header_.biWidth = lWidth;
    header_.biHeight = lHeight;
    header_.biPlanes = 1;
    header_.biBitCount = 24;
    header_.biCompression = gdi::biRgb;
    // Height times stride is taken in 64 bits and checked against the signed 32-bit range before
    // it becomes biSizeImage.
    const std::int64_t size = static_cast<std::int64_t>(lHeight) * BytesPerScanLine();
    if (size > std::numeric_limits<std::int32_t>::max() || size < std::numeric_limits<std::int32_t>::min())
        throw std::overflow_error("picture too large for one surface");
    header_.biSizeImage = static_cast<std::uint32_t>(size);
    void* bits = nullptr;
    hDib = gdi::createDIBSection(lhDC, header_, gdi::dibRgbColors, &bits);
    m_lPtr = static_cast<std::uint8_t*>(bits);
    return hDib != nullptr;
}

bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight)
{
    ClearUp();
    dc_ = gdi::createCompatibleDC(nullptr);
    if (!dc_)
        return false;
    bool made = false;
    try {
        made = CreateDIB(dc_, lWidth, lHeight, dib_);
    } catch (const std::overflow_error&) {
        // CreateDIB throws before any section exists. Deleting the context made above leaves the
        // surface empty before the error passes on.
        gdi::deleteDC(dc_);
        dc_ = nullptr;
        throw;
    }
    if (made) {
        previous_ = gdi::selectObject(dc_, dib_);
        return true;
    }
    gdi::deleteDC(dc_);
    dc_ = nullptr;
    return false;
}

void cDIBSection::ClearUp()
{
    if (dc_) {
        if (dib_) {
            // GDI cannot delete a bitmap that is still selected into a context, so the section is
            // swapped out first.
            gdi::selectObject(dc_, previous_);
            gdi::deleteObject(dib_);
        }
        gdi::deleteDC(dc_);
    }
    // The handles and m_lPtr are reset in every case. header_ is kept, so Width and Height still
    // report the last requested size.
    dc_ = nullptr;
    dib_ = nullptr;
    previous_ = nullptr;
    m_lPtr = nullptr;
}

void cDIBSection::LoadPictureBlt(gdi::Dc lhDC, std::int32_t lSrcLeft, std::int32_t lSrcTop, std::int32_t lSrcWidth,
                                 std::int32_t lSrcHeight, std::uint32_t eRop)
{
    if (lSrcWidth < 0)
        lSrcWidth = Width();
    if (lSrcHeight < 0)
        lSrcHeight = Height();
    gdi::bitBlt(dc_, 0, 0, lSrcWidth, lSrcHeight, lhDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::PaintPicture(gdi::Dc lhDC, std::int32_t lDestLeft, std::int32_t lDestTop, std::int32_t lDestWidth,
                               std::int32_t lDestHeight, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                               std::uint32_t eRop)
{
    if (lDestWidth < 0)
        lDestWidth = Width();
    if (lDestHeight < 0)
        lDestHeight = Height();
    gdi::bitBlt(lhDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, dc_, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::CreateFromPicture(gdi::Hbitmap picThis)
{
    gdi::BitmapRecord record;
    // If the bitmap can't be read, the surface is left untouched; if Create fails, it is left
    // empty.
    if (!gdi::getObject(picThis, record) || !Create(record.bmWidth, record.bmHeight))
        return;
    gdi::Dc desktop = gdi::getDesktopDC();
    if (!desktop)
        return;
    gdi::Dc memory = gdi::createCompatibleDC(desktop);
    // The desktop context is needed only to make a compatible memory context, so it is released at
    // once.
    gdi::releaseDC(desktop);
    if (!memory)
        return;
    gdi::Hbitmap old = gdi::selectObject(memory, picThis);
    LoadPictureBlt(memory, 0, 0, -1, -1, gdi::srcCopy);
    gdi::selectObject(memory, old);
    gdi::deleteDC(memory);
}

bool cDIBSection::CopyToClipboard(bool bAsDIB, MessageSink* messages)
{
    gdi::Dc desktop = gdi::getDesktopDC();
    if (!desktop)
        return false;
    bool copied = false;
    gdi::Dc memory = gdi::createCompatibleDC(desktop);
    if (memory) {
        if (bAsDIB) {
            if (messages)
                messages->warning(Message("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"));
        } else if (gdi::Hbitmap bitmap = gdi::createCompatibleBitmap(desktop, Width(), Height())) {
            gdi::Hbitmap old = gdi::selectObject(memory, bitmap);
            PaintPicture(memory, 0, 0, -1, -1, 0, 0, gdi::srcCopy);
            gdi::selectObject(memory, old);
            // On success the clipboard takes the bitmap, so it is deleted here only when the
            // clipboard could not be opened.
            if (gdi::openClipboard()) {
                gdi::emptyClipboard();
                copied = gdi::setClipboardBitmap(bitmap);
                gdi::closeClipboard();
            } else {
                gdi::deleteObject(bitmap);
            }
        }
        gdi::deleteDC(memory);
    }
    gdi::releaseDC(desktop);
    return copied;
}

PixelView cDIBSection::pixels() const
{
    if (!m_lPtr)
        return {};
    return PixelView(m_lPtr, Width(), Height(), static_cast<std::size_t>(BytesPerScanLine()));
}

void cDIBSection::GiveBackRowsBelow(std::int32_t memoryRows) const
{
    if (!m_lPtr || memoryRows <= 0)
        return;
    // The count is clamped to the height, so a count past the last row gives back the whole buffer
    // and no more.
    const auto rows = static_cast<std::size_t>(std::min(memoryRows, Height()));
    giveBackPages(m_lPtr, rows * static_cast<std::size_t>(BytesPerScanLine()));
}

void cDIBSection::PrepareRowsForWriting(std::int32_t firstMemoryRow, std::int32_t rows) const
{
    // The span from firstMemoryRow for rows rows is clipped to rows 0 through Height() - 1. For
    // example, first -2, rows 5 and height 10 give rows 0 to 2.
    const std::int32_t first = std::max(firstMemoryRow, 0);
    const std::int32_t end = std::min(firstMemoryRow + rows, Height());
    if (!m_lPtr || end <= first)
        return;
    const auto stride = static_cast<std::size_t>(BytesPerScanLine());
    prepareForWriting(m_lPtr + static_cast<std::size_t>(first) * stride,
                      static_cast<std::size_t>(end - first) * stride);
}

}  // namespace tavrel
