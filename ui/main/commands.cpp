// The toolbar and the menus, and what they lead to.

#include "ui/main/frmmain.h"

#include "ui/common/dialogs.h"
#include "ui/main/embedpages.h"
#include "ui/main/sitecheck.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QToolBar>

namespace tavrel::ui {

namespace {

// One toolbar button; the QT_TRANSLATE_NOOP3 macros below fill the tooltip pair with the
// untranslated source text and its disambiguation, which createToolbar then passes to tr().
struct ToolbarButton {
    const char* key;  // what the click handler dispatches on, in every language
    struct {
        const char* source;
        const char* disambiguation;
    } tooltip;
    const char* picture;  // file in the program folder
};

// Buttons appear in this order, and each key must match a branch of tbToolBar_ButtonClick or its
// click does nothing.
const ToolbarButton toolbarButtons[] = {
    {"Propriétés", QT_TRANSLATE_NOOP3("tavrel::ui::frmMain", "Options", "toolbar"), "properties.bmp"},
    {"lock", QT_TRANSLATE_NOOP3("tavrel::ui::frmMain", "Lock", "toolbar"), "toolbar-lock.bmp"},
    {"unlock", QT_TRANSLATE_NOOP3("tavrel::ui::frmMain", "Unlock", "toolbar"), "toolbar-unlock.bmp"},
    {"Aide", QT_TRANSLATE_NOOP3("tavrel::ui::frmMain", "Help", "toolbar"), "help.bmp"},
};

// A toolbar picture with its silver background drawn transparent.
QIcon toolbarIcon(const std::filesystem::path& file)
{
    // A missing or unreadable file gives a null pixmap, and the button gets an empty icon.
    QPixmap picture(QString::fromStdString(file.string()));
    if (picture.isNull())
        return {};
    // Only pixels of exactly this grey become transparent; near greys stay opaque.
    picture.setMask(picture.createMaskFromColor(QColor(192, 192, 192)));
    return QIcon(picture);
}

}  // namespace

// The version is built from three compile-time numbers, so 2, 5 and 1 give "Tavrelguard. Version
// 2.5.1".
QString frmMain::aboutText()
{
    return tr("Tavrelguard. Version %1")
        .arg(QString("%1.%2.%3").arg(TAVREL_VERSION_MAJOR).arg(TAVREL_VERSION_MINOR).arg(TAVREL_VERSION_PATCH));
}

void frmMain::createToolbar()
{
    // Every picture is drawn at 16×16 pixels, whatever the bitmap's own size.
    tbToolBar->setIconSize(QSize(16, 16));
    for (const auto& button : toolbarButtons) {
        const QString tooltip = tr(button.tooltip.source, button.tooltip.disambiguation);
        // The pictures are read from installFolder_, not from programFolder_.
        QAction* action = tbToolBar->addAction(toolbarIcon(installFolder_ / button.picture), tooltip);
        action->setToolTip(tooltip);
        const QString key = QString::fromUtf8(button.key);
        action->setData(key);
        // The key is captured by value, so each action dispatches its own button's key.
        connect(action, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }
}

// Each action is kept in a member, and the triggered connections are made only after all three
// menus exist.
void frmMain::createMenus()
{
    QMenu* mnuFile = menuBar()->addMenu(tr("File"));
    mnuFileoptions = mnuFile->addAction(tr("Options"));
    mnuFile->addSeparator();  // mnuFileBar0
    mnuFileExit = mnuFile->addAction(tr("&Exit"));
    QMenu* mnuTools = menuBar()->addMenu(tr("&Tools"));
    mnuToolsproteger = mnuTools->addAction(tr("Lock"));
    mnuToolsdeproteger = mnuTools->addAction(tr("Unlock"));
    mnuTools->addSeparator();
    mnuToolsSelectAll = mnuTools->addAction(tr("Select all"));
    mnuToolsSelectAll->setShortcut(QKeySequence::SelectAll);
    mnuToolsSelectNone = mnuTools->addAction(tr("Select none"));
    mnuToolsSelectNone->setShortcut(QKeySequence::Deselect);
    mnuTools->addSeparator();
    mnuToolsRefresh = mnuTools->addAction(tr("Refresh"));
    mnuToolsRefresh->setShortcut(QKeySequence::Refresh);
    mnuToolsCheckSite = mnuTools->addAction(tr("Check site"));
    mnuToolsEmbed = mnuTools->addAction(tr("Embed in pages…"));
    QMenu* mnuHelp = menuBar()->addMenu(tr("&?"));
    mnuHelpContents = mnuHelp->addAction(tr("Help"));
    mnuHelp->addSeparator();  // mnuHelpBar0
    mnuHelpAbout = mnuHelp->addAction(tr("About"));

    // The toolbar reaches the same handlers, so Options, Lock, Unlock and Help behave the same
    // from either place.
    connect(mnuFileoptions, &QAction::triggered, this, [this] { afficheroptions(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuToolsproteger, &QAction::triggered, this, [this] { llock(); });
    connect(mnuToolsdeproteger, &QAction::triggered, this, [this] { lunlock(); });
    connect(mnuToolsSelectAll, &QAction::triggered, this, [this] { selectAll(true); });
    connect(mnuToolsSelectNone, &QAction::triggered, this, [this] { selectAll(false); });
    // Refresh only calls showtree; it does not change the folder shown.
    connect(mnuToolsRefresh, &QAction::triggered, this, [this] { showtree(); });
    connect(mnuToolsCheckSite, &QAction::triggered, this, [this] { checkSite(); });
    connect(mnuToolsEmbed, &QAction::triggered, this, [this] { embedPages(); });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
}

// Only these four exact keys do anything; any other key is ignored.
void frmMain::tbToolBar_ButtonClick(const QString& key)
{
    // Exact case: "Lock" is no button of this toolbar.
    if (key == QString::fromUtf8("Propriétés"))
        afficheroptions();
    else if (key == "lock")
        llock();
    else if (key == "unlock")
        lunlock();
    else if (key == "Aide")
        mnuHelpContents_Click();
}

void frmMain::mnuHelpContents_Click()
{
    // helpPage picks the page in the window's language when the installation has one, else
    // main.htm.
    navigate(helpPage());
}

void frmMain::mnuHelpAbout_Click()
{
    showMessage(this, QMessageBox::NoIcon, aboutText());
}

// Does nothing while a command runs or while no folder is shown.
void frmMain::checkSite()
{
    if (busy_ || workingfolder_.empty())
        return;
    // A new dialog each time; WA_DeleteOnClose frees it when it closes, and open() returns at once
    // as a window-modal dialog.
    auto* check = new SiteCheck(workingfolder_, programFolder_, this);
    check->setAttribute(Qt::WA_DeleteOnClose);
    // A repair changes the site, so the picture tree is read again.
    connect(check, &SiteCheck::repaired, this, [this] { showtree(); });
    check->open();
}

void frmMain::embedPages()
{
    if (busy_ || workingfolder_.empty())
        return;
    auto* embed = new EmbedPages(workingfolder_, programFolder_, this);
    embed->setAttribute(Qt::WA_DeleteOnClose);
    // Pages changed by an Apply are shown again in the tree.
    connect(embed, &EmbedPages::changed, this, [this] { showtree(); });
    embed->open();
}

void frmMain::afficheroptions()
{
    // The options window is created only on the first call; later calls bring the existing one
    // forward.
    if (!optionsWindow)
        optionsWindow = new frmOptions(options_, optionsFilePath(programFolder_), *messages_, this);
    optionsWindow->show();
    optionsWindow->raise();
    optionsWindow->activateWindow();
}

}  // namespace tavrel::ui
