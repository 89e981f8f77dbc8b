#pragma once
// The main window: the navigator (drive list, folder list, the tree of the
// folder's pictures with their tick boxes) on the left, the viewer (an
// embedded browser) on the right, the toolbar and menus over them.
//
// Its geometry follows the twips arithmetic of layout.h; the window stays
// maximized whenever it is not minimized.

#include "engine/commands.h"
#include "options/frmoptions.h"
#include "options/protectionoptions.h"
#include "platform/randomgenerator.h"
#include "ui/main/layout.h"
#include "ui/main/messageboxes.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <filesystem>

class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace tavrel::ui {

class SplitterHandle;

class frmMain : public QMainWindow {
    Q_OBJECT

public:
    // installFolder holds main.htm and the icons; programFolder holds
    // options.dat and the backup folder.
    frmMain(std::filesystem::path installFolder, std::filesystem::path programFolder, QWidget* parent = nullptr);
    ~frmMain() override;

    // The one options record, loaded at start-up.
    ProtectionOptions& options() { return options_; }
    // The folder the tree shows, ending in a separator; empty before the first rebuild.
    const std::filesystem::path& workingfolder() const { return workingfolder_; }
    // Where messages go (message boxes unless a test says otherwise).
    void setMessageSink(MessageSink* sink) { messages_ = sink ? sink : &messageBoxes_; }
    // The About text: "Tavrelguard. Version 1.0.0".
    static QString aboutText();

    // The folder list's path; setting another one raises Dir1_Change.
    QString dir1Path() const { return dir1Path_; }
    void setDir1Path(const QString& path);

    // Rebuilds the tree from the folder list's path.
    void showtree();
    // Locks every ticked picture (a locked one gets new keys), then rebuilds.
    void llock();
    // Unlocks every ticked locked picture, then rebuilds.
    void lunlock();
    // Shows the options window, creating it when it is not open.
    void afficheroptions();
    // The layout pass.
    void sizecontrols();

    void Drive1_Change();
    void Dir1_Change();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void tbToolBar_ButtonClick(const QString& key);
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();

    // Where the splitter handle stands, in twips from the client's left.
    double splitterLeft() const { return splitterLeft_; }
    // The splitter's pointer events, x in twips from the handle's left edge.
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(double x);
    void imgSplitter_MouseUp();
    const SplitterDrag& splitterDrag() const { return drag_; }

    // Outer size and position in twips.
    double widthTwips() const;
    double heightTwips() const;

    // Node roles of TreeView1: the key (file name) and the image index (1-5).
    static constexpr int keyRole = Qt::UserRole;
    static constexpr int imageRole = Qt::UserRole + 1;

    QToolBar* tbToolBar = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QLabel* statusText = nullptr;  // the status bar's text panel
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    QComboBox* Drive1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    SplitterHandle* imgSplitter = nullptr;
    QFrame* picSplitter = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QIcon, 5> ImageList1;  // "unlock", "lock", "doc", "int", "ext"
    QAction* mnuFileoptions = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuToolsproteger = nullptr;
    QAction* mnuToolsdeproteger = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QPointer<frmOptions> optionsWindow;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createToolbar();
    void Form_Load();
    void Form_Resize();
    void Picture1_Resize();
    void Picture2_Resize();
    void dockBars();
    void runCommand(Command command);
    void navigate(const std::filesystem::path& file);
    std::filesystem::path helpPage() const;

    int px(double twips) const;
    double twips(int pixels) const;
    QRect pxRect(double left, double top, double width, double height) const;

    std::filesystem::path installFolder_;
    std::filesystem::path programFolder_;
    std::filesystem::path workingfolder_;
    QString dir1Path_;
    ProtectionOptions options_;
    RandomGenerator random_;
    MessageBoxes messageBoxes_{this};
    MessageSink* messages_ = &messageBoxes_;
    QWidget* client_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    double splitterLeft_ = design::splitterLeft;
    SplitterDrag drag_;
    bool layingOut_ = false;
};

}  // namespace tavrel::ui
