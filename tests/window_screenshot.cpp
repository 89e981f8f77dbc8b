// Makes the README's screenshot: the window with a locked picture in the
// viewer, on an example site in a home folder of its own, so that no folder
// of the machine that makes it shows: the folder list starts at that home.
//   window_screenshot OUTPUT.png

#include "support/pictures.h"
#include "support/scratch.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include <cstdio>

using namespace tavrel;

int main(int argc, char** argv)
{
    // Exactly one argument, the output file; a wrong count exits with 2, apart from the 1 of a
    // failed shot.
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    // Both must be set before QApplication is built: Qt WebEngine needs AA_ShareOpenGLContexts
    // before the application object exists.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    test::ScratchFolder scratch;
    // Settings go to the scratch folder, so the machine's own settings neither appear in the shot
    // nor get changed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((scratch / "settings").string()));
    const fs::path home = scratch / "home";
    // The status bar shows the site from the author's home: "~/Sites/my-site".
    qputenv("HOME", QByteArray::fromStdString((home / "author").string()));
    const fs::path sites = home / "author" / "Sites";
    const fs::path site = sites / "my-site";
    // my-site (with its images folder) and blog are created side by side under Sites, so the
    // folder list shows siblings.
    for (const char* folder : {"my-site/images", "blog"})
        fs::create_directories(sites / folder);
    fs::create_directories(home / "author" / "Documents");
    fs::create_directories(scratch / "program");
    test::writeJpeg(test::testPicture(420, 300), site / "photo.jpg", 92);
    test::writeJpeg(test::testPicture(300, 200), site / "holiday.jpg", 92);
    test::writeGif(test::testPicture(120, 80), site / "logo.gif");
    test::writeGif(test::testPicture(60, 40), site / "new.gif");

    // The options below are set after the window is built but before llock, so the lock uses them.
    ui::frmMain window(TAVREL_BUILD_DIR, scratch / "program", QString::fromStdString(site.string()));
    window.options().MosaicEnabled = -1;
    window.options().TileWidth = window.options().TileHeight = 199;
    window.options().JpegQuality = 90;
    window.options().KeyLength = 10;
    // Dir1 shows a sort proxy over a QFileSystemModel; the home index must be mapped through the
    // proxy, because setRootIndex takes an index of the view's own model.
    const auto* filter = qobject_cast<QSortFilterProxyModel*>(window.Dir1->model());
    const auto* folders = qobject_cast<QFileSystemModel*>(filter->sourceModel());
    window.Dir1->setRootIndex(filter->mapFromSource(folders->index(QString::fromStdString(home.string()))));
    window.show();
    // Items are picked by name, not position, so the order of the list does not matter.
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        const QString name = window.TreeView1->topLevelItem(i)->text(0);
        if (name == "photo.jpg" || name == "logo.gif")
            window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    // Runs llock with photo.jpg and logo.gif ticked.
    window.llock();
    // This one is chosen by position: whichever item is second in the list.
    window.TreeView1->topLevelItem(1)->setCheckState(0, Qt::Checked);  // ticked for the next command
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        // Makes photo.jpg the current item, so the viewer loads it.
        if (window.TreeView1->topLevelItem(i)->text(0) == "photo.jpg")
            window.TreeView1->setCurrentItem(window.TreeView1->topLevelItem(i));
    }
    bool loaded = false;
    QObject::connect(window.WebBrowser1, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    QElapsedTimer clock;
    clock.start();
    // Waits for a successful load plus at least 1.5 s in all, and gives up at 20 s; for example, a
    // load at 0.4 s still waits until 1.5 s. Each processEvents call runs for at most 50 ms.
    while ((!loaded || clock.elapsed() < 1500) && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Scrolled after the wait, because loading may have moved the folder list.
    window.Dir1->scrollToTop();
    QApplication::processEvents();
    // A page that never loaded counts as a failure too, so no half-drawn shot is saved.
    if (!loaded || !window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "window_screenshot: no screenshot\n");
        return 1;
    }
    return 0;
}
