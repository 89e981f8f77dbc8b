/*
 * Builds shell command lines for headless Chromium and Firefox, runs them in a scratch folder made
 * for each call, and reads back either a PNG screenshot or the serialized document from standard
 * output. Each run gets its own profile under that folder, so nothing carries over between calls.
 * A screenshot is checked against the viewport size the caller asked for, which is scaled by the
 * device factor only for Chromium. It is then returned as RGB32 so that tests compare pixels in
 * one format.
 */
#include "support/browser.h"

#include "support/scratch.h"

#include <QUrl>

#include <cstdio>
#include <stdexcept>

namespace tavrel::test {

namespace {

// %g gives the shortest form, so 1 becomes "1" and 1.25 becomes "1.25".
std::string scaleText(double scale)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", scale);
    return text;
}

// An empty shot path asks for --dump-dom, which prints the loaded document to standard output
// instead of writing a picture. The virtual time budget lets the page's timers run before the dump
// or the screenshot.
std::string chromiumCommand(const fs::path& profile, const fs::path& shot, const std::string& url, int width,
                            int height, double scale = 1)
{
    return std::string("chromium --headless --no-sandbox --disable-gpu --disable-quic")
           + " --no-first-run --disable-background-networking --disable-component-update --disable-sync"
           + " --hide-scrollbars --force-device-scale-factor=" + scaleText(scale) + " --allow-file-access-from-files"
           + " --run-all-compositor-stages-before-draw --virtual-time-budget=5000" + " --user-data-dir="
           + shellQuote(profile.string()) + " --window-size=" + std::to_string(width) + "," + std::to_string(height)
           + (shot.empty() ? std::string(" --dump-dom") : " --screenshot=" + shellQuote(shot.string())) + " "
           + shellQuote(url);
}

// Firefox takes its screenshot once the page has loaded (the page scripts
// write their tiles while the page is parsed, so the tiles are part of the
// load). A fresh profile with the start-up chores that reach for the network
// or write much turned off starts in a few seconds.
std::string firefoxCommand(const fs::path& profile, const fs::path& shot, const std::string& url, int width, int height,
                           double scale = 1)
{
    // The profile folder has to exist before user.js can be written into it.
    fs::create_directories(profile);
    std::string prefs;
    for (const char* pref : {
             "\"browser.shell.checkDefaultBrowser\", false",
             "\"browser.startup.homepage_override.mstone\", \"ignore\"",
             "\"browser.aboutwelcome.enabled\", false",
             "\"datareporting.policy.dataSubmissionEnabled\", false",
             "\"datareporting.healthreport.uploadEnabled\", false",
             "\"toolkit.telemetry.enabled\", false",
             "\"app.update.auto\", false",
             "\"app.normandy.enabled\", false",
             "\"extensions.update.enabled\", false",
             "\"extensions.autoDisableScopes\", 15",
             "\"extensions.enabledScopes\", 0",
             "\"browser.safebrowsing.malware.enabled\", false",
             "\"browser.safebrowsing.phishing.enabled\", false",
             "\"browser.safebrowsing.downloads.enabled\", false",
             "\"browser.safebrowsing.update.enabled\", false",
             "\"network.captive-portal-service.enabled\", false",
             "\"network.connectivity-service.enabled\", false",
             "\"browser.places.importBookmarksHTML\", false",
             "\"browser.region.update.enabled\", false",
             "\"media.gmp-manager.updateEnabled\", false",
         })
        prefs += std::string("user_pref(") + pref + ");\n";
    // The device scale goes in as a preference, since the Firefox command line built below carries
    // no scale flag.
    prefs += "user_pref(\"layout.css.devPixelsPerPx\", \"" + scaleText(scale) + "\");\n";
    // Firefox reads user.js from the profile at start-up, so these preferences apply to this fresh
    // profile only.
    writeBytes(profile / "user.js", prefs);
    // Its caches go into the scratch folder too, not into the user's home.
    return "timeout 60 env MOZ_CRASHREPORTER_DISABLE=1 XDG_CACHE_HOME=" + shellQuote((profile / "cache").string())
           + " firefox-esr --headless --no-remote -profile " + shellQuote(profile.string()) + " --screenshot "
           + shellQuote(shot.string()) + " --window-size=" + std::to_string(width) + "," + std::to_string(height) + " "
           + shellQuote(url);
}

}  // namespace

std::string browserName(Browser browser)
{
    return browser == Browser::Chromium ? "Chromium" : "Firefox";
}

void PrintTo(Browser browser, std::ostream* out)
{
    *out << browserName(browser);
}

std::string fileUrl(const std::filesystem::path& file)
{
    // Made absolute first because a file URL needs a full path; the encoded form percent-escapes
    // characters such as spaces.
    const auto path = QString::fromStdString(std::filesystem::absolute(file).string());
    return QUrl::fromLocalFile(path).toEncoded().toStdString();
}

QImage browserScreenshot(const std::filesystem::path& file, int width, int height, Browser browser)
{
    return browserScreenshotOf(fileUrl(file), width, height, browser);
}

std::string chromiumDom(const std::string& url, int width, int height, double scale)
{
    ScratchFolder scratch;
    // The empty shot path makes the command dump the DOM, which comes back in result.output; only
    // the first 2000 characters of standard error go into a failure's message.
    const auto result = runShell(chromiumCommand(scratch / "profile", {}, url, width, height, scale));
    if (result.status != 0)
        throw std::runtime_error("headless Chromium gave no document (status " + std::to_string(result.status)
                                 + "): " + result.errors.substr(0, 2000));
    return result.output;
}

QImage browserScreenshotOf(const std::string& url, int width, int height, Browser browser, double scale)
{
    ScratchFolder scratch;
    const auto shot = scratch / "shot.png";
    const auto result =
        runShell(browser == Browser::Chromium ? chromiumCommand(scratch / "profile", shot, url, width, height, scale)
                                              : firefoxCommand(scratch / "profile", shot, url, width, height, scale));
    // The file is read whether or not the browser succeeded. A missing or unreadable file gives a
    // null image, which the check below reports together with the exit status.
    QImage image(QString::fromStdString(shot.string()));
    if (result.status != 0 || image.isNull())
        throw std::runtime_error("headless " + browserName(browser) + " made no screenshot (status "
                                 + std::to_string(result.status) + "): " + result.errors.substr(0, 2000));
    // Firefox shows a scaled page in a screenshot of the viewport's size.
    const bool scaledShot = browser == Browser::Chromium && scale != 1;
    // Rounds to the nearest pixel: an 800 x 600 viewport at scale 1.5 must give 1200 x 900, and
    // 801 at 1.25 is 1001.25 plus 0.5, truncated to 1001.
    width = scaledShot ? static_cast<int>(width * scale + 0.5) : width;
    height = scaledShot ? static_cast<int>(height * scale + 0.5) : height;
    // A screenshot of another size means the window size was not applied, and pixel comparisons
    // against it would be misaligned.
    if (image.width() != width || image.height() != height)
        throw std::runtime_error("headless " + browserName(browser) + " made a screenshot of "
                                 + std::to_string(image.width()) + " x " + std::to_string(image.height())
                                 + ", not of its viewport");
    // Drops any alpha channel so every screenshot reaches the tests in the same format.
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tavrel::test
