#include "imaging/mosaicplan.h"

#include "platform/failure.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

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

std::vector<PlannedTile> plannedTiles(const MosaicPlan& plan)
{
    std::vector<PlannedTile> tiles;
    std::int32_t fromBottom = 0;
    for (std::int32_t r = 0; r < plan.rows; ++r) {
        const MosaicRow& row = plan.row.at(static_cast<std::size_t>(r));
        std::int32_t x = 0;
        for (std::int32_t c = 0; c < plan.cols; ++c) {
            const std::int32_t width = row.width.at(static_cast<std::size_t>(c));
            if (width < 1 || row.height < 1)
                throw Failure(Message("the mosaic plan has an empty tile"));
            tiles.push_back({x, fromBottom, width, row.height});
            x += width;
        }
        fromBottom += row.height;
    }
    return tiles;
}

}  // namespace tavrel
