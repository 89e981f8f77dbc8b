/*
 * Keeps each bitmap as a heap block of bottom-up 24-bit rows and each context as a record of the
 * bitmap it holds, with a pointer back from bitmap to context so that a selected bitmap is neither
 * deleted nor handed to the clipboard. Atomic counters follow every context and bitmap made or
 * freed, for tests to read. A new context holds a private 1 x 1 stock bitmap that is not counted
 * among live bitmaps. The clipboard is a hook and an open flag: openClipboard, then
 * setClipboardBitmap, then closeClipboard.
 */
#include "platform/gdi.h"

#include "platform/memorypages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace tavrel::gdi {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::unique_ptr<unsigned char[]> pixels;
    // The context holding this bitmap selected, or null; deleteObject and setClipboardBitmap
    // refuse the bitmap while this is set.
    DeviceContext* selectedInto = nullptr;
};

struct DeviceContext {
    Bitmap* selected = nullptr;
    // Owned by the context and freed with it in deleteDC.
    std::unique_ptr<Bitmap> stock;  // the 1 x 1 bitmap a new context holds
    bool desktop = false;
};

namespace {

// Counted from every thread that makes or frees a surface (pictures are
// decoded on more than one).
std::atomic<int> contexts{0};
std::atomic<int> bitmaps{0};
ClipboardHook clipboardHook;
bool clipboardOpen = false;

// 24-bit rows padded to 4 bytes; 0 when the picture is too large to hold.
std::size_t strideFor(int width)
{
    // Three bytes a pixel, rounded up to a multiple of 4: width 5 gives 15, then (15 + 3) & ~3 =
    // 16.
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

Bitmap* makeBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::size_t stride = strideFor(width);
    // Refuses a size whose stride times height would overflow, before the allocation multiplies
    // them.
    if (stride > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height))
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = stride;
    // nothrow new answers null instead of throwing; the unique_ptr then frees the Bitmap record.
    // The pixel bytes are left unset.
    bitmap->pixels.reset(new (std::nothrow) unsigned char[stride * static_cast<std::size_t>(height)]);
    if (!bitmap->pixels)
        return nullptr;
    preferLargePages(bitmap->pixels.get(), stride * static_cast<std::size_t>(height));
    // Counted only once the bitmap is whole, so a failure leaves the count as it was.
    ++bitmaps;
    return bitmap.release();
}

// Byte address of pixel (x, y) counted from the top-left corner.
unsigned char* pixelAt(Bitmap& bitmap, int x, int y)
{
    // Rows are stored bottom-up, so row y from the top is memory row height - 1 - y: in a 4-high
    // bitmap, y = 0 is memory row 3.
    const auto memoryRow = static_cast<std::size_t>(bitmap.height - 1 - y);
    return bitmap.pixels.get() + memoryRow * bitmap.stride + static_cast<std::size_t>(x) * 3;
}

}  // namespace

Dc createCompatibleDC(Dc)
{
    auto dc = std::make_unique<DeviceContext>();
    dc->stock.reset(makeBitmap(1, 1));
    if (!dc->stock)
        return nullptr;
    // makeBitmap counted it; taken back so that liveBitmaps shows only bitmaps a caller must
    // delete.
    --bitmaps;  // the stock bitmap belongs to the context
    dc->stock->selectedInto = dc.get();
    dc->selected = dc->stock.get();
    ++contexts;
    return dc.release();
}

bool deleteDC(Dc dc)
{
    // The desktop context is a static object, so it is never deleted.
    if (!dc || dc->desktop)
        return false;
    // Releases a caller's bitmap still selected here so that deleteObject can free it afterwards;
    // the stock bitmap goes with the context.
    if (dc->selected && dc->selected != dc->stock.get())
        dc->selected->selectedInto = nullptr;
    delete dc;
    --contexts;
    return true;
}

Hbitmap createDIBSection(Dc, const BitmapInfoHeader& header, unsigned usage, void** bits)
{
    if (bits)
        *bits = nullptr;
    // Only uncompressed one-plane 24-bit sections are made; a negative (top-down) height fails in
    // makeBitmap.
    if (usage != dibRgbColors || header.biBitCount != 24 || header.biCompression != biRgb || header.biPlanes != 1)
        return nullptr;
    Bitmap* bitmap = makeBitmap(header.biWidth, header.biHeight);
    if (bitmap && bits)
        *bits = bitmap->pixels.get();
    return bitmap;
}

