/*
 * Connects files on disk with pixel surfaces through jpegcodec. Reading loads the bytes, header
 * and metadata into a JpegData. It then checks that the claimed size and the data length can make
 * a picture before any surface is created, and decodes. Each reading failure is reported as a
 * message and a false answer. Writing encodes the pixels, optionally splices in marker segments,
 * and stores the bytes, raising JpegWriteError or Failure when anything fails. EncodeJpegPixels
 * and StoreJpeg split the writing in two, so encoding can run on several threads while storing
 * stays in order.
 */
#include "imaging/jpegfile.h"

#include "imaging/jpegbands.h"
#include "imaging/jpegcodec.h"
#include "imaging/metadata.h"
#include "platform/filesystem.h"
#include "platform/programfolder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tavrel {

namespace {

[[noreturn]] void failWrite(const std::filesystem::path& file, int code, const std::string& cause,
                            std::string_view kind)
{
    // For JPG the description ends with the code: -1 for a codec complaint, otherwise the write's
    // error number. The user sees the path and the cause; other kinds raise a plain Failure that
    // names the kind, the path and the cause.
    if (kind == "JPG")
        // The description carries the code as the writer's error always
        // has; the user reads the file and the cause apart.
        throw JpegWriteError("Failed to save to JPG " + displayPath(file) + std::to_string(code), cause,
                             Message("Failed to save to JPG %1: %2", displayPath(file), cause));
    throw Failure(Message("Failed to save to %1 %2 (%3)", kind, displayPath(file), cause));
}

}  // namespace

// A non-empty shown wins. Otherwise the text is the description alone when no cause is known, or
// "description (cause)".
JpegWriteError::JpegWriteError(std::string description, const std::string& cause, Message shown)
    : Failure(!shown.empty()  ? std::move(shown)
              : cause.empty() ? Message::verbatim(description)
                              : Message("%1 (%2)", description, cause)),
      description_(std::move(description)), source_(executableName() + ".mIntelJPEGLibrary")
{
}

namespace {

// Up to limit bytes of file (all of it when limit is 0); nothing when it
// cannot be read.
std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file, std::uintmax_t limit = 0)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The size comes from fileSize, not from the stream, so a file that shrinks after it is
    // measured makes the read fail and gives nothing. An empty file gives an empty vector.
    std::uintmax_t size = 0;
    try {
        size = fileSize(file);
    } catch (const Failure&) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(limit > 0 ? std::min(size, limit) : size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return std::nullopt;
    return bytes;
}

// The JPEG in bytes with what its header and metadata say; nothing when
// bytes hold no JPEG header.
std::optional<JpegData> jpegOf(std::vector<std::uint8_t> bytes)
{
    const auto header = jpegcodec::readHeader(bytes.data(), bytes.size());
    if (!header)
        return std::nullopt;
    JpegData jpeg;
    jpeg.width = header->width;
    jpeg.height = header->height;
    jpeg.cmyk = header->cmyk;
    auto metadata = readJpegMetadata(bytes.data(), bytes.size());
    jpeg.orientation = metadata.orientation;
    jpeg.iccSegments = std::move(metadata.iccSegments);
    jpeg.profileBytes = storedProfileBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Moved last, after every reader of bytes has run.
    jpeg.bytes = std::move(bytes);
    return jpeg;
}

}  // namespace

std::optional<JpegData> LoadJpegHeader(const std::filesystem::path& file, MessageSink& messages)
{
    // Enough for the markers before the frame header of nearly every photo,
    // colour profile and preview included.
    constexpr std::uintmax_t beginning = 256 * 1024;
    int code = 0;
    if (jpegcodec::available(code)) {
        // A result shorter than 256 KiB means the file was smaller; it is then read again whole by
        // LoadJpegFile. The same happens to a beginning that holds no header, and to an
        // unavailable codec, so that LoadJpegFile's warnings are shown.
        if (auto bytes = readBytes(file, beginning); bytes && bytes->size() == beginning) {
            if (auto jpeg = jpegOf(std::move(*bytes)))
                return jpeg;
        }
    }
    return LoadJpegFile(file, messages);
}

