// tavrel: the window.
//   tavrel [--verbose] [FOLDER]
// opens the window on FOLDER, or on the folder it showed last.

#include "platform/gdi.h"
#include "platform/memorypages.h"
#include "platform/programfolder.h"
#include "ui/common/translations.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QImage>
#include <QLocale>
#include <QLoggingCategory>

#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The embedded browser reports its start-up (parameters, graphics, sandbox)
// on standard error. Those reports are for whoever asks: --verbose, or
// QT_LOGGING_RULES, which Qt reads after these rules and so overrides them.
void quietBrowser(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0)
            return;
    }
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false\n"
                                     "default.info=false");
    // The browser engine's own log: fatal errors only.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--log-level=3");
}

void describeArguments(QCommandLineParser& arguments)
{
    arguments.setApplicationDescription("Protects the pictures of a web site.");
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addOption({"verbose", "Show the embedded browser's start-up reports."});
    arguments.addPositionalArgument("folder", "The site folder to open.", "[folder]");
}

void nameApplication()
{
    QCoreApplication::setApplicationName("Tavrel");
    QCoreApplication::setApplicationVersion(
        QString("%1.%2.%3").arg(TAVREL_VERSION_MAJOR).arg(TAVREL_VERSION_MINOR).arg(TAVREL_VERSION_PATCH));
}

// True when the command line asks for the version or the help, which are
// printed without a window, and so without a display.
bool asksForTextOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            return false;
        for (const char* option : {"--version", "-v", "--help", "-h", "-?", "--help-all"}) {
            if (std::strcmp(argument, option) == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    tavrel::returnLargeBlocksWhenFreed();
#ifndef _WIN32
    // The embedded browser's sandbox refuses to start as root; tests and CI
    // run as root, so the program says so itself rather than have everyone
    // know the variable.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication application(argc, argv);
        nameApplication();
        QCommandLineParser arguments;
        describeArguments(arguments);
        arguments.process(application);  // prints the text and ends the program
        return 0;
    }
    quietBrowser(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    nameApplication();
    tavrel::ui::installTranslations(QLocale::system());

    QCommandLineParser arguments;
    describeArguments(arguments);
    arguments.process(application);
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
    const QStringList folders = arguments.positionalArguments();
    tavrel::ui::frmMain window(installFolder, tavrel::dataFolderFor(installFolder),
                               folders.isEmpty() ? QString() : folders.first());
    window.show();
    return application.exec();
}
