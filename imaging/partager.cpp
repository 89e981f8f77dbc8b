// The tile cutter: cuts a surface along a mosaic plan into JPEG tiles.

#include "imaging/dibsection.h"
#include "imaging/jpegfile.h"
#include "imaging/picturecut.h"
#include "imaging/tileorder.h"
#include "platform/names.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrel {

namespace {

// Turns running out of memory into an EncodedJpeg carrying an error message, so the failure
// reaches store as a tile result; this matters on the helper thread, where an escaping exception
// would end the program. Other exceptions still propagate.
EncodedJpeg encodeCatchingMemory(const std::function<EncodedJpeg(std::size_t)>& encode, std::size_t k)
{
    try {
        return encode(k);
    } catch (const std::bad_alloc&) {
        return EncodedJpeg{{}, "not enough memory to encode"};
    }
}

// firstMemoryRow is the tile's fromBottom, the surface memory row where its band starts.
struct TileJob {
    ConstPixelView view;
    std::filesystem::path file;
    std::int32_t firstMemoryRow = 0;
};

}  // namespace

// The helper thread encodes the odd indices and this thread the even ones, but store is always
// called on this thread in order 0 to count - 1; with count 5 the helper does 1 and 3, and this
// thread does 0, 2 and 4.
void encodeAndStoreInOrder(std::size_t count, const std::function<EncodedJpeg(std::size_t)>& encode,
                           const std::function<void(std::size_t, const EncodedJpeg&)>& store)
{
    bool helped = count > 1 && std::thread::hardware_concurrency() > 1;
    // Slots are filled by the helper under the mutex and emptied here once stored.
    std::vector<std::optional<EncodedJpeg>> encodedByHelper(count);
    std::mutex mutex;
    std::condition_variable encoded;
    std::atomic<bool> stop{false};
    std::thread helper;
    if (helped) {
        try {
            helper = std::thread([&] {
                // stop ends the helper early when this thread leaves the loop, for instance when
                // encode or store throws here.
                for (std::size_t k = 1; k < count && !stop; k += 2) {
                    EncodedJpeg tile = encodeCatchingMemory(encode, k);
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
    // The helper captures these locals by reference, so it is stopped and joined before they go
    // out of scope on every exit path.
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

    for (std::size_t k = 0; k < count; ++k) {
        EncodedJpeg tile;
        if (helped && k % 2 == 1) {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a notify that comes before the wait, and spurious wakeups.
            encoded.wait(lock, [&] { return encodedByHelper[k].has_value(); });
            tile = std::move(*encodedByHelper[k]);
            encodedByHelper[k].reset();
        } else {
            tile = encodeCatchingMemory(encode, k);
        }
        store(k, tile);
    }
}

void cDIBSection::partager(const MosaicPlan& plan, const std::filesystem::path& workingfolder, int quality,
                           const TileWriter& write, std::string_view segments, const BandsStored& stored) const
{
    const ConstPixelView picture = pixels();
    const auto files = tileFiles(plan, PictureFormat::Jpeg, workingfolder / std::string(tileFolderName));
    // Plan row 1 is the band at memory row 0, the bottom of the picture.
    std::vector<TileJob> jobs;
    for (const auto& tile : plannedTiles(plan)) {
        // Any out_of_range from sub or from files.at is reported as a plan that does not fit the
        // picture.
        try {
            jobs.push_back({picture.sub(tile.x, tile.fromBottom, tile.width, tile.height), files.at(jobs.size()),
                            tile.fromBottom});
        } catch (const std::out_of_range& outside) {
            throw Failure(Message("the mosaic plan does not fit the picture: %1", outside.what()));
        }
    }
    if (!write) {
        // With cols 2, stored is called after tiles 1, 3, and so on, each time with the top memory
        // row of the band just finished.
        const auto cols = static_cast<std::size_t>(plan.cols);
        encodeAndStoreInOrder(
            jobs.size(), [&](std::size_t k) { return EncodeJpegPixels(jobs[k].view, quality, segments); },
            [&](std::size_t k, const EncodedJpeg& tile) {
                StoreJpeg(tile, jobs[k].file);
                // Tiles are stored in order, so every band up to this one is
                // written and read no more.
                if (stored && k % cols == cols - 1)
                    stored(jobs[k].firstMemoryRow + jobs[k].view.height());
            });
        return;
    }
    // With a writer, tiles are written one at a time on this thread, without segments and without
    // calling stored.
    for (const auto& job : jobs)
        write(job.view, job.file, quality);
}

}  // namespace tavrel
