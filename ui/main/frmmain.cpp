// The main window's frame: its controls, start-up, layout, splitter and close.

#include "ui/main/frmmain.h"

#include "platform/failure.h"
#include "ui/main/splitterhandle.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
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

}  // namespace

frmMain::frmMain(std::filesystem::path installFolder, std::filesystem::path programFolder, QWidget* parent)
    : QMainWindow(parent), installFolder_(std::move(installFolder)), programFolder_(std::move(programFolder))
{
    setWindowTitle("Tavrel Tavrelguard");
    createControls();
    createMenus();
    createToolbar();
    Form_Load();
}

frmMain::~frmMain() = default;

int frmMain::px(double twipsValue) const
{
    return static_cast<int>(std::lround(twipsToPixels(twipsValue, logicalDpiX())));
}

double frmMain::twips(int pixels) const
{
    return pixelsToTwips(pixels, logicalDpiX());
}

QRect frmMain::pxRect(double left, double top, double width, double height) const
{
    return QRect(px(left), px(top), px(width), px(height));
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
    statusText = new QLabel(QString::fromUtf8("État"));
    auto* datePanel = new QLabel(QDate::currentDate().toString(Qt::ISODate));
    auto* timePanel = new QLabel(QTime::currentTime().toString("HH:mm"));
    sbStatusBar->addWidget(statusText, 1);
    sbStatusBar->addPermanentWidget(datePanel);
    sbStatusBar->addPermanentWidget(timePanel);
    // The date and time panels keep themselves current, as such panels do.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [datePanel, timePanel] {
        datePanel->setText(QDate::currentDate().toString(Qt::ISODate));
        timePanel->setText(QTime::currentTime().toString("HH:mm"));
    });
    clock->start(10000);

    Label1 = new QLabel("Navigator", client_);
    Label2 = new QLabel("Viewer", client_);

    Picture1 = new QWidget(client_);
    Picture1->installEventFilter(this);
    Drive1 = new QComboBox(Picture1);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            Drive1->addItem(QDir::toNativeSeparators(volume.rootPath()));
    }
    connect(Drive1, &QComboBox::activated, this, [this] { Drive1_Change(); });

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(Picture1);
    Dir1->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    connect(Dir1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const QString path = QDir::toNativeSeparators(folders_->filePath(index));
        // Clicking the folder already chosen (the start-up folder, say) shows it too.
        if (path == dir1Path_)
            showtree();
        else
            setDir1Path(path);
    });

    File1 = new QListWidget(Picture1);
    File1->hide();

    TreeView1 = new QTreeWidget(Picture1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // node labels name the pictures
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView1_NodeClick(node); });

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

void frmMain::Form_Load()
{
    // 1. The options, from options.dat (made empty when missing).
    try {
        options_ = loadOptions(optionsFilePath(programFolder_));
    } catch (const Failure& failure) {
        messages_->warning(std::string("Reading the options failed: ") + failure.what());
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
    // The folder list shows the current folder; the tree stays empty until
    // the user chooses a folder.
    dir1Path_ = QDir::toNativeSeparators(QDir::currentPath());
    Drive1->setCurrentText(QDir::toNativeSeparators(QStorageInfo(QDir::currentPath()).rootPath()));
    Dir1->setCurrentIndex(folders_->index(QDir::currentPath()));
    // The folder model reads folders in the background: show the current
    // folder once its parents are there.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
        const QModelIndex current = folders_->index(QDir::fromNativeSeparators(dir1Path_));
        if (current.isValid() && Dir1->currentIndex() != current) {
            const QSignalBlocker quiet(Dir1);
            Dir1->setCurrentIndex(current);
        }
        Dir1->scrollTo(Dir1->currentIndex());
    });
}

std::filesystem::path frmMain::helpPage() const
{
    return installFolder_ / "main.htm";
}

void frmMain::navigate(const std::filesystem::path& file)
{
    WebBrowser1->load(QUrl::fromLocalFile(QString::fromStdString(file.string())));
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
    ProgressBar1->setGeometry(
        pxRect(design::progressLeft, layout.progressTop, layout.progressWidth, design::progressHeight));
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
    if (event->type() == QEvent::Resize) {
        if (watched == client_)
            dockBars();
        else if (watched == Picture1)
            Picture1_Resize();
        else if (watched == Picture2)
            Picture2_Resize();
    }
    return QMainWindow::eventFilter(watched, event);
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

void frmMain::closeEvent(QCloseEvent* event)
{
    // Other windows first; an open options window closes without saving.
    if (optionsWindow)
        optionsWindow->close();
    if (!(windowState() & Qt::WindowMinimized)) {
        QSettings settings = placementSettings();
        settings.beginGroup("Settings");
        const QRect frame = frameGeometry();
        settings.setValue("MainLeft", QString::number(std::lround(twips(frame.x()))));
        settings.setValue("MainTop", QString::number(std::lround(twips(frame.y()))));
        settings.setValue("MainWidth", QString::number(std::lround(twips(frame.width()))));
        settings.setValue("MainHeight", QString::number(std::lround(twips(frame.height()))));
    }
    event->accept();
}

}  // namespace tavrel::ui
