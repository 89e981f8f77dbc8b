#include "support/browser.h"

#include "support/scratch.h"

#include <QUrl>

#include <stdexcept>

namespace tavrel::test {

std::string fileUrl(const std::filesystem::path& file)
{
    const auto path = QString::fromStdString(std::filesystem::absolute(file).string());
    return QUrl::fromLocalFile(path).toEncoded().toStdString();
}

QImage browserScreenshot(const std::filesystem::path& file, int width, int height)
{
    ScratchFolder profile;
    const auto shot = profile / "shot.png";
    const std::string command =
        std::string("chromium --headless --no-sandbox --disable-gpu --disable-quic")
        + " --no-first-run --disable-background-networking --disable-component-update --disable-sync"
        + " --hide-scrollbars --force-device-scale-factor=1 --allow-file-access-from-files"
        + " --run-all-compositor-stages-before-draw --virtual-time-budget=5000"
        + " --user-data-dir=" + shellQuote((profile / "profile").string()) + " --window-size=" + std::to_string(width)
        + "," + std::to_string(height) + " --screenshot=" + shellQuote(shot.string()) + " " + shellQuote(fileUrl(file));
    const auto result = runShell(command);
    QImage image(QString::fromStdString(shot.string()));
    if (result.status != 0 || image.isNull())
        throw std::runtime_error("headless chromium made no screenshot (status " + std::to_string(result.status)
                                 + "): " + result.errors.substr(0, 2000));
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace tavrel::test
