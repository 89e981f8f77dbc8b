#pragma once
// The mosaic stage of a lock: decides whether the picture is cut into
// up to 4 x 4 tiles and, if so, plans the cut and writes the tiles. A picture
// that is not cut is stored whole by the lock's plain copy.

#include "engine/decodepace.h"
#include "engine/engine.h"
#include "imaging/dibsection.h"
#include "imaging/jpegfile.h"
#include "imaging/mosaicplan.h"
#include "imaging/pictureformat.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

struct MosaicOutcome {
    int rows = 1;
    int cols = 1;
    bool written = false;         // the tiles are written; the lock skips its plain copy
    MosaicPlan plan;              // the plan of the tiles written
    bool opaque = false;          // no pixel of the tiles written is transparent
    std::vector<fs::path> tiles;  // the files written, for the lock to remove if it fails later
    // A picture that is not cut is only checked, and the lock copies it
    // while the check runs on another core; finishCheck shows what it found.
    std::future<std::vector<Message>> pendingCheck;
    // A JPEG that could not be read (the reader said why): it is not cut,
    // and the lock stores it whole.
    bool unreadable = false;
};

// Waits for the check of a picture that was not cut and shows its messages.
// Answers whether the picture proved unreadable (outcome.unreadable, or the
// check found fault with it).
bool finishCheck(MosaicOutcome& outcome, MessageSink& messages);

// A picture read for the stage, with the cut its size calls for: rows and
// cols of 1, 2 or 4 (both 1 when it is not cut).
// A JPEG to be cut, decoded: its pixels as a browser shows them, its colour
// profile, and what the reader had to say of it.
struct DecodedJpeg {
    std::shared_ptr<cDIBSection> surface;  // nothing when it could not be decoded
    std::string profile;
    std::vector<Message> messages;
};

struct MosaicCut {
    PictureFormat format = PictureFormat::Jpeg;
    fs::path source;               // where its bytes are read from
    std::optional<JpegData> jpeg;  // a JPEG, once read (nothing when it cannot be)
    std::string bytes;             // a PNG or WebP to be cut
    int rows = 1;
    int cols = 1;
    std::future<DecodedJpeg> decoded;         // a JPEG decoded ahead (see decodeAhead)
    std::future<std::vector<Message>> check;  // a JPEG that is not cut, checked ahead (see checkAhead)
    // Paces the decode of the picture after this one by this one's cut.
    CutPacer nextDecode;
};

// Starts decoding a JPEG that is to be cut on another thread, so that it is
// ready when its turn comes while the picture before it is cut on this one.
// Nothing happens for other pictures, or when no thread can be had.
// With a pace, the decode keeps pace with the cut of the picture before.
void decodeAhead(MosaicCut& cut, std::shared_ptr<DecodePace> pace = {});

// Starts the check of a JPEG that is not cut on another thread, so that it
// runs while the picture before it is stored; its messages are told in its
// turn, by finishCheck. Answers the bytes it checks, moved out of the cut
// (others may read them meanwhile); nothing, and nothing happens, for other
// pictures.
std::shared_ptr<const JpegData> checkAhead(MosaicCut& cut);

// Reads picture file source in format (a JPEG always, after the reader's
// message when it cannot; a PNG or WebP when the mosaic is on) and decides
// the cut from the size at which a browser shows it and the mosaic options.
// GIF and AVIF pictures are never cut.
// With firstLook, a JPEG's bytes may be only the beginning that holds its
// header: for deciding the cut, never for cutting.
MosaicCut prepareMosaic(PictureFormat format, const fs::path& source, const EngineContext& context,
                        bool firstLook = false);

// Runs the stage on a prepared picture with the accepted tile key, cutting
// it into cut.rows x cut.cols tiles (the lock may have made the cut coarser
// than prepareMosaic chose) of its own format (outcome.tiles, with the
// format's tile extension) that show it as a browser shows the picture: a
// JPEG turned by its EXIF orientation, every tile with the picture's colour
// profile, PNG and WebP tiles with their transparency.
//
// Messages reach context.messages: those of the check of a JPEG that is not
// cut through finishCheck; a picture that cannot be cut after all gets
// "<picture> is stored whole, not cut into a mosaic: <reason>". Every
// picture that is not cut is left for the plain copy. When the tiles cannot
// all be written, the ones written are removed and the Failure goes on.
MosaicOutcome runMosaicStage(MosaicCut cut, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write = {});

// Both steps for picture name of the site folder.
MosaicOutcome runMosaicStage(PictureFormat format, const std::string& name, const std::string& tileKey,
                             const EngineContext& context, const TileWriter& write = {});

// The same for a request: its format told by its name (a request whose
// isJpeg is true is a JPEG whatever its name).
MosaicOutcome runMosaicStage(const LockRequest& request, const std::string& tileKey, const EngineContext& context,
                             const TileWriter& write = {});

}  // namespace tavrel
