#pragma once
// Headless Chromium for tests of what a browser shows.

#include <QImage>

#include <filesystem>

namespace tavrel::test {

// Opens file in headless Chromium in a width x height viewport at scale 1
// and returns the screenshot. Throws when Chromium is missing or fails.
QImage browserScreenshot(const std::filesystem::path& file, int width, int height);

// The file:// URL of a local path.
std::string fileUrl(const std::filesystem::path& file);

}  // namespace tavrel::test
