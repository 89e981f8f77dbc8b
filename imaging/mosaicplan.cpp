#include "imaging/mosaicplan.h"

#include "platform/failure.h"

namespace tavrel {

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
