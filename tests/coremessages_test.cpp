// The core's messages in the window's language: every pattern the core
// sources make a message of is listed for translation and translated into
// French with the same placeholders; the French window shows a lock failure
// and a Check site finding in French, and the English window the English
// text as the core writes it.

#include "engine/engine.h"
#include "platform/failure.h"
#include "platform/sitelock.h"
#include "support/engineharness.h"
#include "support/pictures.h"
#include "support/scratch.h"
#include "ui/common/coremessages.h"
#include "ui/common/translations.h"
#include "ui/main/frmmain.h"
#include "ui/main/sitecheck.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <fstream>
#include <set>
#include <sstream>

using namespace tavrel;
using tavrel::ui::frmMain;
using tavrel::ui::SiteCheck;

namespace {

const fs::path installFolder = TAVREL_BUILD_DIR;
const fs::path sourceFolder = TAVREL_SOURCE_DIR;

QString native(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The patterns written in a source text: the string literals (adjacent ones
// joined) that open a Message(...), a Message name(...) or a
// fileFailure(...).
std::set<std::string> patternsIn(const std::string& text)
{
    std::set<std::string> patterns;
    // A match must not continue a longer identifier, so isWord is checked on the character just
    // before each opener.
    const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const auto skipSpace = [&](std::size_t i) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        return i;
    };
    for (const std::string opener : {"Message", "fileFailure"}) {
        // Each occurrence is examined, and the search resumes one character after it, so
        // overlapping finds are still seen.
        for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
            // Rejects an opener that is the tail of a longer word, and one at the very end of the
            // text, where reading the next character would be out of range.
            if ((at > 0 && isWord(text[at - 1])) || at + opener.size() >= text.size())
                continue;
            std::size_t i = at + opener.size();
            // For "Message" not followed directly by '(', the code reads a declaration such as
            // `Message busy(`: it skips spaces and then a name. With no name there, the find is
            // not a message.
            if (opener == "Message" && text[i] != '(') {  // Message name(...)
                i = skipSpace(i);
                const std::size_t name = i;
                while (i < text.size() && isWord(text[i]))
                    ++i;
                if (i == name)
                    continue;
            }
            // The argument list must open at once; anything else, such as `Message::`, is skipped.
            if (i >= text.size() || text[i] != '(')
                continue;
            std::string pattern;
            bool found = false;
            // Joins adjacent literals. `Message("cannot write " "%1")` gives "cannot write %1",
            // with the spaces between literals skipped. The loop ends at the first character after
            // the opening '(' that is not a quote.
            for (i = skipSpace(i + 1); i < text.size() && text[i] == '"'; i = skipSpace(i + 1)) {
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    // An escape keeps only the character after the backslash, so `\"` gives `"`
                    // and `\n` gives a plain 'n'.
                    if (text[i] == '\\')
                        ++i;
                    pattern += text[i];
                }
                found = true;
            }
            // A call whose first argument is not a literal, such as `Message(text)`, adds nothing.
            if (found)
                patterns.insert(pattern);
        }
    }
    return patterns;
}

// Every pattern of the core: the sources of its folders (the options
// window, a part of the window, aside).
std::set<std::string> corePatterns()
{
    std::set<std::string> patterns;
    // Only these folders count as the core; files in subfolders are not read, since
    // directory_iterator does not recurse.
    for (const char* folder : {"platform", "imaging", "engine", "site", "options"}) {
        for (const auto& entry : fs::directory_iterator(sourceFolder / folder)) {
            const auto name = entry.path().filename().string();
            const auto extension = entry.path().extension();
            // Only .cpp and .h files are read, and the options window's files are left out.
            if ((extension != ".cpp" && extension != ".h") || name.starts_with("frmoptions"))
                continue;
            // Binary mode reads the bytes as stored, so the literals compare byte for byte with
            // the listed patterns.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // merge drops patterns already found in another file, so a message used in several
            // places counts once.
            patterns.merge(patternsIn(text.str()));
        }
    }
    return patterns;
}

// The placeholders a text uses, "%1" to "%9".
std::set<QString> placeholders(const QString& text)
{
    std::set<QString> used;
    // Stops one short of the end, so a trailing '%' is ignored. Only one digit is taken: "%12"
    // counts as "%1". For example, "cannot write %1: %2" gives {"%1", "%2"}, and a repeated "%1"
    // is counted once.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'9')
            used.insert(text.mid(i, 2));
    }
    return used;
}

void tick(frmMain& window, const QString& text)
{
    // Checks every top-level row whose first column equals the text, not just the first such row.
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        if (window.TreeView1->topLevelItem(i)->text(0) == text)
            window.TreeView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
}

QStringList linesOf(const SiteCheck& check)
{
    QStringList lines;
    for (int i = 0; i < check.findings->count(); ++i)
        lines.append(check.findings->item(i)->text());
    return lines;
}

}  // namespace

class CoreMessagesTest : public QObject {
    Q_OBJECT

    test::ScratchFolder scratch_;
    // Initialised after scratch_, which is declared first, so the folder exists when these paths
    // are joined to it.
    fs::path program_ = scratch_ / "program";
    fs::path site_ = scratch_ / "site";

