// The main window's frame: its controls, start-up, layout, splitter and close.

#include "ui/main/frmmain.h"

#include "platform/failure.h"
#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"
#include "ui/common/elidedlabel.h"
#include "ui/common/translations.h"
#include "ui/main/backgroundwork.h"
#include "ui/main/folderfilter.h"
#include "ui/main/navigatortree.h"
#include "ui/main/splitterhandle.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include <cmath>
#include <functional>

namespace tavrel::ui {

namespace {

// The node icons, in image-list order, and their files in the program folder.
constexpr const char* nodeIconFiles[5] = {"unlock.bmp", "lock.bmp", "doc.bmp", "int.bmp", "ext.bmp"};

QSettings placementSettings()
{
    return QSettings(QSettings::UserScope, "Tavrel", "Tavrel");
}

double storedTwips(QSettings& settings, const char* key, double fallback)
{
    bool isNumber = false;
    const float value = settings.value(key, QString::number(fallback)).toString().toFloat(&isNumber);
    return isNumber && std::isfinite(value) ? value : fallback;  // anything else stored: the default
}

// Keys of the settings store beside the placement: the folder shown last and
// where the splitter stood.
constexpr const char* lastFolderKey = "LastFolder";
constexpr const char* splitterKey = "SplitterLeft";

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The local folder a drag carries, or an empty text.
QString draggedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl& url = data->urls().first();
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir() ? url.toLocalFile() : QString();
}

// Sees every drag over a window before the widget under the pointer does
// (the viewer would show a dropped folder's listing) and hands it over.
class FolderDrops : public QObject {
public:
    FolderDrops(QWidget* window, std::function<bool(QEvent*)> handle)
        : QObject(window), window_(window), handle_(std::move(handle))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget->window() == window_ && handle_(event);
    }

private:
    QWidget* window_;
    std::function<bool(QEvent*)> handle_;
};

}  // namespace

frmMain::frmMain(std::filesystem::path installFolder, std::filesystem::path programFolder, QString startFolder,
                 QWidget* parent)
    : QMainWindow(parent), installFolder_(std::move(installFolder)), programFolder_(std::move(programFolder))
{
    setWindowTitle(tr("Tavrel Tavrelguard"));
    work_ = new BackgroundWork(this);
    createControls();
    createMenus();
    createToolbar();
    Form_Load(startFolder);
    // A folder dropped anywhere on the window, the viewer included, opens it.
    setAcceptDrops(true);
    qApp->installEventFilter(new FolderDrops(this, [this](QEvent* event) { return handleDrop(event); }));
}

frmMain::~frmMain()
{
    // A command still running stops after the picture in hand, before
    // anything it reports to is gone.
    delete work_;
    work_ = nullptr;
}

int frmMain::px(double twipsValue) const
{
    return toPixels(*this, twipsValue);
}

double frmMain::twips(int pixels) const
{
    return toTwips(*this, pixels);
}

QRect frmMain::pxRect(double left, double top, double width, double height) const
{
    return twipsRect(*this, left, top, width, height);
}

double frmMain::widthTwips() const
{
    return twips(frameGeometry().width());
}

double frmMain::heightTwips() const
{
    return twips(frameGeometry().height());
}

