#include "engine/mosaicstage.h"

#include "engine/fileset.h"
#include "imaging/jpegbands.h"
#include "imaging/jpegfile.h"
#include "imaging/metadata.h"
#include "imaging/orientation.h"
#include "imaging/picturecut.h"
#include "platform/failure.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// The cut is decided from the header; a picture that is not cut is only
// checked: its data is read to the end as a decode at an eighth of its size
// would, with that decode's messages, but no pixel is made unless the check
// finds fault.
std::future<std::vector<Message>> startCheck(std::shared_ptr<const JpegData> jpeg, const fs::path& picture)
{
    auto check = [picture](const JpegData& data) {
        CollectedMessages messages;
        CheckJpegData(data, picture, messages);
        return messages.texts;
    };
    try {
        return std::async(std::launch::async, [check, jpeg]() mutable {
            auto texts = check(*jpeg);
            jpeg.reset();  // the task is kept with its result
            return texts;
        });
    } catch (const std::system_error&) {
        // No second thread to be had: check here and now.
        std::promise<std::vector<Message>> done;
        done.set_value(check(*jpeg));
        return done.get_future();
    }
}

// The largest of 4, 2, 1 that is not above count and leaves each tile a pixel.
std::int32_t fitCount(std::int32_t count, std::int32_t side)
{
    while (count > 1 && count > side)
        count /= 2;
    return count;
}

// True when no pixel of pixels lets anything show through.
bool isOpaque(const Raster& pixels)
{
    if (pixels.layout() != PixelLayout::Rgba)
        return true;
    for (std::int32_t y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* row = pixels.row(y);
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            if (row[4 * x + 3] != 255)
                return false;
        }
    }
    return true;
}

// Whether a picture shown width x height is cut with the options.
bool toBeCut(const ProtectionOptions& options, std::int32_t width, std::int32_t height)
{
    return options.MosaicEnabled == optionTrue && (height > options.TileHeight || width > options.TileWidth);
}

// Plans the mosaic of a width x height picture (as shown) in the cut's rows
// and cols and records the plan and the files it will write in outcome.
void planCut(MosaicOutcome& outcome, const MosaicCut& cut, std::int32_t width, std::int32_t height,
             const std::string& tileKey, const EngineContext& context)
{
    outcome.plan = planmosaic(width, height, cut.cols, cut.rows, tileKey, context.random);
    outcome.rows = cut.rows;
    outcome.cols = cut.cols;
    outcome.tiles = tileFiles(outcome.plan, cut.format, tileFolderOf(context.workingfolder));
}

// Runs cut; when it fails, removes whatever bears the names of the tiles
// (they were free when the key was drawn, so this lock wrote it) and
// passes the failure on.
template <typename Cut>
void cutOrCleanUp(MosaicOutcome& outcome, const EngineContext& context, Cut cut)
{
    try {
        cut();
    } catch (const std::exception&) {
        for (const auto& tile : outcome.tiles) {
            try {
                if (context.files.isRegularFile(tile))
                    context.files.removeFile(tile);
            } catch (const Failure&) {
                // The lock's record names the tile: the recovery removes it.
            }
        }
        throw;
    }
    outcome.written = true;
}

void notCut(const fs::path& picture, const Message& reason, const EngineContext& context)
{
    context.messages.warning(Message("%1 is stored whole, not cut into a mosaic: %2", displayPath(picture), reason));
}

// Tiles go without a colour profile larger than largestTileProfile: says so.
void warnOfLeftOutProfile(const fs::path& picture, std::size_t profile, const EngineContext& context)
{
    if (profile > largestTileProfile)
        context.messages.warning(
            Message("%1: its colour profile of %2 bytes is too large to go with every tile; the tiles show it in sRGB",
                    displayPath(picture), std::to_string(profile)));
}

