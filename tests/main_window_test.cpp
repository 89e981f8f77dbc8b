// The main window, offscreen: start-up and placement, layout and splitter,
// the navigator, the commands, and a lock seen in the viewer.

#include "engine/engine.h"
#include "support/accessibility.h"
#include "support/captions.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "support/sitestate.h"
#include "ui/common/elidedlabel.h"
#include "ui/common/translations.h"
#include "ui/main/folderfilter.h"
#include "ui/main/frmmain.h"
#include "ui/main/splitterhandle.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace tavrel;
using tavrel::ui::frmMain;

namespace {

// The build folder serves as the install folder: initTestCase requires lock.bmp there, and the
// help tests load its main.htm.
const fs::path installFolder = TAVREL_BUILD_DIR;

// fromStdString reads the path's bytes as UTF-8.
QString native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// One tree row as the tests see it: its key data, its text and its image number. The defaulted ==
// lets whole lists go through QCOMPARE.
struct Node {
    QString key, text;
    int image;
    bool operator==(const Node&) const = default;
};

// Reads only the top-level rows, in display order, so the comparisons check the sort as well.
QList<Node> nodesOf(const frmMain& window)
{
    QList<Node> nodes;
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        const auto* item = window.TreeView1->topLevelItem(i);
        nodes.append(
            {item->data(0, frmMain::keyRole).toString(), item->text(0), item->data(0, frmMain::imageRole).toInt()});
    }
    return nodes;
}

// Ticks every top-level row whose text matches exactly. A picture and its page can share a text,
// and then both get ticked.
void tick(frmMain& window, const QString& text)
{
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        if (window.TreeView1->topLevelItem(i)->text(0) == text)
            window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
}