void frmMain::createControls()
{
    client_ = new QWidget(this);
    setCentralWidget(client_);
    client_->installEventFilter(this);

    tbToolBar = new QToolBar(client_);
    sbStatusBar = new QStatusBar(client_);
    sbStatusBar->setSizeGripEnabled(false);
    statusText = new QLabel(tr("État"));
    folderPanel = new ElidedLabel;
    countsPanel = new QLabel;
    auto* datePanel = new QLabel(QDate::currentDate().toString(Qt::ISODate));
    auto* timePanel = new QLabel(QTime::currentTime().toString("HH:mm"));
    sbStatusBar->addWidget(statusText, 2);
    sbStatusBar->addWidget(folderPanel, 3);
    sbStatusBar->addPermanentWidget(countsPanel);
    sbStatusBar->addPermanentWidget(datePanel);
    sbStatusBar->addPermanentWidget(timePanel);
    // The date and time panels keep themselves current, as such panels do.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [datePanel, timePanel] {
        datePanel->setText(QDate::currentDate().toString(Qt::ISODate));
        timePanel->setText(QTime::currentTime().toString("HH:mm"));
    });
    clock->start(10000);

    Label1 = new QLabel(tr("Navigator"), client_);
    Label2 = new QLabel(tr("Viewer"), client_);

    Picture1 = new QWidget(client_);
    Picture1->installEventFilter(this);
    Drive1 = new QComboBox(Picture1);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir()
            && !FolderFilter::isHidden(volume.rootPath()))
            Drive1->addItem(QDir::toNativeSeparators(volume.rootPath()));
    }
    connect(Drive1, &QComboBox::activated, this, [this] { Drive1_Change(); });

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());
    folderFilter_ = new FolderFilter(folders_, this);
    Dir1 = new QTreeView(Picture1);
    Dir1->setModel(folderFilter_);
    for (int column = 1; column < folderFilter_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    // Long names scroll sideways rather than being cut.
    Dir1->header()->setStretchLastSection(false);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Whatever moves the folder list's current folder (pointer, arrows,
    // typing a name) shows that folder.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { folderListMoved(current); });
    // Clicking the folder already shown, or Enter on it, reads it again.
    const auto reread = [this](const QModelIndex& index) {
        if (cleanPath(folders_->filePath(folderFilter_->mapToSource(index))) == cleanPath(dir1Path_))
            showtree();
    };
    Dir1->viewport()->installEventFilter(this);
    connect(Dir1, &QTreeView::clicked, this, [this, reread](const QModelIndex& index) {
        if (pressedOnShownFolder_)
            reread(index);
    });
    connect(Dir1, &QTreeView::activated, this, reread);
    // The folder the code places stays in sight while the folders around it
    // load and sort (its siblings often arrive above it) and the list takes
    // its size, until the user scrolls, clicks or types in the list.
    revealTimer_ = new QTimer(this);
    revealTimer_->setSingleShot(true);
    revealTimer_->setInterval(0);
    connect(revealTimer_, &QTimer::timeout, this, [this] {
        if (revealFolder_)
            placeFolderCursor();
    });
    connect(folderFilter_, &QAbstractItemModel::rowsInserted, this, [this] { keepFolderInSight(); });
    connect(folderFilter_, &QAbstractItemModel::rowsRemoved, this, [this] { keepFolderInSight(); });
    connect(folderFilter_, &QAbstractItemModel::layoutChanged, this, [this] { keepFolderInSight(); });
    Dir1->installEventFilter(this);
    connect(Dir1->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { revealFolder_ = false; });

    File1 = new QListWidget(Picture1);
    File1->hide();

    TreeView1 = new NavigatorTree(Picture1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // node labels name the pictures
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Choosing a node (pointer or arrows) shows it; a click on the node
    // already chosen and Enter show it again. Ticking chooses nothing.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { showNode(node, false); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { showNode(node, false); });
    connect(TreeView1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* node) { showNode(node, true); });

    imgSplitter = new SplitterHandle(client_);
    connect(imgSplitter, &SplitterHandle::pressed, this, [this] { imgSplitter_MouseDown(); });
    connect(imgSplitter, &SplitterHandle::moved, this, [this](int x) { imgSplitter_MouseMove(twips(x)); });
    connect(imgSplitter, &SplitterHandle::released, this, [this] { imgSplitter_MouseUp(); });
    picSplitter = new QFrame(client_);
    picSplitter->setAutoFillBackground(true);
    picSplitter->setPalette(QPalette(QColor(128, 128, 128)));
    picSplitter->hide();

    Picture2 = new QWidget(client_);
    Picture2->installEventFilter(this);
    WebBrowser1 = new QWebEngineView(Picture2);

    ProgressBar1 = new QProgressBar(client_);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    cmdStop = new QPushButton(tr("Cancel"), client_);
    cmdStop->setShortcut(Qt::Key_Escape);
    cmdStop->hide();
    connect(cmdStop, &QPushButton::clicked, this, [this] { requestStop(); });

    // What a screen reader calls the parts that show no caption of their own.
    tbToolBar->setAccessibleName(tr("Toolbar"));
    sbStatusBar->setAccessibleName(tr("Status bar"));
    Drive1->setAccessibleName(tr("Drive"));
    Dir1->setAccessibleName(tr("Folder list"));
    TreeView1->setAccessibleName(tr("Picture list"));
    ProgressBar1->setAccessibleName(tr("Progress"));

    // Tab goes from the drive to the folders, the pictures, the viewer.
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, TreeView1);
    setTabOrder(TreeView1, WebBrowser1);
    setTabOrder(WebBrowser1, cmdStop);

    // Design places; the layout pass moves them as the window sizes.
    Label1->setGeometry(pxRect(120, design::labelTop, 4215, design::labelHeight));
    Label2->setGeometry(pxRect(4560, design::labelTop, 3615, design::labelHeight));
    Picture1->setGeometry(pxRect(120, design::paneTop, 4215, 4935));
    imgSplitter->setGeometry(pxRect(design::splitterLeft, design::paneTop, design::splitterWidth, 5505));
    picSplitter->setGeometry(pxRect(design::splitterLeft, design::paneTop, design::splitterWidth, 4680));
    Picture2->setGeometry(pxRect(4560, design::paneTop, 3615, 4935));
    ProgressBar1->setGeometry(pxRect(design::progressLeft, 5880, 8295, design::progressHeight));
    Drive1->setGeometry(pxRect(120, design::driveTop, 1695, design::driveHeight));
    Dir1->setGeometry(pxRect(120, design::folderTop, 1695, 4140));
    TreeView1->setGeometry(pxRect(1920, design::treeTop, 2775, 4695));
    WebBrowser1->setGeometry(pxRect(0, 0, 3495, 4815));
    resize(px(8625), px(6420));
}