// A picture that only the general cutter handles: PNG, WebP, CMYK JPEG.
MosaicOutcome cutGeneral(const MosaicCut& cut, const std::string& bytes, const std::string& tileKey,
                         const EngineContext& context)
{
    MosaicOutcome outcome;
    auto decoded = decodeForMosaic(cut.format, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (auto* reason = std::get_if<std::string>(&decoded)) {
        notCut(cut.source, Message::verbatim(*reason), context);
        return outcome;
    }
    const MosaicPicture& shown = std::get<MosaicPicture>(decoded);
    warnOfLeftOutProfile(cut.source, storedProfileBytes(bytes), context);
    planCut(outcome, cut, shown.pixels.width(), shown.pixels.height(), tileKey, context);
    outcome.opaque = isOpaque(shown.pixels);
    cutOrCleanUp(outcome, context, [&] {
        cutPicture(shown, outcome.plan, tileFolderOf(context.workingfolder), context.options.JpegQuality);
    });
    return outcome;
}

// The surface an upright JPEG is decoded into band by band, made (not yet
// filled) on the thread that starts the decode; nothing when the picture
// needs the usual decoder.
std::shared_ptr<cDIBSection> surfaceForBands(const JpegData& jpeg)
{
    if (jpeg.orientation != 1 || jpeg.cmyk
        || !jpegDataCanFill(jpeg.bytes.data(), jpeg.bytes.size(), jpeg.width, jpeg.height))
        return nullptr;
    auto surface = std::make_shared<cDIBSection>();
    if (!CreateDecodeSurface(*surface, jpeg.width, jpeg.height))
        return nullptr;
    return surface;
}

// Decodes jpeg into surface band by band, each band once pace allows it;
// false when the picture needs the usual decoder after all.
bool decodePaced(const JpegData& jpeg, const cDIBSection& surface, DecodePace& pace)
{
    const double height = jpeg.height;
    return jpegbands::decode(jpeg.bytes.data(), jpeg.bytes.size(), surface.pixels(),
                             [&](std::int32_t rowsAfter) { pace.waitToDecode(rowsAfter / height); });
}

// Decodes a JPEG to be cut and turns it as a browser shows it; with a pace,
// band by band as the cut before it allows.
DecodedJpeg decodeForCut(JpegData jpeg, const fs::path& source, DecodePace* pace = nullptr,
                         std::shared_ptr<cDIBSection> bands = nullptr)
{
    DecodedJpeg decoded;
    CollectedMessages messages;
    if (pace) {
        if (bands && decodePaced(jpeg, *bands, *pace)) {
            decoded.profile = std::move(jpeg.iccSegments);
            decoded.surface = std::move(bands);
            return decoded;
        }
        pace->waitToDecode(1.0);  // the usual decoder holds the whole picture at once
    }
    auto surface = std::make_shared<cDIBSection>();
    if (DecodeJpegData(*surface, jpeg, source, messages)) {
        decoded.profile = std::move(jpeg.iccSegments);
        const int orientation = jpeg.orientation;
        jpeg.bytes = {};  // not needed while the picture is turned
        if (orientation != 1) {
            const bool quarterTurn = orientation >= 5;  // 5 to 8 swap width and height
            const auto width = quarterTurn ? surface->Height() : surface->Width();
            const auto height = quarterTurn ? surface->Width() : surface->Height();
            surface = orientedSurface(*surface, orientation);
            if (!surface)
                messages.warning(cannotCreateDib(source, width, height));
        }
        decoded.surface = std::move(surface);
    }
    decoded.messages = std::move(messages.texts);
    return decoded;
}

MosaicOutcome runJpegStage(MosaicCut cut, const std::string& tileKey, const EngineContext& context,
                           const TileWriter& write)
{
    MosaicOutcome outcome;
    if (cut.check.valid()) {
        outcome.pendingCheck = std::move(cut.check);
        return outcome;
    }
    if (!cut.jpeg) {
        outcome.unreadable = true;
        return outcome;
    }
    if (cut.rows * cut.cols <= 1) {
        outcome.pendingCheck = startCheck(std::make_shared<const JpegData>(std::move(*cut.jpeg)), cut.source);
        return outcome;
    }
    // The picture is cut as a browser shows it: turned by its orientation.
    const int orientation = cut.jpeg->orientation;
    const std::int32_t width = swapsSides(orientation) ? cut.jpeg->height : cut.jpeg->width;
    const std::int32_t height = swapsSides(orientation) ? cut.jpeg->width : cut.jpeg->height;
    if (cut.jpeg->cmyk) {
        // Its tiles are CMYK JPEGs too, so that they keep what the colour
        // profile says of the picture's inks.
        const std::string bytes(cut.jpeg->bytes.begin(), cut.jpeg->bytes.end());
        cut.jpeg.reset();
        return cutGeneral(cut, bytes, tileKey, context);
    }
    warnOfLeftOutProfile(cut.source, cut.jpeg->profileBytes, context);
    DecodedJpeg decoded = cut.decoded.valid() ? cut.decoded.get() : decodeForCut(std::move(*cut.jpeg), cut.source);
    cut.jpeg.reset();  // the encoded bytes are not needed while the tiles are written
    for (const auto& text : decoded.messages)
        context.messages.warning(text);
    if (!decoded.surface) {
        outcome.unreadable = true;
        return outcome;
    }
    // The stage holds the decoded picture while it cuts it; the memory of its
    // pixels goes back to the system band by band as its tiles are written,
    // and the rest when the stage returns.
    const std::shared_ptr<cDIBSection> surface = std::move(decoded.surface);

    planCut(outcome, cut, width, height, tileKey, context);
    outcome.opaque = true;  // a JPEG has no transparency
    // Each band's memory goes as soon as its tiles are stored, and the next
    // picture of the batch may decode as much more.
    const BandsStored stored = [&](std::int32_t memoryRows) {
        surface->GiveBackRowsBelow(memoryRows);
        cut.nextDecode.reached(static_cast<double>(memoryRows) / surface->Height());
    };
    cutOrCleanUp(outcome, context, [&] {
        surface->partager(outcome.plan, context.workingfolder, context.options.JpegQuality, write, decoded.profile,
                          stored);
    });
    return outcome;
}

// The cut for a picture shown width x height: 1 x 1 unless it is cut.
void decideCut(MosaicCut& cut, const ProtectionOptions& options, std::int32_t width, std::int32_t height)
{
    if (!toBeCut(options, width, height))
        return;
    cut.cols = fitCount(tilecount(static_cast<double>(width) / options.TileWidth), width);
    cut.rows = fitCount(tilecount(static_cast<double>(height) / options.TileHeight), height);
}

}  // namespace

