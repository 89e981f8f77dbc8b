// The toolbar and the menus, and what they lead to.

#include "ui/main/frmmain.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QToolBar>

namespace tavrel::ui {

namespace {

struct ToolbarButton {
    const char* key;  // what the click handler dispatches on
    const char* tooltip;
    const char* picture;  // file in the program folder
};

const ToolbarButton toolbarButtons[] = {
    {"Propriétés", "Options", "properties.bmp"},
    {"lock", "Lock", "toolbar-lock.bmp"},
    {"unlock", "Unlock", "toolbar-unlock.bmp"},
    {"Aide", "Help", "help.bmp"},
};

// A toolbar picture with its silver background drawn transparent.
QIcon toolbarIcon(const std::filesystem::path& file)
{
    QPixmap picture(QString::fromStdString(file.string()));
    if (picture.isNull())
        return {};
    picture.setMask(picture.createMaskFromColor(QColor(192, 192, 192)));
    return QIcon(picture);
}

}  // namespace

QString frmMain::aboutText()
{
    return QString("Tavrelguard. Version %1.%2.%3")
        .arg(TAVREL_VERSION_MAJOR)
        .arg(TAVREL_VERSION_MINOR)
        .arg(TAVREL_VERSION_PATCH);
}

void frmMain::createToolbar()
{
    tbToolBar->setIconSize(QSize(16, 16));
    for (const auto& button : toolbarButtons) {
        QAction* action = tbToolBar->addAction(toolbarIcon(installFolder_ / button.picture), button.tooltip);
        action->setToolTip(button.tooltip);
        const QString key = QString::fromUtf8(button.key);
        action->setData(key);
        connect(action, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }
}

void frmMain::createMenus()
{
    QMenu* mnuFile = menuBar()->addMenu("File");
    mnuFileoptions = mnuFile->addAction("Options");
    mnuFile->addSeparator();  // mnuFileBar0
    mnuFileExit = mnuFile->addAction("&Exit");
    QMenu* mnuTools = menuBar()->addMenu("&Tools");
    mnuToolsproteger = mnuTools->addAction("Lock");
    mnuToolsdeproteger = mnuTools->addAction("Unlock");
    QMenu* mnuHelp = menuBar()->addMenu("&?");
    mnuHelpContents = mnuHelp->addAction("Help");
    mnuHelp->addSeparator();  // mnuHelpBar0
    mnuHelpAbout = mnuHelp->addAction("About");

    connect(mnuFileoptions, &QAction::triggered, this, [this] { afficheroptions(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { close(); });
    connect(mnuToolsproteger, &QAction::triggered, this, [this] { llock(); });
    connect(mnuToolsdeproteger, &QAction::triggered, this, [this] { lunlock(); });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
}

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
    navigate(helpPage());
}

void frmMain::mnuHelpAbout_Click()
{
    QMessageBox about(QMessageBox::NoIcon, "Tavrel", aboutText(), QMessageBox::Ok, this);
    about.exec();
}

void frmMain::afficheroptions()
{
    if (!optionsWindow)
        optionsWindow = new frmOptions(options_, optionsFilePath(programFolder_), *messages_, this);
    optionsWindow->show();
    optionsWindow->raise();
    optionsWindow->activateWindow();
}

}  // namespace tavrel::ui