void frmMain::Form_Load(const QString& startFolder)
{
    // 1. The options, from options.dat (made empty when missing).
    try {
        options_ = loadOptions(optionsFilePath(programFolder_), realFileSystem());
    } catch (const Failure& failure) {
        messages_->warning(
            Message::verbatim(tr("Reading the options failed: %1").arg(translated(failure.message())).toStdString()));
    }
    // 2. The help page.
    navigate(helpPage());
    // 3. The saved placement, applied before the first layout pass maximizes the window.
    QSettings settings = placementSettings();
    settings.beginGroup("Settings");
    const double left = storedTwips(settings, "MainLeft", design::defaultLeft);
    const double top = storedTwips(settings, "MainTop", design::defaultTop);
    const double width = storedTwips(settings, "MainWidth", design::defaultWidth);
    const double height = storedTwips(settings, "MainHeight", design::defaultHeight);
    setWindowState(Qt::WindowNoState);
    move(px(left), px(top));
    resize(std::max(1, px(width)), std::max(1, px(height)));
    // 4, 5. The node icons; a missing one leaves its nodes without a picture.
    for (std::size_t i = 0; i < ImageList1.size(); ++i) {
        const auto file = installFolder_ / nodeIconFiles[i];
        ImageList1[i] = QIcon(QString::fromStdString(file.string()));
        if (ImageList1[i].isNull())
            qWarning("Tavrel: the node icon %s is missing", file.string().c_str());
    }
    restoreSplitter(storedTwips(settings, splitterKey, 0));

    // The folder model reads folders in the background: a folder placed by
    // the code is kept in sight while the folders on its way load. The
    // loading of any other folder changes nothing.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString folder = cleanPath(dir1Path_);
        const QString parent = cleanPath(loaded);
        if (!revealFolder_ || !(folder == parent || folder.startsWith(parent.endsWith('/') ? parent : parent + '/')))
            return;
        placeFolderCursor();
    });
    // The window opens on the folder it is given, else on the one it showed
    // last, else on the current folder, with its pictures listed.
    const QString last = settings.value(lastFolderKey).toString();
    if (!startFolder.isEmpty())
        setDir1Path(QDir(startFolder).absolutePath());
    else
        setDir1Path(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::currentPath());
    Dir1->setFocus();
}

