#include "engine/mosaicstage.h"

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

MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write)
{
    MosaicOutcome outcome;
    surfaceOfLastLock = std::make_shared<cDIBSection>();
    cDIBSection& surface = *surfaceOfLastLock;
    const fs::path picture = context.workingfolder / request.name;
    auto jpeg = LoadJpegFile(picture, context.messages);
    if (!jpeg)
        return outcome;

    const ProtectionOptions& options = context.options;
    const std::int32_t width = jpeg->width;
    const std::int32_t height = jpeg->height;
    if (!(options.MosaicEnabled == optionTrue && (height > options.TileHeight || width > options.TileWidth))) {
        outcome.pendingCheck = startCheck(surfaceOfLastLock, std::move(*jpeg), picture);
        return outcome;
    }
    if (!DecodeJpegData(surface, *jpeg, picture, context.messages))
        return outcome;
    jpeg.reset();  // the encoded bytes are not needed while the tiles are written

    const std::int32_t cols = fitCount(tilecount(static_cast<double>(width) / options.TileWidth), width);
    const std::int32_t rows = fitCount(tilecount(static_cast<double>(height) / options.TileHeight), height);
    planOfLastMosaic = planmosaic(width, height, cols, rows, tileKey, context.random);

    const fs::path tiles = tileFolder(context);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < cols; ++c)
            outcome.tiles.push_back(
                tiles / (planOfLastMosaic.row[static_cast<std::size_t>(r)].name[static_cast<std::size_t>(c)] + ".jpg"));
    }
    try {
        surface.partager(planOfLastMosaic, context.workingfolder, options.JpegQuality, write);
    } catch (const Failure&) {
        // The tile names were free when the key was drawn: whatever bears
        // them now was written by this lock.
        for (const auto& tile : outcome.tiles) {
            if (context.files.isRegularFile(tile))
                context.files.removeFile(tile);
        }
        throw;
    }
    outcome.rows = rows;
    outcome.cols = cols;
    outcome.written = true;
    return outcome;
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
