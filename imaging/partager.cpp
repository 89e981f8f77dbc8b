// The tile cutter: cuts a surface along a mosaic plan into JPEG tiles.

#include "imaging/dibsection.h"
#include "imaging/jpegfile.h"

namespace tavrel {

void cDIBSection::partager(const MosaicPlan& plan, const std::filesystem::path& workingfolder, int quality,
                           const TileWriter& write) const
{
    const ConstPixelView picture = pixels();
    const std::filesystem::path tileFolder = workingfolder / "Tavrelfiles";
    // Plan row 1 is the band at memory row 0, the bottom of the picture.
    std::int32_t y = 0;
    for (std::int32_t r = 0; r < plan.rows; ++r) {
        const MosaicRow& row = plan.row.at(static_cast<std::size_t>(r));
        std::int32_t x = 0;
        for (std::int32_t c = 0; c < plan.cols; ++c) {
            const std::int32_t width = row.width.at(static_cast<std::size_t>(c));
            if (width < 1 || row.height < 1)
                throw Failure("the mosaic plan has an empty tile");
            ConstPixelView tile;
            try {
                tile = picture.sub(x, y, width, row.height);
            } catch (const std::out_of_range& outside) {
                throw Failure(std::string("the mosaic plan does not fit the picture: ") + outside.what());
            }
            const auto file = tileFolder / (row.name.at(static_cast<std::size_t>(c)) + ".jpg");
            if (write)
                write(tile, file, quality);
            else
                WriteJpegPixels(tile, file, quality);
            x += width;
        }
        y += row.height;
    }
}

} // namespace tavrel