void frmMain::restoreSplitter(double stored)
{
    // The handle stands where the user left it; the first time, the folder
    // list and the picture list share a third of the screen.
    const QScreen* shown = screen();
    const double screenWidth = shown ? twips(shown->availableGeometry().width()) : design::defaultWidth;
    const double widest = screenWidth - design::smallestPaneWidth;
    double left = stored >= design::smallestPaneWidth ? stored : std::max(design::splitterLeft, screenWidth / 3);
    if (left > widest)
        left = std::max(design::splitterLeft, std::min(left, widest));
    splitterLeft_ = wholeTwips(left);
}

std::filesystem::path frmMain::helpPage() const
{
    // The page in the language the window speaks (main.fr.htm), when the
    // installation has one; else the English page.
    const QString language = translationLanguage();
    if (!language.isEmpty()) {
        const std::filesystem::path translated = installFolder_ / ("main." + language.toStdString() + ".htm");
        std::error_code error;
        if (std::filesystem::is_regular_file(translated, error))
            return translated;
    }
    return installFolder_ / "main.htm";
}

void frmMain::navigate(const std::filesystem::path& file)
{
    shown_ = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    WebBrowser1->load(shown_);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmMain::Form_Resize()
{
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && widthTwips() < design::smallestWindowWidth)
        resize(px(design::smallestWindowWidth) - (frameGeometry().width() - width()), height());
    sizecontrols();
}

void frmMain::sizecontrols()
{
    if (windowState() & Qt::WindowMinimized)
        return;
    if (!(windowState() & Qt::WindowMaximized))
        setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);

    LayoutInput input;
    input.windowWidth = widthTwips();
    input.windowHeight = heightTwips();
    input.splitterLeft = splitterLeft_;
    const WindowLayout layout = layoutWindow(input);
    placeProgress(layout.progressTop, layout.progressWidth);
    Picture1->setGeometry(pxRect(design::leftPaneLeft, design::paneTop, layout.leftPaneWidth, layout.paneHeight));
    Label1->setGeometry(pxRect(design::leftPaneLeft, design::labelTop, layout.leftPaneWidth, design::labelHeight));
    Picture2->setGeometry(pxRect(layout.rightPaneLeft, design::paneTop, layout.rightPaneWidth, layout.paneHeight));
    Label2->setGeometry(pxRect(layout.rightPaneLeft, design::labelTop, layout.rightPaneWidth, design::labelHeight));
    imgSplitter->setGeometry(pxRect(splitterLeft_, design::paneTop, design::splitterWidth, layout.paneHeight));
    const QRect bar = picSplitter->geometry();
    picSplitter->setGeometry(bar.x(), bar.y(), bar.width(), px(layout.paneHeight));
    imgSplitter->raise();  // the handle covers the gap between the panes
    picSplitter->raise();
}

void frmMain::placeProgress(double progressTop, double progressWidth)
{
    QRect bar = pxRect(design::progressLeft, progressTop, progressWidth, design::progressHeight);
    if (busy_) {
        // Cancel takes the right end of the bar's place while a command runs.
        const int width = std::max(px(1200), cmdStop->sizeHint().width());
        const int height = std::min(cmdStop->sizeHint().height(), bar.height() + px(150));
        cmdStop->setGeometry(bar.right() + 1 - width, bar.center().y() - height / 2, width, height);
        bar.setWidth(std::max(0, bar.width() - width - px(120)));
        cmdStop->raise();
    }
    ProgressBar1->setGeometry(bar);
}

void frmMain::Picture1_Resize()
{
    const LeftPaneLayout pane =
        layoutLeftPane(twips(Picture1->width()), twips(Picture1->height()), twips(Drive1->height()));
    Drive1->setGeometry(pxRect(pane.driveLeft, design::driveTop, pane.driveWidth, design::driveHeight));
    Dir1->setGeometry(pxRect(pane.folderLeft, design::folderTop, pane.folderWidth, pane.folderHeight));
    TreeView1->setGeometry(pxRect(pane.treeLeft, design::treeTop, pane.treeWidth, pane.treeHeight));
}

void frmMain::Picture2_Resize()
{
    const RightPaneLayout pane = layoutRightPane(twips(Picture2->width()), twips(Picture2->height()));
    WebBrowser1->setGeometry(pxRect(pane.left, pane.top, pane.width, pane.height));
}

