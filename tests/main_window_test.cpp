// The main window, offscreen: start-up and placement, layout and splitter,
// the navigator, the commands, and a lock seen in the viewer.

#include "engine/engine.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "ui/main/frmmain.h"
#include "ui/main/splitterhandle.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEngineView>

#include <memory>

using namespace tavrel;
using tavrel::ui::frmMain;

namespace {

const fs::path installFolder = TAVREL_BUILD_DIR;

QString native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

struct Node {
    QString key, text;
    int image;
    bool operator==(const Node&) const = default;
};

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

void tick(frmMain& window, const QString& text)
{
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        if (window.TreeView1->topLevelItem(i)->text(0) == text)
            window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
}

QAction* toolbarButton(frmMain& window, const QString& key)
{
    for (QAction* action : window.tbToolBar->actions()) {
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

std::unique_ptr<QSettings> placement()
{
    auto settings = std::make_unique<QSettings>(QSettings::UserScope, "Tavrel", "Tavrel");
    settings->beginGroup("Settings");
    return settings;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    test::ScratchFolder scratch_;
    fs::path program_;
    fs::path site_;
    test::RecordedMessages messages_;

    std::unique_ptr<frmMain> openWindow()
    {
        auto window = std::make_unique<frmMain>(installFolder, program_);
        window->setMessageSink(&messages_);
        return window;
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, native(scratch_ / "settings"));
        QVERIFY(fs::exists(installFolder / "lock.bmp"));
    }

    void init()
    {
        placement()->remove("");
        program_ = scratch_ / "program";
        site_ = scratch_ / "site";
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
            const QRect frame = window->frameGeometry();
            QCOMPARE(placement()->value("MainWidth").toString(), QString::number(frame.width() * 15));
            QCOMPARE(placement()->value("MainHeight").toString(), QString::number(frame.height() * 15));
        }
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
        const double width = window->widthTwips();

        QTest::mousePress(window->imgSplitter, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(window->picSplitter->isVisible());
        window->imgSplitter_MouseMove(-100000);
        QCOMPARE(window->splitterDrag().bar().left, 3000.0);
        window->imgSplitter_MouseMove(100000);
        QCOMPARE(window->splitterDrag().bar().left, width - 3000);
        window->imgSplitter_MouseMove(1000);
        QCOMPARE(window->splitterDrag().bar().left, 5320.0);
        QTest::mouseRelease(window->imgSplitter, Qt::LeftButton, {}, QPoint(2, 10));
        QVERIFY(!window->picSplitter->isVisible());
        QCOMPARE(window->splitterLeft(), 5320.0);
        QCOMPARE(window->Picture1->width(), 355);  // 5320 twips
        QCOMPARE(window->Label1->width(), 355);

        // A press and a release without a move leave the handle where it is.
        window->imgSplitter_MouseDown();
        window->imgSplitter_MouseUp();
        QCOMPARE(window->splitterLeft(), 5320.0);
    }

    void navigatorListsTheFoldersPictures()
    {
        for (const char* name : {"b.GIF", "A.jpg", "photo.jpg", "photo.jpg.htm", "C.JPG.HTM", "notes.txt"})
            test::writeBytes(site_ / name, "x");
        auto window = openWindow();
        window->setDir1Path(native(site_));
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
        QCOMPARE(locked->icon(0).cacheKey(), window->ImageList1[1].cacheKey());
        QCOMPARE(locked->checkState(0), Qt::Unchecked);
        QVERIFY(!(locked->flags() & Qt::ItemIsEditable));
    }

    void theTileFolderShowsItsSite()
    {
        fs::create_directories(site_ / "Tavrelfiles");
        fs::create_directories(site_ / "oldTavrelfiles");
        test::writeBytes(site_ / "a.gif", "x");
        auto window = openWindow();
        window->setDir1Path(native(site_ / "Tavrelfiles"));
        QCOMPARE(window->dir1Path(), native(site_) + "/");
        QCOMPARE(QString::fromStdString(window->workingfolder().string()), native(site_) + "/");
        QCOMPARE(window->TreeView1->topLevelItemCount(), 1);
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
        toolbarButton(*window, "lock")->trigger();
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif.htm", "a.gif", 2}, {"b.gif", "b.gif", 1}}));
        QCOMPARE(window->TreeView1->topLevelItem(0)->checkState(0), Qt::Unchecked);

        tick(*window, "a.gif");
        tick(*window, "b.gif");  // unlocked: passed over by Unlock
        window->mnuToolsdeproteger->trigger();
        QCOMPARE(nodesOf(*window), (QList<Node>{{"a.gif", "a.gif", 1}, {"b.gif", "b.gif", 1}}));
        QCOMPARE(test::readBytes(site_ / "a.gif"), a);

        tick(*window, "b.gif");
        window->mnuToolsproteger->trigger();
        QCOMPARE(nodesOf(*window)[1], (Node{"b.gif.htm", "b.gif", 2}));
        tick(*window, "b.gif");
        toolbarButton(*window, "unlock")->trigger();
        QCOMPARE(nodesOf(*window)[1], (Node{"b.gif", "b.gif", 1}));
        QVERIFY(messages_.texts.empty());

        // Nothing ticked: the tree is rebuilt from the disk.
        test::writeBytes(site_ / "c.gif", "x");
        window->llock();
        QCOMPARE(window->TreeView1->topLevelItemCount(), 3);
    }

    void progressShowsThePicturesDoneThenRests()
    {
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            test::writeGif(test::testPicture(10, 10), site_ / name);
        auto window = openWindow();
        window->setDir1Path(native(site_));
        QStringList names;
        QList<int> values;
        connect(window->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            values.append(value);
            names.append(window->statusText->text());
        });
        for (const char* name : {"a.gif", "b.gif", "c.gif"})
            tick(*window, name);
        window->llock();
        QVERIFY(values.contains(1) && values.contains(2) && values.contains(3));
        QVERIFY(names.contains("Locking b.gif"));
        QCOMPARE(window->ProgressBar1->value(), 0);
        QCOMPARE(window->statusText->text(), QString::fromUtf8("État"));
    }

    void aFailingPictureIsNamedAndTheOthersGoOn()
    {
        test::writeGif(test::testPicture(10, 10), site_ / "a.gif");
        test::writeGif(test::testPicture(10, 10), site_ / "b.gif");
        auto window = openWindow();
        window->setDir1Path(native(site_));
        fs::remove(site_ / "a.gif");  // gone behind the window's back
        tick(*window, "a.gif");
        tick(*window, "b.gif");
        window->llock();
        QCOMPARE(messages_.texts.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages_.texts[0]).startsWith("Locking a.gif failed: "));
        QCOMPARE(nodesOf(*window), (QList<Node>{{"b.gif.htm", "b.gif", 2}}));
    }

