// Times the window's listing of a folder of many pictures with accessibility
// off and then on (as when a screen reader runs), side by side in one run.
//   window_listing INSTALL_FOLDER [PICTURES] [RUNS]
// Prints the median milliseconds of each, their ratio, and how many
// accessibility updates one listing makes. With the real accessibility bridge
// (QT_ACCESSIBILITY=1 on a display with an AT-SPI bus) the bridge's own work
// is timed too; without one, an update handler that only counts them stands in.

#include "support/accessibility.h"
#include "ui/main/frmmain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

long updates = 0;

void countUpdate(QAccessibleEvent*)
{
    ++updates;
}

// The lists that a listing fills.
QList<const QObject*> filledLists;

// As a screen reader's side of the bridge does when told that a list
// changed without being told where: it reads the list's rows again. (Only
// the lists the listing fills: the folder list's model may be half-way
// through a change when it reports one, and a reader reads later.)
void rereadUpdate(QAccessibleEvent* event)
{
    ++updates;
    if (event->type() != QAccessible::TableModelChanged || !filledLists.contains(event->object()))
        return;
    QAccessibleInterface* list = event->accessibleInterface();
    if (!list)
        return;
    const int children = list->childCount();
    for (int i = 0; i < children; ++i) {
        if (QAccessibleInterface* child = list->child(i))
            (void)child->text(QAccessible::Name);
    }
}

// The median milliseconds of runs listings of the folder shown, each one
// with the events it leaves behind handled.
double medianListing(tavrel::ui::frmMain& window, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.showtree();
        QApplication::processEvents();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_listing INSTALL_FOLDER [PICTURES] [RUNS]\n");
        return 2;
    }
    const bool realBridge = qEnvironmentVariableIsSet("QT_ACCESSIBILITY");
    // The embedded browser's sandbox refuses to start as root, as the window's own start-up knows.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The embedded browser's start-up reports are no figures.
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
    QApplication application(argc, argv);
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    QTemporaryDir scratch;
    const QString site = scratch.filePath("site");
    QDir().mkpath(site);
    QDir().mkpath(scratch.filePath("program"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.filePath("settings"));
    for (int i = 0; i < pictures; ++i) {
        const QString name = QString("picture%1.%2").arg(i, 5, 10, QChar('0')).arg(i % 2 ? "gif" : "jpg");
        std::ofstream(QDir(site).filePath(name).toStdString()) << 'x';
    }

    tavrel::ui::frmMain window(argv[1], scratch.filePath("program").toStdString(), site);
    window.show();
    QApplication::processEvents();
    if (window.TreeView1->topLevelItemCount() != pictures) {
        std::fprintf(stderr, "window_listing: %d pictures listed, not %d\n", window.TreeView1->topLevelItemCount(),
                     pictures);
        return 1;
    }

    tavrel::test::setAccessibilityActive(false);
    medianListing(window, 1);  // what the first listing does once, untimed
    const double off = medianListing(window, runs);
    if (!tavrel::test::setAccessibilityActive(true)) {
        std::fprintf(stderr, "window_listing: the platform has no accessibility to switch on\n");
        return 1;
    }
    // As a screen reader does: the list's accessible object exists and is asked about.
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.TreeView1))
        (void)list->childCount();
    if (realBridge) {
        const double on = medianListing(window, runs);
        std::printf("listing %d pictures: accessibility off %.0f ms; on, AT-SPI bridge %.0f ms (%.2f times)\n",
                    pictures, off, on, on / std::max(off, 0.001));
        return 0;
    }
    QAccessible::installUpdateHandler(countUpdate);
    updates = 0;
    const double counted = medianListing(window, runs);
    const long perListing = updates / runs;
    filledLists = {window.TreeView1, window.File1};
    QAccessible::installUpdateHandler(rereadUpdate);
    const double reread = medianListing(window, runs);
    std::printf("listing %d pictures: accessibility off %.0f ms; on, updates counted %.0f ms (%.2f times); "
                "on, rows read again at each list change %.0f ms (%.2f times); %ld accessibility updates per "
                "listing\n",
                pictures, off, counted, counted / std::max(off, 0.001), reread, reread / std::max(off, 0.001),
                perListing);
    return 0;
}
