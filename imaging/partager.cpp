// The tile cutter: cuts a surface along a mosaic plan into JPEG tiles.

#include "imaging/dibsection.h"
#include "imaging/jpegfile.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrel {

namespace {

struct TileJob {
    ConstPixelView view;
    std::filesystem::path file;
};

EncodedJpeg encodeTile(const TileJob& job, int quality)
{
    try {
        return EncodeJpegPixels(job.view, quality);
    } catch (const std::bad_alloc&) {
        return EncodedJpeg{{}, "not enough memory to encode"};
    }
}

// Encodes the tiles on this thread and, where there is a second core, on a
// helper thread (every other tile), and writes them on this thread in plan
// order. A failure stops the writing at that tile: the tiles before it are
// on disk, none after it.
void encodeAndWriteInOrder(const std::vector<TileJob>& jobs, int quality)
{
    bool helped = jobs.size() > 1 && std::thread::hardware_concurrency() > 1;
    std::vector<std::optional<EncodedJpeg>> encodedByHelper(jobs.size());
    std::mutex mutex;
    std::condition_variable encoded;
    std::atomic<bool> stop{false};
    std::thread helper;
    if (helped) {
        try {
            helper = std::thread([&] {
                for (std::size_t k = 1; k < jobs.size() && !stop; k += 2) {
                    EncodedJpeg tile = encodeTile(jobs[k], quality);
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        encodedByHelper[k] = std::move(tile);
                    }
                    encoded.notify_one();
                }
            });
        } catch (const std::system_error&) {
            helped = false;  // no second thread to be had: encode them all here
        }
    }
    struct JoinHelper {
        std::thread& thread;
        std::atomic<bool>& stop;
        ~JoinHelper()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    } joinHelper{helper, stop};

    for (std::size_t k = 0; k < jobs.size(); ++k) {
        EncodedJpeg tile;
        if (helped && k % 2 == 1) {
            std::unique_lock<std::mutex> lock(mutex);
            encoded.wait(lock, [&] { return encodedByHelper[k].has_value(); });
            tile = std::move(*encodedByHelper[k]);
            encodedByHelper[k].reset();
        } else {
            tile = encodeTile(jobs[k], quality);
        }
        StoreJpeg(tile, jobs[k].file);
    }
}

}  // namespace

void cDIBSection::partager(const MosaicPlan& plan, const std::filesystem::path& workingfolder, int quality,
                           const TileWriter& write) const
{
    const ConstPixelView picture = pixels();
    const std::filesystem::path tileFolder = workingfolder / "Tavrelfiles";
    // Plan row 1 is the band at memory row 0, the bottom of the picture.
    std::vector<TileJob> jobs;
    std::int32_t y = 0;
    for (std::int32_t r = 0; r < plan.rows; ++r) {
        const MosaicRow& row = plan.row.at(static_cast<std::size_t>(r));
        std::int32_t x = 0;
        for (std::int32_t c = 0; c < plan.cols; ++c) {
            const std::int32_t width = row.width.at(static_cast<std::size_t>(c));
            if (width < 1 || row.height < 1)
                throw Failure("the mosaic plan has an empty tile");
            try {
                jobs.push_back({picture.sub(x, y, width, row.height),
                                tileFolder / (row.name.at(static_cast<std::size_t>(c)) + ".jpg")});
            } catch (const std::out_of_range& outside) {
                throw Failure(std::string("the mosaic plan does not fit the picture: ") + outside.what());
            }
            x += width;
        }
        y += row.height;
    }
    if (!write) {
        encodeAndWriteInOrder(jobs, quality);
        return;
    }
    for (const auto& job : jobs)
        write(job.view, job.file, quality);
}

}  // namespace tavrel