MosaicCut prepareMosaic(PictureFormat format, const fs::path& source, const EngineContext& context, bool firstLook)
{
    MosaicCut cut;
    cut.format = format;
    cut.source = source;
    if (format == PictureFormat::Jpeg) {
        cut.jpeg = firstLook ? LoadJpegHeader(source, context.messages) : LoadJpegFile(source, context.messages);
        if (cut.jpeg) {
            const bool swapped = swapsSides(cut.jpeg->orientation);
            decideCut(cut, context.options, swapped ? cut.jpeg->height : cut.jpeg->width,
                      swapped ? cut.jpeg->width : cut.jpeg->height);
        }
        return cut;
    }
    if (!mosaicCanCut(format) || context.options.MosaicEnabled != optionTrue)
        return cut;
    std::string bytes = context.files.readFile(source);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = shownPictureSize(format, data, bytes.size());
    if (!size) {
        notCut(source, Message("it is no %1 picture that can be read", formatName(format)), context);
        return cut;
    }
    decideCut(cut, context.options, size->width, size->height);
    if (cut.rows * cut.cols > 1)
        cut.bytes = std::move(bytes);
    return cut;
}

namespace {

// A picture's bytes, moved out, with a copy of its header's fields, which
// stay behind for the cut.
JpegData takeBytes(JpegData& jpeg)
{
    JpegData data;
    data.bytes = std::move(jpeg.bytes);
    data.width = jpeg.width;
    data.height = jpeg.height;
    data.orientation = jpeg.orientation;
    data.cmyk = jpeg.cmyk;
    return data;
}

}  // namespace

void decodeAhead(MosaicCut& cut, std::shared_ptr<DecodePace> pace)
{
    if (cut.format != PictureFormat::Jpeg || !cut.jpeg || cut.jpeg->cmyk || cut.rows * cut.cols <= 1
        || cut.decoded.valid())
        return;
    JpegData data = takeBytes(*cut.jpeg);
    data.iccSegments = std::move(cut.jpeg->iccSegments);
    // The pages of the rows the decode may write are made ready on this
    // thread (the cut's), as the cut allows them, so that the decode, the
    // longer of the two, spends no time on them.
    std::shared_ptr<cDIBSection> bands = pace ? surfaceForBands(data) : nullptr;
    if (bands) {
        const std::int32_t height = bands->Height();
        pace->whenAllowed([bands, height](double from, double to) {
            const auto top = static_cast<std::int32_t>(from * height);
            const auto bottom = static_cast<std::int32_t>(std::ceil(to * height));
            bands->PrepareRowsForWriting(height - bottom, bottom - top);  // rows are stored bottom-up
        });
    }
    try {
        cut.decoded =
            std::async(std::launch::async, [data = std::move(data), source = cut.source, pace, bands]() mutable {
                return decodeForCut(std::move(data), source, pace.get(), std::move(bands));
            });
    } catch (const std::system_error&) {
        // No second thread to be had: it is decoded in its turn.
        if (pace)
            pace->whenAllowed({});
        return;
    }
    if (bands)
        bands->PrepareRowsForWriting(static_cast<std::int32_t>(bands->Height() * (1 - DecodePace::lead)),
                                     bands->Height());
}

std::shared_ptr<const JpegData> checkAhead(MosaicCut& cut)
{
    if (cut.format != PictureFormat::Jpeg || !cut.jpeg || cut.rows * cut.cols > 1 || cut.check.valid())
        return nullptr;
    auto checked = std::make_shared<const JpegData>(takeBytes(*cut.jpeg));
    cut.check = startCheck(checked, cut.source);
    return checked;
}

MosaicOutcome runMosaicStage(MosaicCut cut, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write)
{
    if (cut.format == PictureFormat::Jpeg)
        return runJpegStage(std::move(cut), tileKey, context, write);
    if (cut.rows * cut.cols <= 1 || cut.bytes.empty())
        return {};
    const std::string bytes = std::move(cut.bytes);
    return cutGeneral(cut, bytes, tileKey, context);
}

MosaicOutcome runMosaicStage(PictureFormat format, const std::string& name, const std::string& tileKey,
                             const EngineContext& context, const TileWriter& write)
{
    return runMosaicStage(prepareMosaic(format, context.workingfolder / name, context), tileKey, context, write);
}

MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write)
{
    const auto format = request.isJpeg ? PictureFormat::Jpeg : pictureFormatOf(request.name);
    if (!format)
        return {};
    return runMosaicStage(*format, request.name, tileKey, context, write);
}

bool finishCheck(MosaicOutcome& outcome, MessageSink& messages)
{
    if (!outcome.pendingCheck.valid())
        return outcome.unreadable;
    const auto texts = outcome.pendingCheck.get();
    for (const auto& text : texts)
        messages.warning(text);
    return outcome.unreadable || !texts.empty();
}

}  // namespace tavrel
