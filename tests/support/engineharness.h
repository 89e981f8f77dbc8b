#pragma once
// A site folder and a program folder in scratch space, with an engine
// context over them that records the messages the engine shows.

#include "engine/engine.h"
#include "support/scratch.h"

#include <string>
#include <vector>

namespace tavrel::test {

class RecordedMessages : public MessageSink {
public:
    void warning(const Message& message) override
    {
        texts.push_back(message.text());
        messages.push_back(message);
    }
    std::vector<std::string> texts;  // their English texts
    std::vector<Message> messages;
};

struct EngineHarness {
    explicit EngineHarness(FileSystem& fileSystem = realFileSystem(), std::uint64_t seed = 1);

    EngineContext context();
    EngineContext contextFor(const fs::path& siteFolder);
    // Lock or unlock name as the navigator would ask for it now. The
    // engine's Failure goes on; true when the site folder then shows the
    // picture locked (its protected page there, the picture gone) or
    // unlocked (the picture there, its page gone).
    bool lock(const std::string& name);
    bool unlock(const std::string& name);
    LockRequest requestFor(const std::string& name);
    // Turns the mosaic on with tiles of tileSize pixels, encoded at quality.
    void useMosaic(std::int16_t tileSize, std::int16_t quality = 90);

    ScratchFolder root;
    fs::path site;
    fs::path program;
    ProtectionOptions options;
    RecordedMessages messages;
    FileSystem& files;
    RandomGenerator random;
};

}  // namespace tavrel::test