Hbitmap createCompatibleBitmap(Dc, int width, int height)
{
    return makeBitmap(width, height);
}

Hbitmap selectObject(Dc dc, Hbitmap bitmap)
{
    // A bitmap held by another context is refused; selecting it again into the same context is
    // allowed.
    if (!dc || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != dc))
        return nullptr;
    Bitmap* previous = dc->selected;
    if (previous)
        previous->selectedInto = nullptr;
    bitmap->selectedInto = dc;
    dc->selected = bitmap;
    return previous;
}

bool deleteObject(Hbitmap bitmap)
{
    if (!bitmap || bitmap->selectedInto)
        return false;
    delete bitmap;
    --bitmaps;
    return true;
}

bool getObject(Hbitmap bitmap, BitmapRecord& record)
{
    if (!bitmap)
        return false;
    record.bmWidth = bitmap->width;
    record.bmHeight = bitmap->height;
    record.bmWidthBytes = static_cast<std::int32_t>(bitmap->stride);
    record.bmBitsPixel = 24;
    record.bmBits = bitmap->pixels.get();
    return true;
}

bool bitBlt(Dc target, int x, int y, int width, int height, Dc source, int sourceX, int sourceY, std::uint32_t rop)
{
    // srcCopy is the only operation; contexts without a selected bitmap, such as the desktop's,
    // fail here.
    if (!target || !source || !target->selected || !source->selected || rop != srcCopy)
        return false;
    Bitmap& to = *target->selected;
    Bitmap& from = *source->selected;
    // Clip the rectangle to both bitmaps.
    long long left = 0, top = 0, right = width, bottom = height;
    // Each bound is narrowed by both bitmaps: x = -2, width 10, target width 6, source width 20,
    // sourceX 0 gives left 2 and right min(10, 8, 20) = 8, so 6 pixels land at target x 0 to 5.
    left = std::max({left, -static_cast<long long>(x), -static_cast<long long>(sourceX)});
    top = std::max({top, -static_cast<long long>(y), -static_cast<long long>(sourceY)});
    right = std::min({right, static_cast<long long>(to.width) - x, static_cast<long long>(from.width) - sourceX});
    bottom = std::min({bottom, static_cast<long long>(to.height) - y, static_cast<long long>(from.height) - sourceY});
    // A rectangle clipped to nothing counts as done.
    if (right <= left || bottom <= top)
        return true;
    const auto bytes = static_cast<std::size_t>(right - left) * 3;
    for (long long row = top; row < bottom; ++row) {
        // memmove keeps each row whole even when source and target rows overlap in one bitmap.
        std::memmove(pixelAt(to, static_cast<int>(x + left), static_cast<int>(y + row)),
                     pixelAt(from, static_cast<int>(sourceX + left), static_cast<int>(sourceY + row)), bytes);
    }
    return true;
}

Dc getDesktopDC()
{
    // Marked desktop so that deleteDC refuses it; it holds no bitmap.
    static DeviceContext desktop = [] {
        DeviceContext dc;
        dc.desktop = true;
        return dc;
    }();
    return &desktop;
}

void releaseDC(Dc) {}

void setClipboardHook(ClipboardHook hook)
{
    clipboardHook = std::move(hook);
}

bool openClipboard()
{
    // Opening needs a hook and is refused again until closeClipboard.
    if (!clipboardHook || clipboardOpen)
        return false;
    clipboardOpen = true;
    return true;
}

bool emptyClipboard()
{
    // Nothing is kept here to empty: the call only tells whether the clipboard is open.
    return clipboardOpen;
}

bool setClipboardBitmap(Hbitmap bitmap)
{
    // A refused bitmap stays with the caller; a selected one must be deselected first.
    if (!clipboardOpen || !bitmap || !clipboardHook || bitmap->selectedInto)
        return false;
    const bool taken =
        clipboardHook(bitmap->width, bitmap->height, bitmap->pixels.get(), static_cast<int>(bitmap->stride));
    // Deleted whether or not the hook took it, so the hook must copy the pixels it keeps before it
    // returns.
    deleteObject(bitmap);  // the clipboard owns what it was given
    return taken;
}

bool closeClipboard()
{
    // Closing a clipboard that is not open answers false.
    const bool wasOpen = clipboardOpen;
    clipboardOpen = false;
    return wasOpen;
}

int liveDeviceContexts()
{
    return contexts;
}

int liveBitmaps()
{
    return bitmaps;
}

}  // namespace tavrel::gdi
