// tavrel: the window.

#include "platform/programfolder.h"
#include "ui/main/frmmain.h"

#include <QApplication>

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
    QApplication::setApplicationVersion(QString("%1.%2.%3").arg(TAVREL_VERSION_MAJOR).arg(TAVREL_VERSION_MINOR).arg(TAVREL_VERSION_PATCH));
    QApplication::setWindowIcon(QIcon(QString::fromStdString((tavrel::executableFolder() / "tavrel.png").string())));

    const auto installFolder = tavrel::executableFolder();
    tavrel::ui::frmMain window(installFolder, tavrel::dataFolderFor(installFolder));
    window.show();
    return application.exec();
}
