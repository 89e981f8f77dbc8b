#pragma once
// The main window: the navigator (drive list, folder list, the tree of the
// folder's pictures with their tick boxes) on the left, the viewer (an
// embedded browser) on the right, the toolbar and menus over them.
//
// Its geometry follows the twips arithmetic of layout.h; the window stays
// maximized whenever it is not minimized. The folder list, the picture list
// and the viewer all work from the keyboard: the folder that is current in
// the folder list is the folder whose pictures are listed, and the node that
// is current in the picture list is the one the viewer shows.

#include "engine/commands.h"
#include "options/protectionoptions.h"
#include "platform/randomgenerator.h"
#include "ui/main/layout.h"
#include "ui/main/messageboxes.h"
#include "ui/main/navigatortree.h"
#include "ui/options/frmoptions.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <array>
#include <filesystem>

class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace tavrel::ui {

class BackgroundWork;
class ElidedLabel;
class FolderFilter;
class SplitterHandle;

class frmMain : public QMainWindow {
    Q_OBJECT

public:
    // installFolder holds main.htm and the icons; programFolder holds
    // options.dat and the backup folder. The window opens on startFolder,
    // else on the folder it showed last, else on the current folder.
    frmMain(std::filesystem::path installFolder, std::filesystem::path programFolder, QString startFolder = {},
            QWidget* parent = nullptr);
    ~frmMain() override;

    // The one options record, loaded at start-up.
    ProtectionOptions& options() { return options_; }
    // The folder the tree shows, ending in a separator; empty before the first rebuild.
    const std::filesystem::path& workingfolder() const { return workingfolder_; }
    // Where messages go (message boxes unless a test says otherwise).
    void setMessageSink(MessageSink* sink) { messages_ = sink ? sink : &messageBoxes_; }
    // The About text: "Tavrelguard. Version 1.0.0".
    static QString aboutText();
    // The counts the status bar shows: "3 pictures, 1 locked".
    static QString countsText(int pictures, int locked);

    // The folder list's path; setting another one raises Dir1_Change.
    QString dir1Path() const { return dir1Path_; }
    void setDir1Path(const QString& path);

    // Rebuilds the tree from the folder list's path.
    void showtree();
    // Locks every ticked picture (a locked one gets new keys), then rebuilds.
    void llock();
    // Unlocks every ticked locked picture, then rebuilds.
    void lunlock();
    // Ticks every node / no node.
    void selectAll(bool ticked);
    // While Lock or Unlock runs: stop after the picture in hand.
    void requestStop();
    // Lock or Unlock is running, on a thread of its own; workFinished() tells its end.
    bool busy() const { return busy_; }
    // Shows the options window, creating it when it is not open.
    void afficheroptions();
    // Tools > Check site: the site check of the folder shown (ui/main/sitecheck.h);
    // a repair there reads the folder again.
    void checkSite();
    // Tools > Embed in pages: embed (or undo) in the pages of the folder
    // shown and below it (ui/main/embedpages.h).
    void embedPages();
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
    QLabel* statusText = nullptr;        // the status bar's text panel
    ElidedLabel* folderPanel = nullptr;  // the folder shown, elided in the middle
    // The folder as the status bar shows it: "~/Sites/my-site" under the
    // user's home folder, else its whole path.
    static QString shownFolder(const QString& path);
    QLabel* countsPanel = nullptr;  // "N pictures, L locked"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Picture2 = nullptr;
    QComboBox* Drive1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    NavigatorTree* TreeView1 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    SplitterHandle* imgSplitter = nullptr;
    QFrame* picSplitter = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* cmdStop = nullptr;   // "Cancel" beside the progress bar while Lock or Unlock runs
    std::array<QIcon, 5> ImageList1;  // "unlock", "lock", "doc", "int", "ext"
    QAction* mnuFileoptions = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuToolsproteger = nullptr;
    QAction* mnuToolsdeproteger = nullptr;
    QAction* mnuToolsSelectAll = nullptr;
    QAction* mnuToolsSelectNone = nullptr;
    QAction* mnuToolsRefresh = nullptr;
    QAction* mnuToolsCheckSite = nullptr;
    QAction* mnuToolsEmbed = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QPointer<frmOptions> optionsWindow;

signals:
    // Lock or Unlock has ended and the window shows its outcome (the
    // folder read again, the status bar).
    void workFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createToolbar();
    void Form_Load(const QString& startFolder);
    void Form_Resize();
    void Picture1_Resize();
    void Picture2_Resize();
    void dockBars();
    void runCommand(Command command);
    void setBusy(bool busy);
    void showProgress(Command command, std::size_t done, std::size_t all, const std::string& name);
    // Closing while a command runs: asks whether to stop after the picture in hand.
    bool askToStop();
    void placeProgress(double progressTop, double progressWidth);
    void navigate(const std::filesystem::path& file);
    void showNode(QTreeWidgetItem* node, bool always);
    std::filesystem::path helpPage() const;
    // Folder list: makes the folder of dir1Path_ current and visible without
    // raising Dir1_Change; the user's moves raise it.
    void placeFolderCursor();
    void folderListMoved(const QModelIndex& current);
    // The folder list changed (folders loaded or sorted around the placed
    // folder, a new size): the placed folder comes back into sight.
    void keepFolderInSight();
    QModelIndex folderIndex(const QString& path) const;
    void restoreSplitter(double stored);
    bool handleDrop(QEvent* event);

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
    FolderFilter* folderFilter_ = nullptr;
    bool placingFolder_ = false;     // the code, not the user, moves the folder list
    bool revealFolder_ = false;      // keep the placed folder in sight until the user takes the list in hand
    QTimer* revealTimer_ = nullptr;  // brings it back once the list has settled
    bool pressedOnShownFolder_ = false;
    bool rebuilding_ = false;  // the tree is being rebuilt: no node is chosen
    QUrl shown_;               // what the window last showed in the viewer
    double splitterLeft_ = design::splitterLeft;
    SplitterDrag drag_;
    BackgroundWork* work_ = nullptr;  // where Lock and Unlock run
    bool busy_ = false;               // Lock or Unlock is running
    bool closeWhenDone_ = false;      // the window was closed while busy
    bool askingToStop_ = false;       // the question of closeEvent is open
};

}  // namespace tavrel::ui
