/*
 * Sets up a scratch site folder and program folder and builds engine contexts over them from the
 * harness's options, message recorder, file system and random generator. It also wraps the
 * engine's lock and unlock calls so that tests can check the files those calls leave behind.
 */
#include "support/engineharness.h"

#include "engine/pagefiles.h"
#include "engine/sitelisting.h"

namespace tavrel::test {

EngineHarness::EngineHarness(FileSystem& fileSystem, std::uint64_t seed)
    : site(root / "site"), program(root / "program"), files(fileSystem), random(seed)
{
    fs::create_directories(site);
    fs::create_directories(backupFolder(program));
    // The constructor creates the backup folder in advance, alongside the site folder.
    options.KeyLength = 10;
}

EngineContext EngineHarness::context()
{
    return contextFor(site);
}

EngineContext EngineHarness::contextFor(const fs::path& siteFolder)
{
    return EngineContext{siteFolder, program, options, messages, files, random};
}

LockRequest EngineHarness::requestFor(const std::string& name)
{
    // A picture that is already locked shows up as name plus pageSuffix, so the request is made
    // for that page rather than for the bare name.
    const bool locked = fs::exists(site / (name + std::string(pageSuffix)));
    return tavrel::requestFor(nodeFor(locked ? name + std::string(pageSuffix) : name));
}

void EngineHarness::useMosaic(std::int16_t tileSize, std::int16_t quality)
{
    options.MosaicEnabled = optionTrue;
    options.TileWidth = options.TileHeight = tileSize;
    options.JpegQuality = quality;
}

bool EngineHarness::lock(const std::string& name)
{
    lockpicture(requestFor(name), context());
    return fs::exists(site / (name + std::string(pageSuffix))) && !fs::exists(site / name);
}

bool EngineHarness::unlock(const std::string& name)
{
    unlockpicture(requestFor(name), context());
    return fs::exists(site / name) && !fs::exists(site / (name + std::string(pageSuffix)));
}

}  // namespace tavrel::test
