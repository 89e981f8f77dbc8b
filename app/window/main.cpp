// tavrel: the window.

#include "platform/gdi.h"
#include "platform/programfolder.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
#ifndef _WIN32
    // The embedded browser's sandbox refuses to start as root; tests and CI
    // run as root, so the program says so itself rather than have everyone
    // know the variable.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tavrel");
    QApplication::setApplicationVersion(
        QString("%1.%2.%3").arg(TAVREL_VERSION_MAJOR).arg(TAVREL_VERSION_MINOR).arg(TAVREL_VERSION_PATCH));
    QApplication::setWindowIcon(QIcon(QString::fromStdString((tavrel::executableFolder() / "tavrel.png").string())));

    // A surface copied to the clipboard lands on the desktop's clipboard.
    tavrel::gdi::setClipboardHook([](int width, int height, const unsigned char* bottomUpBgr, int stride) {
        QImage picture(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = bottomUpBgr + static_cast<std::size_t>(height - 1 - y) * stride;
            unsigned char* out = picture.scanLine(y);
            for (int x = 0; x < width; ++x) {
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            }
        }
        QGuiApplication::clipboard()->setImage(picture);
        return true;
    });

    const auto installFolder = tavrel::executableFolder();
    tavrel::ui::frmMain window(installFolder, tavrel::dataFolderFor(installFolder));
    window.show();
    return application.exec();
}
