#pragma once
// Headless browsers for tests of what a browser shows.

#include <QImage>

#include <filesystem>
#include <ostream>
#include <string>

namespace tavrel::test {

enum class Browser { Chromium, Firefox };
inline constexpr Browser everyBrowser[] = {Browser::Chromium, Browser::Firefox};
std::string browserName(Browser browser);
// Prints the browser's name in test results.
void PrintTo(Browser browser, std::ostream* out);

// Opens file in the headless browser (a fresh profile each time) in a
// width x height viewport at scale 1 and returns the screenshot, taken when
// the page and its pictures have loaded. Throws when the browser is missing
// or fails.
QImage browserScreenshot(const std::filesystem::path& file, int width, int height, Browser browser = Browser::Chromium);

// The same for an address (file:// or http://) at device scale factor
// scale: Chromium's screenshot is then width x scale by height x scale
// pixels, Firefox's width x height.
QImage browserScreenshotOf(const std::string& url, int width, int height, Browser browser, double scale = 1);

// The document as headless Chromium holds it once the page has loaded and
// its timers have run (in virtual time), serialized.
std::string chromiumDom(const std::string& url, int width, int height, double scale = 1);

// The file:// URL of a local path.
std::string fileUrl(const std::filesystem::path& file);

}  // namespace tavrel::test
