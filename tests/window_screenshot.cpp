// Makes the README's screenshot: the window with a locked picture in the
// viewer, on an example site of its own.
//   window_screenshot OUTPUT.png

#include "support/pictures.h"
#include "support/scratch.h"
#include "ui/main/frmmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTreeWidget>
#include <QWebEngineView>

#include <cstdio>

using namespace tavrel;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    test::ScratchFolder scratch;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((scratch / "settings").string()));
    const fs::path site = scratch / "my-site";
    fs::create_directories(site);
    fs::create_directories(scratch / "program");
    test::writeJpeg(test::testPicture(420, 300), site / "photo.jpg", 92);
    test::writeJpeg(test::testPicture(300, 200), site / "holiday.jpg", 92);
    test::writeGif(test::testPicture(120, 80), site / "logo.gif");

    ui::frmMain window(TAVREL_BUILD_DIR, scratch / "program");
    window.options().MosaicEnabled = -1;
    window.options().TileWidth = window.options().TileHeight = 199;
    window.options().JpegQuality = 90;
    window.options().KeyLength = 10;
    window.resize(1000, 620);
    window.show();
    window.setDir1Path(QString::fromStdString(site.string()));
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        if (window.TreeView1->topLevelItem(i)->text(0) != "holiday.jpg")
            window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
    window.llock();
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        if (window.TreeView1->topLevelItem(i)->text(0) == "photo.jpg")
            window.TreeView1_NodeClick(window.TreeView1->topLevelItem(i));
    }
    bool loaded = false;
    QObject::connect(window.WebBrowser1, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    QElapsedTimer clock;
    clock.start();
    while ((!loaded || clock.elapsed() < 1500) && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!loaded || !window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "window_screenshot: no screenshot\n");
        return 1;
    }
    return 0;
}
