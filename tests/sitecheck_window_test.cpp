// Tools > Check site, offscreen: the findings of verify and of the link
// audit listed, copied, and repaired, with the navigator read again.

#include "engine/commands.h"
#include "engine/engine.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "support/sitestate.h"
#include "ui/common/translations.h"
#include "ui/main/frmmain.h"
#include "ui/main/sitecheck.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace tavrel;
using tavrel::ui::frmMain;
using tavrel::ui::SiteCheck;

namespace {

// The window is given the build folder as its install folder.
const fs::path installFolder = TAVREL_BUILD_DIR;

QString native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

QStringList linesOf(const SiteCheck& check)
{
    QStringList lines;
    for (int i = 0; i < check.findings->count(); ++i)
        lines.append(check.findings->item(i)->text());
    return lines;
}

// The check runs on a thread of its own: runs command (the check that
// the dialog starts by itself when none), then waits until the list shows
// its outcome.
[[nodiscard]] bool finished(SiteCheck& check, const std::function<void()>& command = {})
{
    // The spy exists before command runs, so a checked signal sent during command is not missed.
    // If the check is no longer working, the result is true at once; otherwise it waits up to 60
    // seconds and gives false on timeout.
    QSignalSpy checked(&check, &SiteCheck::checked);
    if (command)
        command();
    return !check.working() || checked.wait(60000);
}

}  // namespace

class SiteCheckTest : public QObject {
    Q_OBJECT

    test::ScratchFolder scratch_;
    // Initialised in declaration order, so scratch_ exists before both paths are built from it.
    fs::path program_ = scratch_ / "program";
    fs::path site_ = scratch_ / "site";
    test::RecordedMessages messages_;

private slots:
    void initTestCase()
    {
        // Settings are kept in the scratch folder, away from the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, native(scratch_ / "settings"));
        fs::create_directories(site_);
        fs::create_directories(program_ / "backup");
    }

