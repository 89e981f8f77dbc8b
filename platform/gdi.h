#pragma once
// A small stand-in for the few drawing calls the pixel surface makes:
// memory device contexts, 24-bit DIB section memory, selecting a bitmap into
// a context, block transfer, the screen and desktop contexts, and the
// clipboard. Every bitmap of this layer is 24-bit blue-green-red, rows
// bottom-up, each row padded to a multiple of 4 bytes. Failures answer a null
// handle or false, never an exception.

#include <cstdint>
#include <functional>

namespace tavrel::gdi {

struct DeviceContext;
struct Bitmap;
using Dc = DeviceContext*;
using Hbitmap = Bitmap*;

inline constexpr std::uint32_t srcCopy = 0x00CC0020;  // the only raster operation supported
inline constexpr unsigned dibRgbColors = 0;
inline constexpr std::uint32_t biRgb = 0;

// The header of a device-independent bitmap, as the surface fills it.
struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows bottom-up
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// What getObject tells of a bitmap.
struct BitmapRecord {
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// A memory context compatible with reference (the screen when null). It
// starts with a 1 x 1 stock bitmap selected. Null on failure.
Dc createCompatibleDC(Dc reference);
bool deleteDC(Dc dc);

// A 24-bit BI_RGB section of header's size; *bits receives its pixel memory
// (null on failure). Null when a side is not positive, the format is not
// 24-bit BI_RGB, or the memory cannot be had.
Hbitmap createDIBSection(Dc dc, const BitmapInfoHeader& header, unsigned usage, void** bits);
// A bitmap in the screen's format (here also 24-bit), contents unset.
Hbitmap createCompatibleBitmap(Dc dc, int width, int height);
// Selects bitmap into dc; answers the bitmap selected before (null on failure).
Hbitmap selectObject(Dc dc, Hbitmap bitmap);
// Deletes a bitmap that no context holds selected.
bool deleteObject(Hbitmap bitmap);
bool getObject(Hbitmap bitmap, BitmapRecord& record);

// Copies width x height pixels from source at (sourceX, sourceY) to target at
// (x, y); coordinates are from the top-left corner, and the rectangle is
// clipped to both bitmaps.
bool bitBlt(Dc target, int x, int y, int width, int height, Dc source, int sourceX, int sourceY, std::uint32_t rop);

// The desktop window's context, to be given back with releaseDC.
Dc getDesktopDC();
void releaseDC(Dc dc);

// The clipboard. It opens only while a hook is installed (the window installs
// one that hands the picture to the system clipboard).
using ClipboardHook = std::function<bool(int width, int height, const unsigned char* bottomUpBgr, int stride)>;
void setClipboardHook(ClipboardHook hook);
bool openClipboard();
bool emptyClipboard();
// Hands bitmap (not selected anywhere) to the clipboard, which owns it afterwards.
bool setClipboardBitmap(Hbitmap bitmap);
bool closeClipboard();

// Contexts and bitmaps alive now, for tests of what a surface releases.
int liveDeviceContexts();
int liveBitmaps();

}  // namespace tavrel::gdi