// Finds the toolbar action whose data equals key, with matching case. It returns nullptr when none
// matches, which the callers dereference unchecked.
QAction* toolbarButton(frmMain& window, const QString& key)
{
    for (QAction* action : window.tbToolBar->actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

// The folder list's model and the path of one of its rows.
QFileSystemModel* foldersOf(const frmMain& window)
{
    // Expects Dir1's model to be a QSortFilterProxyModel over a QFileSystemModel; qobject_cast
    // gives null for anything else.
    return qobject_cast<QFileSystemModel*>(qobject_cast<QSortFilterProxyModel*>(window.Dir1->model())->sourceModel());
}

QString folderAt(const frmMain& window, const QModelIndex& index)
{
    const auto* filter = qobject_cast<QSortFilterProxyModel*>(window.Dir1->model());
    // The proxy index is mapped to the source before the path is asked for, and the path is
    // cleaned so that it compares equal to clean().
    return QDir::cleanPath(foldersOf(window)->filePath(filter->mapToSource(index)));
}

QString clean(const fs::path& path)
{
    return QDir::cleanPath(native(path));
}

// What the viewer was last asked to show.
QUrl viewerTarget(const frmMain& window)
{
    // The URL last asked for, which can be compared straight after an action without waiting for
    // the load.
    return window.WebBrowser1->page()->requestedUrl();
}

QUrl fileUrl(const fs::path& path)
{
    return QUrl::fromLocalFile(native(path));
}

QTreeWidgetItem* node(frmMain& window, const QString& text)
{
    const auto found = window.TreeView1->findItems(text, Qt::MatchExactly);
    // Returns the first exact match, or nullptr.
    return found.isEmpty() ? nullptr : found.first();
}

// Counts the accessibility updates the window sends (as the bridge to a
// screen reader would receive them) while accessibility is on.
long accessibilityUpdates = 0;

void countAccessibilityUpdate(QAccessibleEvent*)
{
    // installUpdateHandler takes a plain function pointer, hence a global counter, which the test
    // resets before each folder.
    ++accessibilityUpdates;
}

// Lock and Unlock run on a thread of their own: runs command, then waits
// until the window shows what it did.
[[nodiscard]] bool worked(frmMain& window, const std::function<void()>& command)
{
    QSignalSpy ended(&window, &frmMain::workFinished);
    command();
    // The spy exists before command runs, so a workFinished emitted during the call is counted.
    // Otherwise it waits up to 60 seconds and gives false on timeout.
    return ended.count() > 0 || ended.wait(60000);
}

std::unique_ptr<QSettings> placement()
{
    // Each call opens a fresh QSettings in the user scope, whose path initTestCase redirects into
    // the scratch folder, and enters the Settings group where the placement keys live.
    auto settings = std::make_unique<QSettings>(QSettings::UserScope, "Tavrel", "Tavrel");
    settings->beginGroup("Settings");
    return settings;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    test::ScratchFolder scratch_;
    // program_ and site_ are emptied and made again by init before every test.
    fs::path program_;
    fs::path site_;
    // Collects the texts the window would otherwise show in message boxes. One test opens a window
    // without it, to check those boxes.
    test::RecordedMessages messages_;

    // Every window opened this way reports into messages_, so tests check texts instead of
    // answering dialogs.
    std::unique_ptr<frmMain> openWindow()
    {
        auto window = std::make_unique<frmMain>(installFolder, program_);
        window->setMessageSink(&messages_);
        return window;
    }

private slots:
    void initTestCase()
    {
        // The window starts in the current folder: an empty one.
        fs::create_directories(scratch_ / "start");
        // The current folder is set for the whole run. A window whose remembered folder is gone
        // falls back to here, as theLastFolderAndTheSplitterComeBack checks.
        fs::current_path(scratch_ / "start");
        // The settings go under the scratch folder, so no run reads or writes the user's own
        // placement.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, native(scratch_ / "settings"));
        QVERIFY(fs::exists(installFolder / "lock.bmp"));
    }

    void init()
    {
        // An empty key removes every key of the Settings group, so each test starts with the
        // default placement and no remembered folder.
        placement()->remove("");
        program_ = scratch_ / "program";
        site_ = scratch_ / "site";
        // Removing and recreating both folders gives each test an empty site and an empty program
        // folder, where options.dat is made.
        fs::remove_all(program_);
        fs::remove_all(site_);
        fs::create_directories(program_);
        fs::create_directories(site_);
        messages_.texts.clear();
    }

    void startsAtTheDefaultPlacementThenMaximizes()
    {
        auto window = openWindow();
        QCOMPARE(window->windowTitle(), QString("Tavrel Tavrelguard"));
        QVERIFY(fs::exists(program_ / "options.dat"));
        QCOMPARE(window->pos(), QPoint(67, 67));  // 1000 twips at 96 dots an inch
        QCOMPARE(window->size(), QSize(433, 433));
        QTRY_COMPARE(window->WebBrowser1->url(), QUrl::fromLocalFile(native(installFolder / "main.htm")));
        QCOMPARE(window->TreeView1->topLevelItemCount(), 0);
        QVERIFY(!window->File1->isVisible());
        window->show();
        QTRY_VERIFY(window->isMaximized());
        window->showNormal();  // a restore is undone at once
        QTRY_VERIFY(window->isMaximized());
        // The panes follow the layout pass.
        QCOMPARE(window->Picture1->width(), 288);  // the handle's left, 4320 twips
        QCOMPARE(window->Picture2->x(), 313);      // 4695 twips
    }

    void placementIsSavedWhenMaximizedOnly()
    {
        {
            auto window = openWindow();
            window->show();
            QTRY_VERIFY(window->isMaximized());
            window->close();
            // The frame is read after the close. The saved width and height are its size times 15
            // twips a pixel, written as strings.
            const QRect frame = window->frameGeometry();
            QCOMPARE(placement()->value("MainWidth").toString(), QString::number(frame.width() * 15));
            QCOMPARE(placement()->value("MainHeight").toString(), QString::number(frame.height() * 15));
        }
        // If the minimized close below saved anything, MainWidth would no longer read 7777.
        placement()->setValue("MainWidth", "7777");
        {
            auto window = openWindow();
            window->show();
            QTRY_VERIFY(window->isMaximized());
            window->showMinimized();
            QTRY_VERIFY(window->isMinimized());
            window->close();
            QCOMPARE(placement()->value("MainWidth").toString(), QString("7777"));
        }
        // A left that does not parse is ignored, and the default of 1000 twips, 67 pixels,
        // applies.
        placement()->setValue("MainLeft", "not a number");
        auto window = openWindow();
        QCOMPARE(window->pos().x(), 67);
    }

    void splitterDragStaysWithinItsLimits()
    {
        placement()->setValue("MainWidth", "15000");  // room for the drag on the offscreen screen
        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        // The window width in twips, from which the right limit is width − 3000.
        const double width = window->widthTwips();

        // A press on the handle shows picSplitter, which follows the moves until the release.
        QTest::mousePress(window->imgSplitter, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(window->picSplitter->isVisible());
        // Moves are offsets from the press point, not steps. After +100000 is pinned at the right
        // limit, +1000 still lands at 4320 + 1000 = 5320.
        window->imgSplitter_MouseMove(-100000);
        QCOMPARE(window->splitterDrag().bar().left, 3000.0);
        window->imgSplitter_MouseMove(100000);
        QCOMPARE(window->splitterDrag().bar().left, width - 3000);
        window->imgSplitter_MouseMove(1000);
        QCOMPARE(window->splitterDrag().bar().left, 5320.0);
        QTest::mouseRelease(window->imgSplitter, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(!window->picSplitter->isVisible());
        QCOMPARE(window->splitterLeft(), 5320.0);
        // 5320 / 15 = 354.7, shown as 355 pixels; Label1 takes the same width.
        QCOMPARE(window->Picture1->width(), 355);  // 5320 twips
        QCOMPARE(window->Label1->width(), 355);

        // A press and a release without a move leave the handle where it is.
        window->imgSplitter_MouseDown();
        window->imgSplitter_MouseUp();
        QCOMPARE(window->splitterLeft(), 5320.0);
    }

    void navigatorListsTheFoldersPictures()
    {
        // Five of the six files are listed: notes.txt is dropped, though every file holds only
        // "x".
        for (const char* name : {"b.GIF", "A.jpg", "photo.jpg", "photo.jpg.htm", "C.JPG.HTM", "notes.txt"})
            test::writeBytes(site_ / name, "x");
        auto window = openWindow();
        window->setDir1Path(native(site_));
        // workingfolder keeps a trailing slash.
        QCOMPARE(QString::fromStdString(window->workingfolder().string()), native(site_) + "/");
        const QList<Node> expected = {
            {"A.jpg", "A.jpg", 1},
            {"b.GIF", "b.GIF", 1},
            {"C.JPG.HTM", "C.JPG", 2},
            {"photo.jpg", "photo.jpg", 1},
            {"photo.jpg.htm", "photo.jpg", 2},
        };
        QCOMPARE(nodesOf(*window), expected);
        const auto* locked = window->TreeView1->topLevelItem(4);
        // The page row, image number 2, shows ImageList1 entry 1, and starts unticked and not
        // editable.
        QCOMPARE(locked->icon(0).cacheKey(), window->ImageList1[1].cacheKey());
        QCOMPARE(locked->checkState(0), Qt::Unchecked);
        QVERIFY(!(locked->flags() & Qt::ItemIsEditable));
    }

    void theTileFolderShowsItsSite()
    {
        // A Tavrelfiles folder stands for its site. Choosing it moves the navigator to the parent,
        // with a trailing slash, and lists the parent's one picture.
        fs::create_directories(site_ / "Tavrelfiles");
        fs::create_directories(site_ / "oldTavrelfiles");
        test::writeBytes(site_ / "a.gif", "x");
        auto window = openWindow();
        window->setDir1Path(native(site_ / "Tavrelfiles"));
        QCOMPARE(window->dir1Path(), native(site_) + "/");
        QCOMPARE(QString::fromStdString(window->workingfolder().string()), native(site_) + "/");
        QCOMPARE(window->TreeView1->topLevelItemCount(), 1);
        // Only the exact name counts: oldTavrelfiles stays chosen as it is, and it has no pictures
        // to list.
        window->setDir1Path(native(site_ / "oldTavrelfiles"));
        QCOMPARE(window->dir1Path(), native(site_ / "oldTavrelfiles"));
        QCOMPARE(window->TreeView1->topLevelItemCount(), 0);
    }

    void toolbarAndMenuLockAndUnlockTheTickedPictures()
    {
        test::writeGif(test::testPicture(30, 20), site_ / "a.gif");
        test::writeGif(test::testPicture(20, 30), site_ / "b.gif");
        const std::string a = test::readBytes(site_ / "a.gif");
        auto window = openWindow();
        window->setDir1Path(native(site_));

        tick(*window, "a.gif");
        window->tbToolBar_ButtonClick("Lock");  // not a key of the toolbar: nothing
        QCOMPARE(nodesOf(*window)[0].image, 1);
        // worked waits for workFinished because the lock runs on its own thread. Afterwards the
        // row is the page with image 2, and its tick is cleared.
        QVERIFY(worked(*window, [&] { toolbarButton(*window, "lock")->trigger(); }));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif.htm", "a.gif", 2}, {"b.gif", "b.gif", 1}}));
        QCOMPARE(window->TreeView1->topLevelItem(0)->checkState(0), Qt::Unchecked);

        tick(*window, "a.gif");
        tick(*window, "b.gif");  // unlocked: passed over by Unlock
        // mnuToolsdeproteger unlocks a and passes over the unlocked b; the restored a.gif has its
        // first bytes.
        QVERIFY(worked(*window, [&] { window->mnuToolsdeproteger->trigger(); }));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif", "a.gif", 1}, {"b.gif", "b.gif", 1}}));
        QCOMPARE(test::readBytes(site_ / "a.gif"), a);

        tick(*window, "b.gif");
        // b is locked from the menu and unlocked from the toolbar, so each of the four ways in is
        // used once.
        QVERIFY(worked(*window, [&] { window->mnuToolsproteger->trigger(); }));
        QCOMPARE(nodesOf(*window)[1], (Node{"b.gif.htm", "b.gif", 2}));
        tick(*window, "b.gif");
        QVERIFY(worked(*window, [&] { toolbarButton(*window, "unlock")->trigger(); }));
        QCOMPARE(nodesOf(*window)[1], (Node{"b.gif", "b.gif", 1}));
        QVERIFY(messages_.texts.empty());

        // Nothing ticked: the tree is rebuilt from the disk.
        test::writeBytes(site_ / "c.gif", "x");
        // With no ticks, llock only rebuilds the tree from the disk, so c.gif, written behind the
        // window's back, shows up.
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(window->TreeView1->topLevelItemCount(), 3);
    }

    void showingAFolderRepairsWhatAnInterruptedUnlockLeft()
    {
        // An unlock that stopped after removing the page: the picture is
        // back, its script and tiles are still there.
        test::writeGif(test::testPicture(30, 20), site_ / "a.gif");
        const std::string a = test::readBytes(site_ / "a.gif");
        {
            auto window = openWindow();
            window->setDir1Path(native(site_));
            tick(*window, "a.gif");
            // This window locks a.gif and is destroyed at the end of its block.
            QVERIFY(worked(*window, [&] { window->mnuToolsproteger->trigger(); }));
        }
        // Putting the backup back and removing the page leaves the picture, the script and one
        // tile beside index.htm.
        fs::copy_file(test::backupFileOf(site_, program_, "a.gif"), site_ / "a.gif");
        fs::remove(site_ / "a.gif.htm");
        QCOMPARE(test::filesBelow(site_ / "Tavrelfiles").size(), std::size_t{2});

        auto window = openWindow();
        // Listing the folder finishes the undone unlock: the script and the tile go, the picture
        // keeps its bytes, and one message names a.gif.
        window->setDir1Path(native(site_));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif", "a.gif", 1}}));
        QCOMPARE(test::filesBelow(site_), (std::vector<std::string>{"Tavrelfiles/index.htm", "a.gif"}));
        QCOMPARE(test::readBytes(site_ / "a.gif"), a);
        QCOMPARE(messages_.texts.size(), std::size_t{1});
        QVERIFY(messages_.texts[0].find("a.gif was undone") != std::string::npos);
    }

    void progressShowsThePicturesDoneThenRests()
    {
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            test::writeGif(test::testPicture(10, 10), site_ / name);
        auto window = openWindow();
        window->setDir1Path(native(site_));
        QStringList names;
        QList<int> values;
        // Each progress change records the status text shown at that moment, tying the values to
        // the picture names.
        connect(window->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            values.append(value);
            names.append(window->statusText->text());
        });
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            tick(*window, name);
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QVERIFY(values.contains(1) && values.contains(2) && values.contains(3));
        QVERIFY(names.contains("Locking b.gif"));
        // When the command ends, the bar is back at 0 and the status at its resting text.
        QCOMPARE(window->ProgressBar1->value(), 0);
        QCOMPARE(window->statusText->text(), QString::fromUtf8("État"));
    }

    void aFailingPictureIsNamedAndTheOthersGoOn()
    {
        test::writeGif(test::testPicture(10, 10), site_ / "a.gif");
        test::writeGif(test::testPicture(10, 10), site_ / "b.gif");
        auto window = openWindow();
        window->setDir1Path(native(site_));
        // The file disappears after the listing, so the lock meets a ticked row with no file
        // behind it.
        fs::remove(site_ / "a.gif");  // gone behind the window's back
        tick(*window, "a.gif");
        tick(*window, "b.gif");
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(messages_.texts.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages_.texts[0]).startsWith("Locking a.gif failed: "));
        // The tree is read again after the command, so the vanished a.gif leaves no row.
        QCOMPARE(nodesOf(*window), (QList<Node>{{"b.gif.htm", "b.gif", 2}}));
    }

    void theWorksMessagesAreShownOnTheWindowsThreadOneAtATime()
    {
        // Two pictures gone behind the window's back, each failure shown in
        // a message box of the window (no test sink).
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            test::writeGif(test::testPicture(10, 10), site_ / name);
        // With no message sink, failures go to real message boxes, which the timer below answers.
        frmMain window(installFolder, program_);
        window.show();
        window.setDir1Path(native(site_));
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            tick(window, name);
        fs::remove(site_ / "a.gif");
        fs::remove(site_ / "b.gif");

        QStringList shown;
        int mostOpen = 0;
        bool otherThread = false;
        QTimer answer;
        // Every 10 ms this counts the visible message boxes, to catch two open at once. It also
        // notes whether the active box belongs to another thread, records its text and accepts it
        // so the work goes on.
        connect(&answer, &QTimer::timeout, this, [&] {
            int open = 0;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    ++open;
            }
            mostOpen = std::max(mostOpen, open);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                otherThread = otherThread || box->thread() != QApplication::instance()->thread();
                shown.append(box->text());
                box->accept();
            }
        });
        answer.start(10);
        QVERIFY(worked(window, [&] { window.llock(); }));
        answer.stop();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].startsWith("Locking a.gif failed: ") && shown[1].startsWith("Locking b.gif failed: "),
                 qPrintable(shown.join(" | ")));
        QCOMPARE(mostOpen, 1);
        // The boxes come one after another, and each lives on the application's thread although
        // the lock runs on a thread of its own.
        QVERIFY(!otherThread);
        // Only c.gif was left to lock, and the counts use the singular for one.
        QCOMPARE(window.countsPanel->text(), QString("1 picture, 1 locked"));
    }

    void optionsFromToolbarAndMenuAreOneWindow()
    {
        auto window = openWindow();
        // The Propriétés button opens a non-modal options window, kept in optionsWindow.
        toolbarButton(*window, QString::fromUtf8("Propriétés"))->trigger();
        QVERIFY(window->optionsWindow);
        QVERIFY(window->optionsWindow->isVisible());
        QVERIFY(!window->optionsWindow->isModal());
        window->optionsWindow->Text1->setText("77");
        window->mnuFileoptions->trigger();  // shown as it is, not reloaded
        QCOMPARE(window->optionsWindow->Text1->text(), QString("77"));

        // Closing the main window closes it without saving.
        QPointer<frmOptions> options = window->optionsWindow;
        window->close();
        QTRY_VERIFY(!options);
        // options.dat holds no bytes afterwards, so the 77 typed into Text1 was never written.
        QCOMPARE(test::readBytes(program_ / "options.dat"), std::string());
    }

    void helpAndAbout()
    {
        auto window = openWindow();
        toolbarButton(*window, "Aide")->trigger();
        // The Aide button loads the help page into the viewer again.
        QTRY_COMPARE(window->WebBrowser1->url(), QUrl::fromLocalFile(native(installFolder / "main.htm")));
        QCOMPARE(frmMain::aboutText(), QString("Tavrelguard. Version 1.0.0"));

        QString shown, caption;
        Qt::WindowFlags flags;
        QList<QAbstractButton*> buttons;
        QTimer closer;
        // The about box is modal: trigger runs its event loop, where this timer finds the box and
        // accepts it. trigger then returns with the box's details recorded.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                caption = box->windowTitle();
                flags = box->windowFlags();
                buttons = box->buttons();
                box->accept();
            }
        });
        closer.start(20);
        window->mnuHelpAbout->trigger();
        QCOMPARE(shown, QString("Tavrelguard. Version 1.0.0"));
        QCOMPARE(caption, QString("Tavrel"));
        QCOMPARE(buttons.size(), 1);
        // A title bar with the close box alone.
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void aLockedPictureShowsInTheViewerAndComesBack()
    {
        const QImage source = test::testPicture(160, 100);
        // Written at quality 95, and the expected image is this JPEG as decoded. The comparison
        // thus measures the page's rebuild, not the JPEG loss.
        test::writeJpeg(source, site_ / "photo.jpg", 95);
        const std::string bytes = test::readBytes(site_ / "photo.jpg");
        const QImage expected = test::readPicture(site_ / "photo.jpg");

        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        window->setDir1Path(native(site_));
        tick(*window, "photo.jpg");
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"photo.jpg.htm", "photo.jpg", 2}}));

        QSignalSpy loaded(window->WebBrowser1, &QWebEngineView::loadFinished);
        // A click on the row's text chooses it, and choosing a locked row loads its page into the
        // viewer.
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {},
                          window->TreeView1->visualItemRect(window->TreeView1->topLevelItem(0)).center());
        QTRY_COMPARE(window->WebBrowser1->url(), QUrl::fromLocalFile(native(site_ / "photo.jpg.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QVERIFY(loaded.first().first().toBool());
        // The page rebuilds the picture at its top-left corner.
        double difference = 255;
        // The viewer's grab must come within a mean difference of 4 of the decoded picture. QTRY
        // keeps retrying for up to 20 seconds while the page draws.
        QTRY_VERIFY_WITH_TIMEOUT(
            (difference = test::meanDifference(
                 window->WebBrowser1->grab().toImage().convertToFormat(QImage::Format_RGB32), expected))
                <= 4.0,
            20000);

        tick(*window, "photo.jpg");
        QVERIFY(worked(*window, [&] { window->lunlock(); }));
        // The unlock restores the exact original bytes, and the row is a picture again.
        QCOMPARE(test::readBytes(site_ / "photo.jpg"), bytes);
        QCOMPARE(nodesOf(*window), (QList<Node>{{"photo.jpg", "photo.jpg", 1}}));
    }

    void theKeyboardChoosesTheFolderWhosePicturesAreListed()
    {
        // site/a, site/b, site/c; the list shows site, then the user moves.
        for (const char* folder : {"a", "b", "c"})
            fs::create_directories(site_ / folder);
        test::writeBytes(site_ / "a" / "one.gif", "x");
        test::writeBytes(site_ / "b" / "two.jpg", "x");
        test::writeBytes(site_ / "b" / "three.gif", "x");
        auto window = openWindow();
        window->show();
        // Key clicks reach the folder list only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->setDir1Path(native(site_));
        QCOMPARE(folderAt(*window, window->Dir1->currentIndex()), clean(site_));
        window->Dir1->setFocus();
        QTest::keyClick(window->Dir1, Qt::Key_Right);  // opens site
        // A persistent index stays valid while the model inserts the rows of site's folders.
        const QPersistentModelIndex listed = window->Dir1->currentIndex();
        // The folders arrive in the background, then in order.
        QTRY_VERIFY(window->Dir1->model()->rowCount(listed) == 3
                    && folderAt(*window, window->Dir1->model()->index(0, 0, listed)) == clean(site_ / "a")
                    && folderAt(*window, window->Dir1->model()->index(2, 0, listed)) == clean(site_ / "c"));

        // A folder counts as chosen only when the folder list's current row, dir1Path, the working
        // folder and the picture list all agree.
        const auto shows = [&](const fs::path& folder, const QStringList& pictures) {
            QStringList texts;
            for (const Node& shown : nodesOf(*window))
                texts.append(shown.text);
            return folderAt(*window, window->Dir1->currentIndex()) == clean(folder)
                   && QDir::cleanPath(window->dir1Path()) == clean(folder)
                   && QDir::cleanPath(QString::fromStdString(window->workingfolder().string())) == clean(folder)
                   && texts == pictures;
        };
        QTest::keyClick(window->Dir1, Qt::Key_Down);
        QVERIFY(shows(site_ / "a", {"one.gif"}));
        QTest::keyClick(window->Dir1, Qt::Key_Down);
        QVERIFY(shows(site_ / "b", {"three.gif", "two.jpg"}));
        QTest::keyClick(window->Dir1, Qt::Key_C);  // typing a name
        QVERIFY(shows(site_ / "c", {}));
        QTest::keyClick(window->Dir1, Qt::Key_Up);
        QVERIFY(shows(site_ / "b", {"three.gif", "two.jpg"}));

        // Enter reads the folder again; the counts follow.
        test::writeBytes(site_ / "b" / "four.gif", "x");
        // Return reads the chosen folder again, picking up four.gif, and the counts follow.
        QTest::keyClick(window->Dir1, Qt::Key_Return);
        QVERIFY(shows(site_ / "b", {"four.gif", "three.gif", "two.jpg"}));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 0 locked"));

        // Tab goes on to the pictures, then to the viewer.
        QTest::keyClick(window->Dir1, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->TreeView1));
        // The viewer may hand its focus to a child widget, so either the viewer or a child of it
        // is accepted.
        QTest::keyClick(window->TreeView1, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() == window->WebBrowser1
                    || window->WebBrowser1->isAncestorOf(QApplication::focusWidget()));
        window->Drive1->setFocus();
        // Tab from the drive list goes on to the folder list.
        QTest::keyClick(window->Drive1, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Dir1));
    }

    void theLoadingOfOtherFoldersLeavesTheCurrentOneAlone()
    {
        for (const char* folder : {"a", "b", "other/deeper", "other/more"})
            fs::create_directories(site_ / folder);
        test::writeBytes(site_ / "b" / "two.gif", "x");
        auto window = openWindow();
        window->show();
        window->setDir1Path(native(site_ / "a"));
        // The parent of a's row is site, whose rows are a, b and other once loaded.
        const QPersistentModelIndex listed = window->Dir1->currentIndex().parent();
        QTRY_VERIFY(window->Dir1->model()->rowCount(listed) == 3
                    && folderAt(*window, window->Dir1->model()->index(0, 0, listed)) == clean(site_ / "a")
                    && folderAt(*window, window->Dir1->model()->index(1, 0, listed)) == clean(site_ / "b"));
        QCOMPARE(folderAt(*window, window->Dir1->currentIndex()), clean(site_ / "a"));
        window->Dir1->setFocus();
        QTest::keyClick(window->Dir1, Qt::Key_Down);  // the user moves to b
        QCOMPARE(QDir::cleanPath(window->dir1Path()), clean(site_ / "b"));

        // Another folder, and then the current folder's own parents, load.
        QFileSystemModel* folders = foldersOf(*window);
        // Spies on directoryLoaded to learn when the expansion of other has finished.
        QSignalSpy loaded(folders, &QFileSystemModel::directoryLoaded);
        const auto* filter = qobject_cast<QSortFilterProxyModel*>(window->Dir1->model());
        window->Dir1->expand(filter->mapFromSource(folders->index(native(site_ / "other"))));
        QTRY_VERIFY(std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& call) {
            return QDir::cleanPath(call[0].toString()) == clean(site_ / "other");
        }));
        // Emitted by hand, as for loads of the current folder's parents. None of these loads may
        // move the choice back to a.
        emit folders->directoryLoaded(native(site_));
        emit folders->directoryLoaded(native(scratch_.path()));

        QCOMPARE(folderAt(*window, window->Dir1->currentIndex()), clean(site_ / "b"));
        QCOMPARE(QDir::cleanPath(window->dir1Path()), clean(site_ / "b"));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"two.gif", "two.gif", 1}}));
    }

    void theFolderListHidesSystemAndTileFolders_data()
    {
        // A prefix counts only up to a path separator: /runner stays shown though it starts with
        // /run. The tile folder name is hidden only in its exact case.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("/proc") << "/proc" << true;
        QTest::newRow("below /proc") << "/proc/1/task" << true;
        QTest::newRow("/sys") << "/sys" << true;
        QTest::newRow("/dev") << "/dev/" << true;
        QTest::newRow("below /run") << "/run/user/1000" << true;
        QTest::newRow("a tile folder") << "/home/me/site/Tavrelfiles" << true;
        QTest::newRow("the root") << "/" << false;
        QTest::newRow("/runner") << "/runner" << false;
        QTest::newRow("/home") << "/home/me/site" << false;
        QTest::newRow("oldTavrelfiles") << "/home/me/oldTavrelfiles" << false;
        QTest::newRow("other case") << "/home/me/tavrelfiles" << false;
    }
    void theFolderListHidesSystemAndTileFolders()
    {
        QFETCH(QString, path);
        QFETCH(bool, hidden);
        QCOMPARE(ui::FolderFilter::isHidden(path), hidden);
    }

    void aTickDoesNotNavigateAndAChoiceDoes()
    {
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            test::writeGif(test::testPicture(10, 10), site_ / name);
        auto window = openWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->setDir1Path(native(site_));
        const QUrl help = fileUrl(installFolder / "main.htm");
        QCOMPARE(viewerTarget(*window), help);

        // A click on b's tick box ticks b, and nothing else.
        QTreeWidgetItem* b = node(*window, "b.gif");
        // The tick box's area within the row; a click there toggles the tick only.
        const QRect box = window->TreeView1->tickBoxRect(b);
        QVERIFY(box.isValid());
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(b->checkState(0), Qt::Checked);
        QCOMPARE(window->TreeView1->currentItem(), nullptr);
        QCOMPARE(viewerTarget(*window), help);
        // A double click toggles twice, so the tick ends where it was, and still nothing is chosen
        // or shown.
        QTest::mouseDClick(window->TreeView1->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(b->checkState(0), Qt::Checked);  // untick, tick
        QCOMPARE(viewerTarget(*window), help);

        // A click on the name chooses the node and shows it.
        QTreeWidgetItem* c = node(*window, "c.gif");
        // A click on the row's text makes it current and shows the picture file, leaving its tick
        // alone.
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {},
                          window->TreeView1->visualItemRect(c).center());
        QCOMPARE(window->TreeView1->currentItem(), c);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "c.gif"));
        QCOMPARE(c->checkState(0), Qt::Unchecked);

        // The arrows choose and show; Space ticks the node in hand; Enter
        // shows it again after Help.
        QTest::keyClick(window->TreeView1, Qt::Key_Up);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "b.gif"));
        QTest::keyClick(window->TreeView1, Qt::Key_Up);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "a.gif"));
        // Space ticks the current row and leaves the viewer where it is.
        QTest::keyClick(window->TreeView1, Qt::Key_Space);
        QCOMPARE(node(*window, "a.gif")->checkState(0), Qt::Checked);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "a.gif"));
        window->mnuHelpContents->trigger();
        QCOMPARE(viewerTarget(*window), help);
        // After Help took the viewer away, Return shows the current row again.
        QTest::keyClick(window->TreeView1, Qt::Key_Return);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "a.gif"));

        // Lock keeps the node in hand and the viewer where it is.
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(window->TreeView1->currentItem(), node(*window, "a.gif"));
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "a.gif"));
        QTest::keyClick(window->TreeView1, Qt::Key_Return);
        QCOMPARE(viewerTarget(*window), fileUrl(site_ / "a.gif.htm"));
    }

    void theStatusBarShowsTheFolderAndItsCounts()
    {
        // Two 60-character folder names make the path too long for a panel 200 pixels wide.
        const fs::path deep = site_ / std::string(60, 'd') / std::string(60, 'e') / "my-site";
        fs::create_directories(deep);
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            test::writeGif(test::testPicture(10, 10), deep / name);
        auto window = openWindow();
        window->show();
        window->setDir1Path(native(deep));
        QCOMPARE(window->folderPanel->fullText(), native(deep));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 0 locked"));
        // A long path loses its middle, keeping where it starts and ends.
        window->folderPanel->resize(200, window->folderPanel->height());
        const QString shown = window->folderPanel->text();
        // U+2026 is the ellipsis that replaces the middle; the start is compared on the first four
        // characters of the site path.
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.endsWith("my-site") && shown.startsWith(native(site_).left(4)),
                 qPrintable(shown));
        // Under the user's home folder, from the home folder.
        QCOMPARE(frmMain::shownFolder(QDir::homePath() + "/Sites/my-site/"), QString("~/Sites/my-site"));
        // A path that shares only its first characters with the home folder, with no separator
        // after them, is shown unchanged.
        QCOMPARE(frmMain::shownFolder(QDir::homePath() + "stead/x"), QDir::homePath() + "stead/x");

        tick(*window, "a.gif");
        tick(*window, "c.gif");
        // Locking a and c gives 2 of 3 locked; unlocking c then leaves 1.
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 2 locked"));
        tick(*window, "c.gif");
        QVERIFY(worked(*window, [&] { window->lunlock(); }));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 1 locked"));

        // Select all and none, by menu and by Ctrl+A.
        window->mnuToolsSelectAll->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window->TreeView1->topLevelItem(i)->checkState(0), Qt::Checked);
        window->mnuToolsSelectNone->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window->TreeView1->topLevelItem(i)->checkState(0), Qt::Unchecked);
        QCOMPARE(window->mnuToolsSelectAll->shortcut(), QKeySequence(QKeySequence::SelectAll));
        // A shortcut key reaches the window only while it is active, hence the wait before Ctrl+A.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->TreeView1->setFocus();
        QTest::keyClick(window->TreeView1, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->TreeView1->topLevelItem(1)->checkState(0), Qt::Checked);

        // Refresh (F5) reads the folder again.
        fs::remove(deep / "b.gif");
        // F5 reads the folder again: b.gif is gone, and a.gif stays locked.
        QTest::keyClick(window->TreeView1, Qt::Key_F5);
        QCOMPARE(window->countsPanel->text(), QString("2 pictures, 1 locked"));
        fs::remove(deep / "c.gif");
        window->mnuToolsRefresh->trigger();
        QCOMPARE(window->countsPanel->text(), QString("1 picture, 1 locked"));
    }

    void aFolderDroppedOnTheWindowOpensIt()
    {
        fs::create_directories(site_ / "dropped");
        test::writeBytes(site_ / "dropped" / "a.gif", "x");
        test::writeBytes(site_ / "b.gif", "x");
        auto window = openWindow();
        window->show();
        window->setDir1Path(native(site_));

        // Sends a drag-enter, and sends the drop only if the target accepted the enter; returns
        // whether it did.
        const auto drop = [&](QWidget* target, const fs::path& dropped) {
            QMimeData data;
            data.setUrls({fileUrl(dropped)});
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropped_(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            if (accepted)
                QApplication::sendEvent(target, &dropped_);
            return accepted;
        };
        // Onto the viewer, which would otherwise show the folder's listing.
        QVERIFY(drop(window->WebBrowser1, site_ / "dropped"));
        QCOMPARE(QDir::cleanPath(window->dir1Path()), clean(site_ / "dropped"));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif", "a.gif", 1}}));
        // A file is no folder: the window leaves it to whoever is under the pointer.
        drop(window->TreeView1, site_ / "b.gif");
        // A dropped file leaves the navigator on the folder already shown.
        QCOMPARE(QDir::cleanPath(window->dir1Path()), clean(site_ / "dropped"));
    }

    void cancelAfterTheFirstOfThreeStopsThere()
    {
        std::map<std::string, std::string> bytes;
        for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
            test::writeGif(test::testPicture(10, 10), site_ / name);
            bytes[name] = test::readBytes(site_ / name);
        }
        auto window = openWindow();
        window->show();
        window->setDir1Path(native(site_));
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            tick(*window, name);

        // The user presses Cancel while the window shows that the second
        // picture is next: the command stops before it.
        bool pressed = false, busyWhenPressed = false, lockWasOff = false;
        // Runs once, at the first report: it records whether the window is busy with its lock
        // action and navigator off, then clicks cmdStop.
        connect(window->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 1 || pressed)
                return;
            pressed = true;
            busyWhenPressed = window->busy();
            lockWasOff = !window->mnuToolsproteger->isEnabled() && !window->Picture1->isEnabled();
            // The work waits while a report is shown, so this click lands before b.gif starts.
            QTest::mouseClick(window->cmdStop, Qt::LeftButton);
        });
        QVERIFY(worked(*window, [&] { window->llock(); }));

        QVERIFY(busyWhenPressed);
        QVERIFY(lockWasOff);
        QVERIFY(fs::exists(site_ / "a.gif.htm"));
        for (const char* name : {"b.gif", "c.gif"}) {
            QCOMPARE(test::readBytes(site_ / name), bytes[name]);
            QVERIFY(!fs::exists(site_ / (std::string(name) + ".htm")));
        }
        // The status names how far the stopped command got: one of the three ticked pictures.
        QCOMPARE(window->statusText->text(), QString("Stopped: 1 of 3 pictures locked"));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 1 locked"));
        QVERIFY(!window->cmdStop->isVisible());
        QVERIFY(window->Picture1->isEnabled());
        QVERIFY(window->mnuToolsproteger->isEnabled());
        QVERIFY(messages_.texts.empty());

        // The next command runs to its end.
        for (const char* name : {"b.gif", "c.gif"})
            tick(*window, name);
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 3 locked"));
        // A command that runs to its end brings back the resting status.
        QCOMPARE(window->statusText->text(), QString::fromUtf8("État"));
    }

    void theWindowAnswersDuringALockWithTheClashingCommandsOff()
    {
        // Three large pictures cut by the mosaic: each takes a while.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::writeJpeg(test::testPicture(2400, 1800), site_ / name);
        auto window = openWindow();
        window->show();
        window->setDir1Path(native(site_));
        window->options().MosaicEnabled = optionTrue;
        // Large pictures, with the mosaic turned on in options() and tiles of 199, make each lock
        // slow enough for other calls to come in between.
        window->options().TileWidth = window->options().TileHeight = 199;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            tick(*window, name);

        // What clashes with the work: the commands that change the site, the
        // options, the folder shown (the navigator), and the ticks.
        const std::map<QString, std::function<bool()>> clashing = {
            {"Lock (menu)", [&] { return window->mnuToolsproteger->isEnabled(); }},
            {"Unlock (menu)", [&] { return window->mnuToolsdeproteger->isEnabled(); }},
            {"Lock (toolbar)", [&] { return toolbarButton(*window, "lock")->isEnabled(); }},
            {"Unlock (toolbar)", [&] { return toolbarButton(*window, "unlock")->isEnabled(); }},
            {"Options (menu)", [&] { return window->mnuFileoptions->isEnabled(); }},
            {"Options (toolbar)", [&] { return toolbarButton(*window, QString::fromUtf8("Propriétés"))->isEnabled(); }},
            {"Check site", [&] { return window->mnuToolsCheckSite->isEnabled(); }},
            {"Embed in pages", [&] { return window->mnuToolsEmbed->isEnabled(); }},
            {"Refresh", [&] { return window->mnuToolsRefresh->isEnabled(); }},
            {"Select all", [&] { return window->mnuToolsSelectAll->isEnabled(); }},
            {"the navigator", [&] { return window->Picture1->isEnabled(); }},
        };
        // Names of the clashing controls that are enabled at the moment.
        const auto enabled = [&] {
            QStringList on;
            for (const auto& [name, isEnabled] : clashing) {
                if (isEnabled())
                    on.append(name);
            }
            return on;
        };
        // Before the work, every clashing control is on.
        QCOMPARE(enabled().size(), int(clashing.size()));

        // While the second picture is in the works, a call posted to the
        // window runs before the window hears that the third is next. It is
        // posted as the first report is shown, which the work waits for, so
        // it is queued before the second report whatever the machine's load
        // (a timer would fire only after the reports already queued).
        QStringList order, enabledDuring;
        connect(window->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            order.append(QString("report %1").arg(value));
            if (value == 1) {
                // Queued on the application's thread while report 1 is shown. It records which
                // controls are on and opens the Tools menu with popup, which returns at once, to
                // prove the window still answers.
                QMetaObject::invokeMethod(
                    this,
                    [&] {
                        order.append("posted call");
                        enabledDuring = enabled();
                        window->menuBar()->actions()[1]->menu()->popup(window->mapToGlobal(QPoint(0, 0)));
                    },
                    Qt::QueuedConnection);
            }
        });
        QVERIFY(worked(*window, [&] { window->llock(); }));
        // The posted call must run before report 2, that is while b.jpg is in the works.
        QVERIFY2(order.indexOf("posted call") >= 0 && order.indexOf("posted call") < order.indexOf("report 2"),
                 qPrintable(order.join(", ")));
        QVERIFY2(enabledDuring.isEmpty(), qPrintable("enabled during the work: " + enabledDuring.join(", ")));
        // The Tools menu opened during the work is still open, and is hidden before the next
        // checks.
        QVERIFY(window->menuBar()->actions()[1]->menu()->isVisible());  // Tools opened while it worked
        window->menuBar()->actions()[1]->menu()->hide();
        // When the work ends, every control is back on and all three pictures are locked.
        QCOMPARE(enabled().size(), int(clashing.size()));
        QCOMPARE(window->countsPanel->text(), QString("3 pictures, 3 locked"));
        QVERIFY(messages_.texts.empty());
    }

    void closingDuringTheWorkAsks_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<bool>("stop");
        QTest::newRow("File > Exit, stop") << true << true;
        QTest::newRow("close box, stop") << false << true;
        QTest::newRow("close box, keep working") << false << false;
    }
    void closingDuringTheWorkAsks()
    {
        QFETCH(bool, byExit);
        QFETCH(bool, stop);
        std::map<std::string, std::string> bytes;
        for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
            test::writeGif(test::testPicture(300, 200), site_ / name);
            bytes[name] = test::readBytes(site_ / name);
        }
        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        window->setDir1Path(native(site_));
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            tick(*window, name);

        // The window is closed while it shows that the second picture is next.
        QString question;
        QTimer answer;
        // Saves the question, then clicks the button whose text is this row's answer.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            question = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == (stop ? "Stop and close" : "Keep working"))
                    button->click();
            }
        });
        // At the first report this starts the answering timer and closes by File > Exit or by
        // close(). The question box runs inside that call, where the timer answers it, and the
        // timer stops once the call returns.
        connect(window->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 1 || !question.isEmpty())
                return;
            answer.start(20);
            if (byExit)
                window->mnuFileExit->trigger();
            else
                window->close();
            answer.stop();
        });
        QVERIFY(worked(*window, [&] { window->llock(); }));
        QVERIFY2(question.startsWith("Pictures are still being locked or unlocked."), qPrintable(question));

        // Every picture whole, or locked with its backup whole.
        int locked = 0;
        for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
            if (fs::exists(site_ / (std::string(name) + ".htm"))) {
                ++locked;
                QCOMPARE(test::readBytes(test::backupFileOf(site_, program_, name)), bytes[name]);
                QVERIFY2(!fs::exists(site_ / name), name);
            } else {
                QCOMPARE(test::readBytes(site_ / name), bytes[name]);
            }
        }
        // Stop ends after a.gif and closes the window; Keep working locks all three and leaves the
        // window open.
        QCOMPARE(locked, stop ? 1 : 3);
        QCOMPARE(window->isVisible(), !stop);
        QVERIFY(messages_.texts.empty());
    }

    void theLastFolderAndTheSplitterComeBack()
    {
        test::writeBytes(site_ / "a.gif", "x");
        // A wide placement gives the drag room.
        placement()->setValue("MainWidth", "15000");
        {
            auto window = openWindow();
            window->show();
            QTRY_VERIFY(window->isMaximized());
            window->setDir1Path(native(site_));
            // The same press, move by 1000 and release as in the drag test, leaving the handle at
            // 5320.
            window->imgSplitter_MouseDown();
            window->imgSplitter_MouseMove(1000);
            window->imgSplitter_MouseUp();
            QCOMPARE(window->splitterLeft(), 5320.0);
            window->close();
        }
        {
            auto window = openWindow();
            // A new window restores the folder, its listing, the counts and the splitter before it
            // is even shown.
            QCOMPARE(QDir::cleanPath(window->dir1Path()), clean(site_));
            QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif", "a.gif", 1}}));
            QCOMPARE(window->countsPanel->text(), QString("1 picture, 0 locked"));
            QCOMPARE(window->splitterLeft(), 5320.0);
            window->show();
            QTRY_VERIFY(window->isMaximized());
            // 5320 / 15 = 354.7, shown as 355 pixels.
            QCOMPARE(window->Picture1->width(), 355);
            window->close();
        }
        // A remembered folder that is gone: the current folder instead.
        fs::remove_all(site_);
        auto window = openWindow();
        // With the remembered site gone, the window opens on the current folder, the empty start
        // folder, without a message.
        QCOMPARE(QDir::cleanPath(window->dir1Path()), QDir::cleanPath(QDir::currentPath()));
        QVERIFY(messages_.texts.empty());
    }

    void theHelpPageFollowsTheLanguage_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("frenchPageInstalled");
        QTest::addColumn<QString>("page");
        QTest::newRow("French") << true << true << "main.fr.htm";
        QTest::newRow("English") << false << true << "main.htm";
        QTest::newRow("French, its page missing") << true << false << "main.htm";
    }
    void theHelpPageFollowsTheLanguage()
    {
        QFETCH(bool, french);
        QFETCH(bool, frenchPageInstalled);
        QFETCH(QString, page);
        fs::path folder = installFolder;
        // Without the French page, a scratch install folder holding only main.htm lets the window
        // fall back to it.
        if (!frenchPageInstalled) {
            folder = scratch_ / "install";
            fs::create_directories(folder);
            fs::copy_file(installFolder / "main.htm", folder / "main.htm", fs::copy_options::overwrite_existing);
        }
        QVERIFY(fs::exists(folder / page.toStdString()));
        // Whatever the row, English is put back when the test ends.
        const auto english = qScopeGuard([] { ui::installTranslations(QLocale(QLocale::English)); });
        // installTranslations reports true for French and false for English.
        QCOMPARE(
            ui::installTranslations(french ? QLocale(QLocale::French, QLocale::France) : QLocale(QLocale::English)),
            french);
        frmMain window(folder, program_);
        window.setMessageSink(&messages_);
        const QUrl expected = fileUrl(folder / page.toStdString());
        QCOMPARE(viewerTarget(window), expected);  // at start
        // After the viewer is sent to about:blank, each help action asks for the same page as at
        // start.
        for (QAction* help : {window.mnuHelpContents, toolbarButton(window, "Aide")}) {
            window.WebBrowser1->load(QUrl("about:blank"));
            help->trigger();
            QCOMPARE(viewerTarget(window), expected);
        }
    }

    void theCurrentFolderIsInSightInTheFolderList_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at start") << true;
        QTest::newRow("placed by the code") << false;
    }
    void theCurrentFolderIsInSightInTheFolderList()
    {
        // A folder far down a long list of its siblings.
        QFETCH(bool, atStart);
        // Folders d000 to d149 make a long list, with d149 at its end.
        for (int i = 0; i < 150; ++i)
            fs::create_directories(site_ / QString("d%1").arg(i, 3, 10, QChar('0')).toStdString());
        const fs::path far = site_ / "d149";
        // LastFolder either starts the window in d149, or starts it in d000 before the code moves
        // it to d149.
        placement()->setValue("LastFolder", native(atStart ? far : site_ / "d000"));
        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        if (!atStart)
            window->setDir1Path(native(far));
        // The current row must be d149 and lie wholly inside the viewport.
        const auto inSight = [&] {
            const QModelIndex current = window->Dir1->currentIndex();
            const QRect line = window->Dir1->visualRect(current);
            const QRect shown = window->Dir1->viewport()->rect();
            return current.isValid() && folderAt(*window, current) == clean(far) && line.top() >= shown.top()
                   && line.bottom() <= shown.bottom();
        };
        QTRY_VERIFY(inSight());
        // And it stays there while the folders on its way finish loading.
        QTest::qWait(500);
        QVERIFY(inSight());
    }

    void thePartsHaveAccessibleNames()
    {
        auto window = openWindow();
        const std::map<QString, QWidget*> parts = {
            {"toolbar", window->tbToolBar},      {"status bar", window->sbStatusBar},
            {"drive list", window->Drive1},      {"folder list", window->Dir1},
            {"picture list", window->TreeView1}, {"progress bar", window->ProgressBar1}};
        QStringList names;
        for (const auto& [part, widget] : parts) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible, qPrintable(part));
            const QString name = accessible->text(QAccessible::Name);
            // Each part needs a non-empty name that no other part shares.
            QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(part + ": \"" + name + "\""));
            names.append(name);
        }
    }

    void listingAFolderMakesAFewAccessibilityUpdatesWhateverItsSize()
    {
        // A screen reader's bridge hears of every update; one per picture
        // (or per property of each) makes a large folder take minutes.
        for (const int count : {5, 400}) {
            // Two folders, of 5 and of 400 pictures, with names from p000 upwards.
            const fs::path folder = site_ / std::to_string(count);
            fs::create_directories(folder);
            for (int i = 0; i < count; ++i)
                test::writeBytes(folder / QString("p%1.gif").arg(i, 3, 10, QChar('0')).toStdString(), "x");
        }
        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        // The counter replaces the update handler. The guard puts the old handler back and turns
        // accessibility off again, whatever the outcome.
        const auto handler = QAccessible::installUpdateHandler(countAccessibilityUpdate);
        const auto off = qScopeGuard([handler] {
            test::setAccessibilityActive(false);
            QAccessible::installUpdateHandler(handler);
        });
        QVERIFY(test::setAccessibilityActive(true));
        QVERIFY(QAccessible::queryAccessibleInterface(window->TreeView1));
        std::map<int, long> updates;
        for (const int count : {5, 400}) {
            accessibilityUpdates = 0;
            window->setDir1Path(native(site_ / std::to_string(count)));
            QCOMPARE(window->TreeView1->topLevelItemCount(), count);
            // processEvents delivers the updates the listing queued before they are counted.
            QApplication::processEvents();
            updates[count] = accessibilityUpdates;
        }
        // Listing 400 pictures may cost at most 2 more updates than listing 5, so the count does
        // not grow with the folder.
        QVERIFY2(updates[400] <= updates[5] + 2,
                 qPrintable(QString("5 pictures: %1 updates; 400 pictures: %2").arg(updates[5]).arg(updates[400])));
    }

    void theFrenchTranslationLoads()
    {
        // installTranslations returns true once French is in, and every window opened afterwards
        // shows French texts.
        QVERIFY(ui::installTranslations(QLocale(QLocale::French, QLocale::France)));
        test::writeGif(test::testPicture(10, 10), site_ / "a.gif");
        test::writeGif(test::testPicture(10, 10), site_ / "b.gif");
        {
            auto window = openWindow();
            window->setDir1Path(native(site_));
            QStringList menus;
            for (QAction* menu : window->menuBar()->actions())
                menus.append(menu->text());
            QCOMPARE(menus, (QStringList{"&Fichier", "&Outils", "&?"}));
            QCOMPARE(window->mnuToolsproteger->text(), QString("Verrouiller"));
            QCOMPARE(window->mnuHelpContents->text(), QString("Aide"));
            QCOMPARE(toolbarButton(*window, QString::fromUtf8("Propriétés"))->toolTip(),
                     QString::fromUtf8("Propriétés"));
            QCOMPARE(toolbarButton(*window, "Aide")->toolTip(), QString("Aide"));
            QCOMPARE(window->Label1->text(), QString("Navigateur"));
            QCOMPARE(window->statusText->text(), QString::fromUtf8("État"));
            tick(*window, "a.gif");
            QVERIFY(worked(*window, [&] { window->llock(); }));
            // The counts panel uses French words and agreement for 2 and 1.
            QCOMPARE(window->countsPanel->text(), QString::fromUtf8("2 images, 1 verrouillée"));

            // The options window in French: every caption whole.
            window->afficheroptions();
            QCOMPARE(window->optionsWindow->windowTitle(), QString("Options de Tavrel"));
            QCOMPARE(window->optionsWindow->Option1[1]->text(), QString::fromUtf8("Renforcée (déconseillé)"));
            QCOMPARE(window->optionsWindow->Check3->text(), QString::fromUtf8("Retirer les métadonnées privées"));
            QCOMPARE(window->optionsWindow->Check3->toolTip(),
                     QString::fromUtf8("Les images rangées entières sont publiées sans leur position, le numéro de "
                                       "série de l’appareil, les commentaires et les autres données EXIF, XMP et "
                                       "IPTC ; l’orientation et le profil de couleur restent."));
            // An empty result from cutCaption means no caption of the options window is cut.
            QCOMPARE(test::cutCaption(*window->optionsWindow), QString());
            QCOMPARE(window->TreeView1->accessibleName(), QString("Liste des images"));
            QCOMPARE(window->ProgressBar1->accessibleName(), QString("Progression"));
            window->close();
        }
        // English gives false, and the window opened after it is back in English.
        QVERIFY(!ui::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        auto window = openWindow();
        QCOMPARE(window->menuBar()->actions().first()->text(), QString("File"));
        QCOMPARE(window->Label1->text(), QString("Navigator"));
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