    void listsCopiesAndRepairs()
    {
        // a.gif locked, linked by the site's page; an orphan tile beside its tile.
        test::writeGif(test::testPicture(20, 10), site_ / "a.gif");
        test::writeBytes(site_ / "index.html", "<html><body>\n<img src=\"a.gif\">\n</body></html>\n");
        {
            // a.gif is locked through the engine before any window opens, so the window starts
            // with one locked picture.
            ProtectionOptions options;
            options.KeyLength = 10;
            RandomGenerator random;
            const EngineContext context{site_, program_, options, messages_, realFileSystem(), random};
            QVERIFY_THROWS_NO_EXCEPTION(lockpicture(LockRequest{"a.gif", false, false}, context));
            QVERIFY(fs::exists(site_ / "a.gif.htm") && !fs::exists(site_ / "a.gif"));
        }
        // A file named like a tile that no page script names is the orphan the check must find.
        test::writeBytes(site_ / "Tavrelfiles" / "1234567890.gif", "stray");

        frmMain window(installFolder, program_, native(site_));
        window.setMessageSink(&messages_);
        QCOMPARE(window.countsPanel->text(), QString("1 picture, 1 locked"));
        test::writeGif(test::testPicture(10, 10), site_ / "b.gif");  // the navigator has not seen it yet

        window.mnuToolsCheckSite->trigger();
        auto* check = window.findChild<SiteCheck*>();
        QVERIFY(check);
        QVERIFY(check->isVisible());
        QVERIFY(finished(*check));
        const QString orphan = "Tavrelfiles/1234567890.gif: orphan tile: no page script of the folder names it";
        const QString link = "index.html:2: a.gif is locked; link its protected page a.gif.htm instead";
        // The verify finding comes before the audit finding.
        QCOMPARE(linesOf(*check), (QStringList{orphan, link}));
        // Of the two findings only the orphan can be mended; the link in the page cannot.
        QVERIFY(check->summary->text().endsWith("Findings: 2. Repair can mend: 1."));
        QVERIFY(check->cmdRepair->isEnabled());

        // Copy copies every line; Ctrl+C in the list the chosen ones.
        check->findings->item(1)->setSelected(true);
        QVERIFY(!(check->findings->item(1)->flags() & Qt::ItemIsEditable));
        QTest::mouseClick(check->cmdCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), orphan + "\n" + link + "\n");
        check->activateWindow();
        check->findings->setFocus();
        // Offscreen, focus arrives through the event loop, so it is waited for.
        QTRY_VERIFY(check->findings->hasFocus());
        QTest::keyClick(check->findings, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), link + "\n");

        // Repair also runs on the check's thread and ends with the checked signal.
        QVERIFY(finished(*check, [&] { QTest::mouseClick(check->cmdRepair, Qt::LeftButton); }));
        QVERIFY(!fs::exists(site_ / "Tavrelfiles" / "1234567890.gif"));
        QVERIFY(fs::exists(site_ / "a.gif.htm"));
        // The backup of a.gif is still there, so the repair left the lock as it was.
        QVERIFY(fs::exists(test::backupFileOf(site_, program_, "a.gif")));
        QCOMPARE(linesOf(*check), (QStringList{"Repaired: " + orphan, link}));
        QVERIFY(!check->cmdRepair->isEnabled());
        // The navigator is read again, so b.gif, written after the window opened, is now counted.
        QCOMPARE(window.countsPanel->text(), QString("2 pictures, 1 locked"));  // read again
        QVERIFY2(messages_.texts.empty(), messages_.texts.empty() ? "" : messages_.texts.front().c_str());

        QTest::mouseClick(check->cmdClose, Qt::LeftButton);
        // The dialog is destroyed only after the event loop runs, hence QTRY.
        QTRY_VERIFY(!window.findChild<SiteCheck*>());
    }

    void theWindowAnswersWhileTheSiteIsChecked()
    {
        fs::remove_all(site_);
        fs::create_directories(site_);
        test::writeGif(test::testPicture(10, 10), site_ / "c.gif");
        frmMain window(installFolder, program_, native(site_));
        window.setMessageSink(&messages_);
        window.show();

        // Another command holds the site: the check waits for it, and the
        // window answers meanwhile. The holder lets go from the window's thread.
        ProtectionOptions options;
        RandomGenerator random;
        const EngineContext context{site_, program_, options, messages_, realFileSystem(), random};
        // The site stays held until held is reset from the posted call; optional allows that
        // release.
        std::optional<SiteLock> held(openSite(context));
        window.mnuToolsCheckSite->trigger();
        auto* check = window.findChild<SiteCheck*>();
        QVERIFY(check);
        QVERIFY(check->working());
        QVERIFY(!check->cmdRepair->isEnabled() && !check->cmdClose->isEnabled());
        QStringList order;
        connect(check, &SiteCheck::checked, this, [&] { order.append("checked"); });
        // A zero-delay timer fires on the event loop's next turn, which happens only inside the
        // wait in finished. The call thus runs only if the window answers while the check waits on
        // the site.
        QTimer::singleShot(0, this, [&] {
            order.append(check->working() ? "posted call, while checking" : "posted call, after the check");
            check->reject();  // the dialog stays until the check has ended
            held.reset();
        });
        QVERIFY(finished(*check));
        // The posted call ran before checked, so the loop answered while the check was still
        // waiting.
        QCOMPARE(order, (QStringList{"posted call, while checking", "checked"}));
        // The reject sent during the check did not close the dialog.
        QVERIFY(check->isVisible());
        QCOMPARE(linesOf(*check), QStringList{"Nothing found: every locked picture's files are whole and no page "
                                              "links a locked picture."});
        QVERIFY(check->cmdClose->isEnabled());
        QTest::mouseClick(check->cmdClose, Qt::LeftButton);
        QTRY_VERIFY(!window.findChild<SiteCheck*>());
    }

    void aSoundSiteSaysSoAndTheEntryIsFrench()
    {
        fs::remove_all(site_);
        fs::create_directories(site_);
        test::writeGif(test::testPicture(10, 10), site_ / "c.gif");
        // A SiteCheck made on its own starts its check at once.
        SiteCheck check(site_, program_);
        QVERIFY(finished(check));
        QCOMPARE(linesOf(check), QStringList{"Nothing found: every locked picture's files are whole and no page "
                                             "links a locked picture."});
        QVERIFY(!check.cmdRepair->isEnabled());

        // French translations are expected to be found and installed. The window lives in its own
        // scope, so it is gone before the test switches back to US English, for which
        // installTranslations is expected to give false.
        QVERIFY(ui::installTranslations(QLocale(QLocale::French, QLocale::France)));
        {
            frmMain window(installFolder, program_, native(site_));
            QCOMPARE(window.mnuToolsCheckSite->text(), QString::fromUtf8("Vérifier le site"));
            window.mnuToolsCheckSite->trigger();
            auto* french = window.findChild<SiteCheck*>();
            QVERIFY(french);
            QVERIFY(finished(*french));
            QCOMPARE(french->cmdRepair->text(), QString::fromUtf8("Réparer"));
        }
        QVERIFY(!ui::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    }
};

QTEST_MAIN(SiteCheckTest)
#include "sitecheck_window_test.moc"