std::optional<JpegData> LoadJpegFile(const std::filesystem::path& file, MessageSink& messages)
{
    int code = 0;
    if (!jpegcodec::available(code)) {
        messages.warning(Message("Failed to initialise the IJL library: %1", std::to_string(code)));
        return std::nullopt;
    }
    auto bytes = readBytes(file);
    auto jpeg = bytes ? jpegOf(std::move(*bytes)) : std::nullopt;
    if (!jpeg)
        messages.warning(Message("Failed to read JPG %1", displayPath(file)));
    return jpeg;
}

namespace {

// A header may claim any size; refuse what no sound picture needs before
// asking for the memory.
bool decodableSize(std::int32_t width, std::int32_t height)
{
    // Rows take three bytes per pixel, rounded up to a multiple of four and computed in 64 bits so
    // no width overflows: width 5 gives (15 + 3) & ~3 = 16 bytes.
    const std::uint64_t stride = (3 * static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t{3};
    return width > 0 && height > 0 && stride * static_cast<std::uint64_t>(height) <= largestDecodedPicture;
}

}  // namespace

bool CreateDecodeSurface(cDIBSection& surface, std::int32_t width, std::int32_t height)
{
    return decodableSize(width, height) && surface.Create(width, height);
}

Message cannotCreateDib(const std::filesystem::path& file, std::int32_t width, std::int32_t height)
{
    const std::string shown = displayPath(file);
    const std::string across = std::to_string(width);
    const std::string down = std::to_string(height);
    // The reasons are tried in decodableSize's order, and max keeps a negative width out of the
    // stride. For 20000 x 20000 the picture needs 60000 x 20000 = 1.2e9 bytes, which is over the
    // limit, so the second message names 1024 MiB.
    const std::uint64_t stride = (3 * static_cast<std::uint64_t>(std::max(width, 0)) + 3) & ~std::uint64_t{3};
    if (width <= 0 || height <= 0)
        return Message("Cannot create DIB for %1: its header claims %2 x %3 pixels", shown, across, down);
    if (stride * static_cast<std::uint64_t>(height) > largestDecodedPicture)
        return Message("Cannot create DIB for %1: %2 x %3 pixels need more than the %4 MiB that one picture may take",
                       shown, across, down, std::to_string(largestDecodedPicture >> 20));
    return Message("Cannot create DIB for %1: there is not enough memory for %2 x %3 pixels", shown, across, down);
}

bool DecodeJpegData(cDIBSection& surface, const JpegData& jpeg, const std::filesystem::path& file,
                    MessageSink& messages, int denominator)
{
    const auto size = jpegcodec::scaledSize({jpeg.width, jpeg.height}, denominator);
    // The length check runs only for a size that could be decoded, so an impossible size reaches
    // the surface message below. It compares against the full stored size, not the scaled one.
    if (decodableSize(size.width, size.height)
        && !jpegDataCanFill(jpeg.bytes.data(), jpeg.bytes.size(), jpeg.width, jpeg.height)) {
        messages.warning(Message("Cannot read Image Data from file."));
        return false;
    }
    if (!CreateDecodeSurface(surface, size.width, size.height)) {
        messages.warning(cannotCreateDib(file, size.width, size.height));
        return false;
    }
    if (jpegcodec::decode(jpeg.bytes.data(), jpeg.bytes.size(), surface.pixels(), jpeg.cmyk)) {
        messages.warning(Message("Cannot read Image Data from file."));
        return false;
    }
    return true;
}

bool CheckJpegData(const JpegData& jpeg, const std::filesystem::path& file, MessageSink& messages)
{
    // An eighth is the smallest of the scales decode accepts, so the fallback decode costs least.
    constexpr int denominator = 8;
    const auto size = jpegcodec::scaledSize({jpeg.width, jpeg.height}, denominator);
    if (decodableSize(size.width, size.height)
        && jpegDataCanFill(jpeg.bytes.data(), jpeg.bytes.size(), jpeg.width, jpeg.height)
        && jpegbands::readsCleanly(jpeg.bytes.data(), jpeg.bytes.size(), jpeg.cmyk))
        return true;
    // Something to complain of, or a picture the quick look leaves alone:
    // the decode tells it as it always has.
    cDIBSection surface;
    // The surface is local and dropped on return; only the messages and the answer remain.
    return DecodeJpegData(surface, jpeg, file, messages, denominator);
}

bool ReadJpegFile(cDIBSection& surface, const std::filesystem::path& file, MessageSink& messages)
{
    const auto jpeg = LoadJpegFile(file, messages);
    return jpeg && DecodeJpegData(surface, *jpeg, file, messages);
}

namespace {

void checkCodec()
{
    int code = 0;
    // Raised before any encoding, so an unavailable codec reports its start-up failure rather than
    // an encoder complaint.
    if (!jpegcodec::available(code))
        throw JpegWriteError("Failed to initialise the IJL library: " + std::to_string(code), "",
                             Message("Failed to initialise the IJL library: %1", std::to_string(code)));
}

// Writes bytes to file; a file it replaces keeps its attributes.
void storeBytes(const std::uint8_t* data, std::size_t size, const std::string& codecError,
                const std::filesystem::path& file, std::string_view kind = "JPG")
{
    // Attributes are read before the old file is replaced and given back after the new bytes are
    // written; a file that did not exist before gets none.
    const auto kept = fileAttributes(file);
    if (kept)
        removeToReplace(file);  // a folder is never deleted for a tile
    if (!codecError.empty())
        failWrite(file, -1, codecError, kind);
    // writeFileUnflushed answers 0 or an error number, which strerror turns into the cause.
    if (const int error = writeFileUnflushed(file, data, size))
        failWrite(file, error, std::strerror(error), kind);
    if (kept)
        giveAttributes(file, *kept);
}

}  // namespace

void WriteJpegPixels(ConstPixelView view, const std::filesystem::path& file, int quality, std::string_view segments)
{
    checkCodec();
    // Splicing in segments needs a copy, so that case goes through EncodeJpegPixels and StoreJpeg.
    // Without segments, the thread's encode buffer is written as it is, with no copy.
    if (!segments.empty()) {
        StoreJpeg(EncodeJpegPixels(view, quality, segments), file);
        return;
    }
    const auto encoded = jpegcodec::encode(view, quality);
    storeBytes(encoded.data, encoded.size, encoded.error, file);
}

EncodedJpeg EncodeJpegPixels(ConstPixelView view, int quality, std::string_view segments)
{
    // The codec's bytes live in this thread's reusable buffer, so they are copied into jpeg.bytes
    // here. That lets the result be stored after the same thread has encoded again.
    const auto encoded = jpegcodec::encode(view, quality);
    EncodedJpeg jpeg;
    jpeg.error = encoded.error;
    if (!encoded.error.empty())
        return jpeg;
    if (segments.empty())
        jpeg.bytes.assign(encoded.data, encoded.data + encoded.size);
    else
        jpeg.bytes = withJpegSegments(encoded.data, encoded.size, segments);
    return jpeg;
}

void StoreJpeg(const EncodedJpeg& jpeg, const std::filesystem::path& file)
{
    checkCodec();
    storeBytes(jpeg.bytes.data(), jpeg.bytes.size(), jpeg.error, file);
}

void StoreTileBytes(const EncodedJpeg& tile, const std::filesystem::path& file, std::string_view kind)
{
    // PNG and WebP tiles do not go through the JPEG codec, so only JPG checks it.
    if (kind == "JPG")
        checkCodec();
    storeBytes(tile.bytes.data(), tile.bytes.size(), tile.error, file, kind);
}

bool WriteJpegFile(const cDIBSection& surface, const std::filesystem::path& file, int quality)
{
    // Failures arrive as exceptions, so the answer is always true.
    WriteJpegPixels(surface.pixels(), file, quality);
    return true;
}

}  // namespace tavrel