void frmMain::dockBars()
{
    const int toolbar = px(design::toolbarHeight);
    const int status = px(design::statusBarHeight);
    tbToolBar->setGeometry(0, 0, client_->width(), toolbar);
    sbStatusBar->setGeometry(0, client_->height() - status, client_->width(), status);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The user takes the folder list in hand: the code no longer scrolls it.
    if (Dir1 && watched == Dir1 && type == QEvent::KeyPress)
        revealFolder_ = false;
    if (Dir1 && watched == Dir1->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::Wheel))
        revealFolder_ = false;
    if (Dir1 && watched == Dir1 && (type == QEvent::Resize || type == QEvent::Show))
        keepFolderInSight();
    if (type == QEvent::MouseButtonPress && watched == Dir1->viewport()) {
        // A press on the folder already shown; a press that chooses another
        // shows that one through the folder list's move.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = Dir1->indexAt(at);
        pressedOnShownFolder_ =
            index.isValid() && cleanPath(folders_->filePath(folderFilter_->mapToSource(index))) == cleanPath(dir1Path_);
    }
    if (type == QEvent::Resize) {
        if (watched == client_)
            dockBars();
        else if (watched == Picture1)
            Picture1_Resize();
        else if (watched == Picture2)
            Picture2_Resize();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::handleDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const QString folder = draggedFolder(drop->mimeData());
    if (folder.isEmpty())
        return false;  // not a folder: whoever is under the pointer has it
    if (busy_) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        setDir1Path(folder);
        activateWindow();
    }
    return true;
}

void frmMain::imgSplitter_MouseDown()
{
    const QRect handle = imgSplitter->geometry();
    drag_.press(splitterLeft_, twips(handle.y()), twips(handle.width()), twips(handle.height()));
    const auto& bar = drag_.bar();
    picSplitter->setGeometry(pxRect(bar.left, bar.top, bar.width, bar.height));
    picSplitter->show();
    picSplitter->raise();
}

void frmMain::imgSplitter_MouseMove(double x)
{
    if (!drag_.dragging())
        return;
    drag_.move(x, widthTwips());
    const auto& bar = drag_.bar();
    picSplitter->move(px(bar.left), picSplitter->y());
}

void frmMain::imgSplitter_MouseUp()
{
    splitterLeft_ = drag_.release();
    picSplitter->hide();
    sizecontrols();
}

bool frmMain::askToStop()
{
    QMessageBox box(QMessageBox::Question, "Tavrel",
                    tr("Pictures are still being locked or unlocked. Stop after the picture in hand and close "
                       "the window?"),
                    QMessageBox::NoButton, this);
    useDialogFrame(box);
    QPushButton* stop = box.addButton(tr("Stop and close"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(tr("Keep working"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == stop;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // A command in progress: the user says whether it stops after the
    // picture in hand, and the window closes once it has ended, or goes on.
    if (busy_) {
        if (!askingToStop_ && !closeWhenDone_) {
            askingToStop_ = true;
            const bool stop = askToStop();
            askingToStop_ = false;
            if (stop) {
                closeWhenDone_ = true;
                requestStop();
            }
        }
        // Still running, or to go on: the window stays. (The command may
        // have ended while the question was open: then it closes now.)
        if (busy_ || !closeWhenDone_) {
            event->ignore();
            return;
        }
    }
    // Other windows first; an open options window closes without saving.
    if (optionsWindow)
        optionsWindow->close();
    QSettings settings = placementSettings();
    settings.beginGroup("Settings");
    if (!(windowState() & Qt::WindowMinimized)) {
        const QRect frame = frameGeometry();
        settings.setValue("MainLeft", QString::number(std::lround(twips(frame.x()))));
        settings.setValue("MainTop", QString::number(std::lround(twips(frame.y()))));
        settings.setValue("MainWidth", QString::number(std::lround(twips(frame.width()))));
        settings.setValue("MainHeight", QString::number(std::lround(twips(frame.height()))));
    }
    if (!dir1Path_.isEmpty())
        settings.setValue(lastFolderKey, dir1Path_);
    settings.setValue(splitterKey, QString::number(std::lround(splitterLeft_)));
    event->accept();
}

}  // namespace tavrel::ui