    // The text of each message box the window shows while lock runs, each
    // box closed as it comes.
    QStringList boxesWhileLocking(frmMain& window)
    {
        QStringList shown;
        QTimer closer;
        // Every 20 ms the active modal box, if any, is recorded and accepted. This lets llock go
        // on, even if it waits inside the box's own event loop.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.append(box->text());
                box->accept();
            }
        });
        closer.start(20);
        window.llock();
        // The work runs off the window's thread: its message comes in time.
        for (int waited = 0; shown.isEmpty() && waited < 15000; waited += 50)
            QTest::qWait(50);
        QTest::qWait(100);
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Points the user-scope settings at the scratch folder, so the windows made below read and
        // write their settings there and not in the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, native(scratch_ / "settings"));
        fs::create_directories(site_);
        fs::create_directories(program_ / "backup");
    }

    // Checks the text of the core's sources against the list kept for translation and against the
    // French translation file.
    void everyCorePatternIsListedAndTranslated()
    {
        // If the source reading found nothing, the checks below would pass with nothing checked.
        // These known patterns show that the reading works.
        const auto patterns = corePatterns();
        // The reading of the sources finds the messages it is to check.
        QVERIFY(patterns.count("another Tavrel is working on the site folder %1; nothing was changed. Try again when "
                               "it has finished"));
        QVERIFY(patterns.count("%1: orphan tile: no page script of the folder names it"));
        QVERIFY(patterns.count("cannot write %1: %2"));

        std::set<std::string> listed;
        for (const char* pattern : ui::coreMessagePatterns())
            listed.insert(pattern);
        for (const auto& pattern : patterns)
            QVERIFY2(listed.count(pattern), ("not listed in ui/common/coremessages.cpp: " + pattern).c_str());

        QTranslator french;
        QVERIFY(french.load("tavrel_fr", ":/i18n"));
        for (const auto& pattern : listed) {
            // Each pattern is looked up in the "tavrel::core" context. An empty result means that
            // no French text exists for it.
            const QString translation = french.translate("tavrel::core", pattern.c_str());
            QVERIFY2(!translation.isEmpty(), ("no French for: " + pattern).c_str());
            // The placeholders are compared as sets, so the French may put them in another order
            // but may not drop or add one.
            QVERIFY2(placeholders(translation) == placeholders(QString::fromStdString(pattern)),
                     ("the French has other placeholders than: " + pattern).c_str());
        }
    }

    void aBusySiteIsToldInTheWindowsLanguage()
    {
        test::writeGif(test::testPicture(10, 10), site_ / "a.gif");
        // The lock is held until the method returns, so each window's llock below finds the site
        // busy.
        const SiteLock busy(siteLockFile(site_, program_), site_, std::chrono::milliseconds(0));
        // The window works on the folder as it shows it, with a separator at the end.
        const QString folder = QString::fromStdString(displayPath(site_ / ""));
        // Reinstates English when the method ends, even when a QVERIFY returns early, so later
        // tests start in English.
        const auto english = qScopeGuard([] { ui::installTranslations(QLocale(QLocale::English)); });

        QVERIFY(ui::installTranslations(QLocale(QLocale::French, QLocale::France)));
        {
            frmMain window(installFolder, program_, native(site_));
            tick(window, "a.gif");
            QCOMPARE(boxesWhileLocking(window),
                     QStringList{QString::fromUtf8("Le verrouillage a échoué : un autre Tavrel travaille sur le "
                                                   "dossier du site %1 ; rien n'a été modifié. Réessayez quand il "
                                                   "aura fini")
                                     .arg(folder)});
        }
        // English is expected to return false: its text is the core's own, so no translation is
        // needed.
        QVERIFY(!ui::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        {
            frmMain window(installFolder, program_, native(site_));
            tick(window, "a.gif");
            QCOMPARE(boxesWhileLocking(window),
                     QStringList{QString("Locking failed: another Tavrel is working on the site folder %1; nothing "
                                         "was changed. Try again when it has finished")
                                     .arg(folder)});
        }
        // Neither failed lock changed the site: the picture stays, and no page was written beside
        // it.
        QVERIFY(fs::exists(site_ / "a.gif"));
        QVERIFY(!fs::exists(site_ / "a.gif.htm"));
    }

    void checkSiteFindingsFollowTheLanguage()
    {
        // Starts from an empty site, clearing what the previous test wrote.
        fs::remove_all(site_);
        fs::create_directories(site_ / "Tavrelfiles");
        test::writeGif(test::testPicture(10, 10), site_ / "c.gif");
        // This tile is named by no page script, and the tile folder has no index.htm. Those are
        // the two findings expected below.
        test::writeBytes(site_ / "Tavrelfiles" / "1234567890.gif", "stray");
        const auto english = qScopeGuard([] { ui::installTranslations(QLocale(QLocale::English)); });

        QVERIFY(ui::installTranslations(QLocale(QLocale::French, QLocale::France)));
        {
            const SiteCheck check(site_, program_);
            // QTRY_COMPARE polls until the findings list matches or the macro times out, since the
            // findings may not all be there when the check is made.
            QTRY_COMPARE(
                linesOf(check),
                (QStringList{QString::fromUtf8("Tavrelfiles/index.htm : la page de garde du dossier des tuiles "
                                               "manque"),
                             QString::fromUtf8("Tavrelfiles/1234567890.gif : tuile orpheline : aucun script de "
                                               "page du dossier ne la nomme")}));
        }
        QVERIFY(!ui::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        {
            const SiteCheck check(site_, program_);
            QTRY_COMPARE(
                linesOf(check),
                (QStringList{"Tavrelfiles/index.htm: the guard page of the tile folder is missing",
                             "Tavrelfiles/1234567890.gif: orphan tile: no page script of the folder names it"}));
        }
    }
};

QTEST_MAIN(CoreMessagesTest)
#include "coremessages_test.moc"