    void optionsFromToolbarAndMenuAreOneWindow()
    {
        auto window = openWindow();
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
        QCOMPARE(test::readBytes(program_ / "options.dat"), std::string());
    }

    void helpAndAbout()
    {
        auto window = openWindow();
        toolbarButton(*window, "Aide")->trigger();
        QTRY_COMPARE(window->WebBrowser1->url(), QUrl::fromLocalFile(native(installFolder / "main.htm")));
        QCOMPARE(frmMain::aboutText(), QString("Tavrelguard. Version 1.0.0"));

        QString shown, caption;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                caption = box->windowTitle();
                box->accept();
            }
        });
        closer.start(20);
        window->mnuHelpAbout->trigger();
        QCOMPARE(shown, QString("Tavrelguard. Version 1.0.0"));
        QCOMPARE(caption, QString("Tavrel"));
    }

    void aLockedPictureShowsInTheViewerAndComesBack()
    {
        const QImage source = test::testPicture(160, 100);
        test::writeJpeg(source, site_ / "photo.jpg", 95);
        const std::string bytes = test::readBytes(site_ / "photo.jpg");
        const QImage expected = test::readPicture(site_ / "photo.jpg");

        auto window = openWindow();
        window->show();
        QTRY_VERIFY(window->isMaximized());
        window->setDir1Path(native(site_));
        tick(*window, "photo.jpg");
        window->llock();
        QCOMPARE(nodesOf(*window), (QList<Node>{{"photo.jpg.htm", "photo.jpg", 2}}));

        QSignalSpy loaded(window->WebBrowser1, &QWebEngineView::loadFinished);
        QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, {},
                          window->TreeView1->visualItemRect(window->TreeView1->topLevelItem(0)).center());
        QTRY_COMPARE(window->WebBrowser1->url(), QUrl::fromLocalFile(native(site_ / "photo.jpg.htm")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QVERIFY(loaded.first().first().toBool());
        // The page rebuilds the picture at its top-left corner.
        double difference = 255;
        QTRY_VERIFY_WITH_TIMEOUT(
            (difference = test::meanDifference(
                 window->WebBrowser1->grab().toImage().convertToFormat(QImage::Format_RGB32), expected))
                <= 4.0,
            20000);

        tick(*window, "photo.jpg");
        window->lunlock();
        QCOMPARE(test::readBytes(site_ / "photo.jpg"), bytes);
        QCOMPARE(nodesOf(*window), (QList<Node>{{"photo.jpg", "photo.jpg", 1}}));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
