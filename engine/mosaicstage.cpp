#include "engine/mosaicstage.h"

#include "engine/fileset.h"
#include "imaging/jpegfile.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

std::shared_ptr<cDIBSection> surfaceOfLastLock;
MosaicPlan planOfLastMosaic;

// The cut is decided from the header; a picture that is not cut is only
// checked, with a decode at an eighth of its size, which reads every byte of
// its data as a full decode would.
constexpr int checkingScale = 8;

// Keeps the messages of a check that runs off the calling thread.
class CollectedMessages : public MessageSink {
public:
    void warning(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

std::future<std::vector<std::string>> startCheck(std::shared_ptr<cDIBSection> surface, JpegData jpeg,
                                                 const fs::path& picture)
{
    auto check = [surface, picture](const JpegData& data) {
        CollectedMessages messages;
        DecodeJpegData(*surface, data, picture, messages, checkingScale);
        return messages.texts;
    };
    try {
        return std::async(std::launch::async, [check, data = std::move(jpeg)] { return check(data); });
    } catch (const std::system_error&) {
        // No second thread to be had: check here and now.
        std::promise<std::vector<std::string>> done;
        done.set_value(check(jpeg));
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

// A band height or tile width drawn around side / count, kept between 1 and
// what leaves a pixel for each of the parts still to come.
std::int32_t drawnPart(std::int32_t side, std::int32_t count, std::int32_t remaining, std::int32_t partsAfter, double u)
{
    const double drawn = std::floor(side * u / 10 + static_cast<double>(side) / count - side / 20.0);
    return static_cast<std::int32_t>(std::clamp<double>(drawn, 1, remaining - partsAfter));
}

}  // namespace

std::int16_t tilecount(double ratio)
{
    if (!(ratio >= 1))  // also a ratio that is not a number
        ratio = 1;
    ratio = std::ceil(ratio);
    if (ratio == 3)
        ratio = 4;
    if (ratio > 4)
        ratio = 4;
    return static_cast<std::int16_t>(ratio);
}

MosaicPlan planmosaic(std::int32_t width, std::int32_t height, double cols, double rows, const std::string& tileKey,
                      RandomGenerator& random)
{
    random.seedFromTimeOfDay();
    MosaicPlan plan;
    plan.cols = static_cast<std::int32_t>(cols);
    plan.rows = static_cast<std::int32_t>(rows);
    const auto digits = static_cast<std::size_t>(64 / (plan.cols * plan.rows));
    std::size_t position = 0;
    std::int32_t heightLeft = height;
    for (std::int32_t r = 1; r <= plan.rows; ++r) {
        MosaicRow& row = plan.row[static_cast<std::size_t>(r - 1)];
        row.height =
            r < plan.rows ? drawnPart(height, plan.rows, heightLeft, plan.rows - r, random.next()) : heightLeft;
        heightLeft -= row.height;
        std::int32_t widthLeft = width;
        for (std::int32_t c = 1; c <= plan.cols; ++c) {
            auto& tileWidth = row.width[static_cast<std::size_t>(c - 1)];
            tileWidth =
                c < plan.cols ? drawnPart(width, plan.cols, widthLeft, plan.cols - c, random.next()) : widthLeft;
            widthLeft -= tileWidth;
            // Slice (r - 1) x cols + c is shown in table row r from the top,
            // which is plan row rows + 1 - r from the bottom.
            plan.row[static_cast<std::size_t>(plan.rows - r)].name[static_cast<std::size_t>(c - 1)] =
                tileKey.substr(position, digits);
            position += digits;
        }
    }
    return plan;
}

MosaicCut prepareMosaic(const fs::path& source, const EngineContext& context)
{
    MosaicCut cut;
    cut.jpeg = LoadJpegFile(source, context.messages);
    if (!cut.jpeg)
        return cut;
    const ProtectionOptions& options = context.options;
    const std::int32_t width = cut.jpeg->width;
    const std::int32_t height = cut.jpeg->height;
    if (options.MosaicEnabled == optionTrue && (height > options.TileHeight || width > options.TileWidth)) {
        cut.cols = fitCount(tilecount(static_cast<double>(width) / options.TileWidth), width);
        cut.rows = fitCount(tilecount(static_cast<double>(height) / options.TileHeight), height);
    }
    return cut;
}

MosaicOutcome runMosaicStage(MosaicCut cut, const fs::path& source, const std::string& tileKey,
                             const EngineContext& context, const TileWriter& write)
{
    MosaicOutcome outcome;
    surfaceOfLastLock = std::make_shared<cDIBSection>();
    cDIBSection& surface = *surfaceOfLastLock;
    if (!cut.jpeg)
        return outcome;
    if (cut.rows * cut.cols <= 1) {
        outcome.pendingCheck = startCheck(surfaceOfLastLock, std::move(*cut.jpeg), source);
        return outcome;
    }
    const std::int32_t width = cut.jpeg->width;
    const std::int32_t height = cut.jpeg->height;
    if (!DecodeJpegData(surface, *cut.jpeg, source, context.messages))
        return outcome;
    cut.jpeg.reset();  // the encoded bytes are not needed while the tiles are written

    planOfLastMosaic = planmosaic(width, height, cut.cols, cut.rows, tileKey, context.random);
    const fs::path tiles = tileFolderOf(context.workingfolder);
    for (std::int32_t r = 0; r < cut.rows; ++r) {
        for (std::int32_t c = 0; c < cut.cols; ++c)
            outcome.tiles.push_back(
                tiles
                / tileFileName(planOfLastMosaic.row[static_cast<std::size_t>(r)].name[static_cast<std::size_t>(c)],
                               true));
    }
    try {
        surface.partager(planOfLastMosaic, context.workingfolder, context.options.JpegQuality, write);
    } catch (const std::exception&) {
        // The tile names were free when the key was drawn: whatever bears
        // them now was written by this lock.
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
    outcome.rows = cut.rows;
    outcome.cols = cut.cols;
    outcome.written = true;
    return outcome;
}

MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write)
{
    const fs::path picture = context.workingfolder / request.name;
    return runMosaicStage(prepareMosaic(picture, context), picture, tileKey, context, write);
}

void finishCheck(MosaicOutcome& outcome, MessageSink& messages)
{
    if (!outcome.pendingCheck.valid())
        return;
    for (const auto& text : outcome.pendingCheck.get())
        messages.warning(text);
}

std::shared_ptr<cDIBSection> currentSurface()
{
    return surfaceOfLastLock;
}

const MosaicPlan& currentPlan()
{
    return planOfLastMosaic;
}

}  // namespace tavrel
