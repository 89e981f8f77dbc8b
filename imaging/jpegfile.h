#pragma once
// The JPEG bridge between pixel surfaces and JPEG files.
//
// The reader shows its own messages (titled "Tavrel" by the window):
//   "Failed to read JPG <file>"          missing file, or not a JPEG
//   "Cannot create DIB for <file>: <why>" no surface of the picture's size
//   "Cannot read Image Data from file."  truncated or corrupt picture data
// and answers false. The writer raises JpegWriteError instead.

#include "imaging/dibsection.h"
#include "platform/failure.h"
#include "platform/messages.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Pictures whose decoded pixels would take more memory than this are
// refused before anything is allocated, whatever their header claims.
inline constexpr std::uint64_t largestDecodedPicture = std::uint64_t{1} << 30;

// Error 26001 of the JPEG writer. description() is the writer's own text;
// what() is the message for the user: shown when given, else the
// description with the cause when one is known.
class JpegWriteError : public Failure {
public:
    JpegWriteError(std::string description, const std::string& cause, Message shown = {});
    int number() const { return 26001; }
    // The running executable's name followed by ".mIntelJPEGLibrary".
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    std::string description_;
    std::string source_;
};

// A JPEG file read into memory, with its stored picture size and what its
// markers say about showing it.
struct JpegData {
    std::vector<std::uint8_t> bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool cmyk = false;             // CMYK or YCCK colours
    int orientation = 1;           // EXIF orientation, 1 to 8
    std::string iccSegments;       // its ICC_PROFILE segments, whole and in order
    std::size_t profileBytes = 0;  // what they take in the file, also when too many to keep
};

// Reads file and its header; nothing (after "Failed to read JPG <file>")
// when it cannot be read or is no JPEG.
std::optional<JpegData> LoadJpegFile(const std::filesystem::path& file, MessageSink& messages);

// LoadJpegFile for a first look at a picture's size, orientation and
// colours: reads only the beginning of the file when its header is there,
// so bytes may hold only that beginning; the whole file otherwise, with the
// same messages.
std::optional<JpegData> LoadJpegHeader(const std::filesystem::path& file, MessageSink& messages);

// Creates surface to decode a width x height picture into; false when no
// sound picture needs that much memory (a header may claim any size) or it
// cannot be had.
bool CreateDecodeSurface(cDIBSection& surface, std::int32_t width, std::int32_t height);

// The reader's message when no surface of width x height can be had for
// file, with the reason: a size no picture has, more than any sound picture
// needs, or no memory for it.
Message cannotCreateDib(const std::filesystem::path& file, std::int32_t width, std::int32_t height);

// Decodes jpeg into surface, which it creates, at 1/denominator of its size
// (1, 2, 4 or 8), as stored (the orientation is not applied); false after a
// message. A CMYK picture is read in the colours a browser shows for it
// without a colour profile.
bool DecodeJpegData(cDIBSection& surface, const JpegData& jpeg, const std::filesystem::path& file,
                    MessageSink& messages, int denominator = 1);

// What DecodeJpegData at an eighth of the size says of jpeg (its messages
// and its answer), without making the pixels when the data reads cleanly:
// whether the picture can be read, at a fraction of a decode's cost.
bool CheckJpegData(const JpegData& jpeg, const std::filesystem::path& file, MessageSink& messages);

// Reads the whole picture of file into surface; true when it was read.
bool ReadJpegFile(cDIBSection& surface, const std::filesystem::path& file, MessageSink& messages);

// Writes the surface's picture to file at quality, and answers true. A file
// it replaces keeps its permission bits and its access and modification
// times (a creation time cannot be set on every platform). Throws
// JpegWriteError when encoding or writing fails; a failure to delete the
// replaced file throws Failure before anything is written.
bool WriteJpegFile(const cDIBSection& surface, const std::filesystem::path& file, int quality);

// The same for any rectangle of pixels: what the tile cutter writes.
// segments (whole marker segments, such as a colour profile's) are put into
// the file right after its SOI and JFIF markers.
void WriteJpegPixels(ConstPixelView view, const std::filesystem::path& file, int quality,
                     std::string_view segments = {});

// WriteJpegPixels in two halves, so that tiles can be encoded on several
// threads and still be written one after another: EncodeJpegPixels may run
// on any thread; StoreJpeg writes the result (or raises its error) as
// WriteJpegPixels would.
struct EncodedJpeg {
    std::vector<std::uint8_t> bytes;
    std::string error;  // the codec's complaint; empty when encoded
};
EncodedJpeg EncodeJpegPixels(ConstPixelView view, int quality, std::string_view segments = {});
void StoreJpeg(const EncodedJpeg& jpeg, const std::filesystem::path& file);

// Writes the bytes of an encoded tile of any format to file as StoreJpeg
// does; its failures are Failures "Failed to save to <kind> <file>", kind
// being "JPG" (then a JpegWriteError), "PNG" or "WebP".
void StoreTileBytes(const EncodedJpeg& tile, const std::filesystem::path& file, std::string_view kind);

}  // namespace tavrel
