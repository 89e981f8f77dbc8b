// Tools > Embed in pages, offscreen: the changes are shown before they are
// made, made by Apply, and undone the same way, byte for byte.

#include "engine/engine.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "ui/main/embedpages.h"
#include "ui/main/frmmain.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace tavrel;
using tavrel::ui::EmbedPages;
using tavrel::ui::frmMain;

namespace {

// The dialog works on a thread of its own: runs command (the preview that
// the dialog starts by itself when none), then waits until it shows the outcome.
[[nodiscard]] bool ready(EmbedPages& embed, const std::function<void()>& command = {})
{
    // The spy exists before command runs, so a ready signal sent while command runs is not missed.
    // If the dialog is not working, the call returns at once; otherwise it waits up to 60 s.
    QSignalSpy shown(&embed, &EmbedPages::ready);
    if (command)
        command();
    return !embed.working() || shown.wait(60000);
}

}  // namespace

// Runs the Embed in pages dialog offscreen against a scratch program folder and site. scratch_
// must stay declared first, because program_ and site_ are built from it.
class EmbedPagesTest : public QObject {
    Q_OBJECT

    test::ScratchFolder scratch_;
    fs::path program_ = scratch_ / "program";
    fs::path site_ = scratch_ / "site";
    test::RecordedMessages messages_;

private slots:
    void initTestCase()
    {
        // Points user-scope native settings into the scratch folder, so the window reads and
        // writes no real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((scratch_ / "settings").string()));
        fs::create_directories(site_ / "gallery");
        fs::create_directories(program_ / "backup");
    }

    void showsAppliesAndUndoes()
    {
        test::writeJpeg(test::testPicture(40, 30), site_ / "photo.jpg");
        // The page sits in gallery/ and reaches the picture as ../photo.jpg; its width="20" must
        // survive embedding.
        const std::string page = "<html><body>\n<img src=\"../photo.jpg\" width=\"20\">\n</body></html>\n";
        test::writeBytes(site_ / "gallery" / "index.htm", page);
        {
            // Locks through the engine directly, with the responsive page script. The block ends
            // the engine context before the window opens.
            ProtectionOptions options;
            options.KeyLength = 10;
            options.ResponsivePage = optionTrue;
            RandomGenerator random;
            const EngineContext context{site_, program_, options, messages_, realFileSystem(), random};
            QVERIFY_THROWS_NO_EXCEPTION(lockpicture(LockRequest{"photo.jpg", false, true}, context));
            QVERIFY(fs::exists(site_ / "photo.jpg.htm") && !fs::exists(site_ / "photo.jpg"));
        }
        // The window opens on the scratch program folder and site, and its messages are recorded
        // in messages_.
        frmMain window(TAVREL_BUILD_DIR, program_, QString::fromStdString(site_.string()));
        window.setMessageSink(&messages_);
        // The menu item opens the dialog, which starts its own preview; ready waits for that
        // preview to show.
        window.mnuToolsEmbed->trigger();
        auto* embed = window.findChild<EmbedPages*>();
        QVERIFY(embed);
        QVERIFY(embed->isVisible());
        QVERIFY(ready(*embed));

        // Shown first, changed only by Apply.
        QVERIFY2(embed->changes->toPlainText().contains(
                     "-<img src=\"../photo.jpg\" width=\"20\">\n+<!--tavrel-embed <img src=\"../photo.jpg\" "
                     "width=\"20\">--><img data-tavrel src=\"../photo.jpg.svg\" width=\"20\"><script "
                     "src=\"../photo.jpg.JS\" data-tavrel></script><!--/tavrel-embed-->"),
                 qPrintable(embed->changes->toPlainText()));
        // The preview alone changes neither the page nor the placeholder.
        QCOMPARE(test::readBytes(site_ / "gallery" / "index.htm"), page);
        QVERIFY(!fs::exists(site_ / "photo.jpg.svg"));
        QCOMPARE(embed->cmdApply->text(), QString("Embed"));
        QVERIFY(ready(*embed, [&] { QTest::mouseClick(embed->cmdApply, Qt::LeftButton); }));
        const std::string embedded = test::readBytes(site_ / "gallery" / "index.htm");
        QVERIFY(embedded.find("src=\"../photo.jpg.svg\"") != std::string::npos);
        QVERIFY(fs::exists(site_ / "photo.jpg.svg"));
        // After the embed, nothing is left to embed, so Apply is disabled.
        QVERIFY(!embed->cmdApply->isEnabled());  // nothing left to embed

        // Unlocking the picture names the page that still embeds it.
        QTreeWidgetItem* photo = nullptr;
        // Looks for the top-level item named photo.jpg; if there were several, the last one would
        // win.
        for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
            if (window.TreeView1->topLevelItem(i)->text(0) == "photo.jpg")
                photo = window.TreeView1->topLevelItem(i);
        }
        QVERIFY(photo);
        photo->setCheckState(0, Qt::Checked);
        // The spy is set before lunlock so that workFinished is caught even if it comes quickly.
        QSignalSpy unlocked(&window, &frmMain::workFinished);
        window.lunlock();
        QVERIFY(unlocked.wait(60000));
        QVERIFY(fs::exists(site_ / "photo.jpg"));
        // The unlock produces exactly one message: the warning for the page that still embeds the
        // picture.
        QCOMPARE(messages_.texts.size(), std::size_t(1));
        QVERIFY2(messages_.texts.front().starts_with("gallery/index.htm: photo.jpg is still embedded in that page"),
                 messages_.texts.front().c_str());
        // Both records are cleared, so the final check sees only messages from the undo.
        messages_.texts.clear();
        messages_.messages.clear();

        // The undo, shown and then made.
        QVERIFY(ready(*embed, [&] { embed->optUndo->setChecked(true); }));
        QVERIFY(embed->changes->toPlainText().contains("+<img src=\"../photo.jpg\" width=\"20\">"));
        QCOMPARE(test::readBytes(site_ / "gallery" / "index.htm"), embedded);
        // The Apply button's text follows the chosen direction: "Embed" before, "Undo embedding"
        // now.
        QCOMPARE(embed->cmdApply->text(), QString("Undo embedding"));
        QVERIFY(ready(*embed, [&] { QTest::mouseClick(embed->cmdApply, Qt::LeftButton); }));
        // Undo gives the page back byte for byte, removes photo.jpg.svg and raises no message,
        // even though the picture is no longer locked.
        QCOMPARE(test::readBytes(site_ / "gallery" / "index.htm"), page);
        QVERIFY(!fs::exists(site_ / "photo.jpg.svg"));
        QVERIFY2(messages_.texts.empty(), messages_.texts.empty() ? "" : messages_.texts.front().c_str());
    }
};

// QTEST_MAIN makes the application that the window and dialog need and runs each private slot as a
// test.
QTEST_MAIN(EmbedPagesTest)
#include "embed_window_test.moc"
