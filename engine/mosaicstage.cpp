#include "engine/mosaicstage.h"

namespace tavrel {

MosaicOutcome runMosaicStage(const LockRequest&, const std::string&, const EngineContext&)
{
    return {};
}

} // namespace tavrel
