// The navigator: folder choice, the tree of the folder's pictures, and the
// Lock and Unlock of the ticked ones.

#include "ui/main/frmmain.h"

#include "engine/fileset.h"
#include "engine/sitelisting.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/names.h"
#include "site/embed.h"
#include "site/sitefolders.h"
#include "ui/common/elidedlabel.h"
#include "ui/main/backgroundwork.h"
#include "ui/main/folderfilter.h"
#include "ui/main/navigatortree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include <memory>
#include <set>

namespace tavrel::ui {

namespace {

constexpr int unlockIcon = 1, lockIcon = 2, docIcon = 3;

std::filesystem::path pathOf(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

}  // namespace

QString frmMain::shownFolder(const QString& path)
{
#ifndef _WIN32
    // A folder of the user's own is shown from the home folder, as "~/...".
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString folder = cleanPath(path);
    if (home.size() > 1 && (folder == home || folder.startsWith(home + '/')))
        return "~" + folder.mid(home.size());
#endif
    return QDir::toNativeSeparators(path);
}

QString frmMain::countsText(int pictures, int locked)
{
    // "locked" reads the same for any number in English; other languages
    // give it its plural forms.
    return pictures == 1 ? tr("1 picture, %n locked", nullptr, locked)
                         : tr("%1 pictures, %n locked", nullptr, locked).arg(pictures);
}

QModelIndex frmMain::folderIndex(const QString& path) const
{
    const QModelIndex source = folders_->index(cleanPath(path));
    return source.isValid() ? folderFilter_->mapFromSource(source) : QModelIndex();
}

void frmMain::setDir1Path(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native == dir1Path_)
        return;
    dir1Path_ = native;
    revealFolder_ = true;
    placeFolderCursor();
    Dir1_Change();
}

void frmMain::placeFolderCursor()
{
    const QModelIndex index = folderIndex(dir1Path_);
    const bool wasPlacing = placingFolder_;
    placingFolder_ = true;
    if (!index.isValid()) {
        // A folder the list does not show: no other folder may look chosen.
        Dir1->selectionModel()->clear();
    } else {
        if (Dir1->currentIndex() != index)
            Dir1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        Dir1->scrollTo(index);
    }
    placingFolder_ = wasPlacing;

    // The drive list follows the folder.
    const int drive = Drive1->findText(QDir::toNativeSeparators(QStorageInfo(cleanPath(dir1Path_)).rootPath()));
    if (drive >= 0)
        Drive1->setCurrentIndex(drive);
}

void frmMain::keepFolderInSight()
{
    if (revealFolder_)
        revealTimer_->start();
}

void frmMain::folderListMoved(const QModelIndex& current)
{
    if (placingFolder_ || !current.isValid())
        return;
    revealFolder_ = false;
    const QString path = folders_->filePath(folderFilter_->mapToSource(current));
    if (cleanPath(path) != cleanPath(dir1Path_))
        setDir1Path(path);
}

void frmMain::Drive1_Change()
{
    setDir1Path(Drive1->currentText());
}

void frmMain::Dir1_Change()
{
    // The tile folder is never shown itself: its site folder is. Only a last
    // component named exactly so counts (oldTavrelfiles is a folder like any).
    const std::filesystem::path folder = pathOf(dir1Path_);
    const std::filesystem::path last = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
    if (last == std::string(tileFolderName)) {
        const std::filesystem::path site = (folder.filename().empty() ? folder.parent_path() : folder).parent_path();
        setDir1Path(QString::fromStdString((site / "").string()));
    }
    showtree();
}

void frmMain::showtree()
{
    std::string folder = dir1Path_.toStdString();
    if (folder.empty() || folder.back() != static_cast<char>(std::filesystem::path::preferred_separator))
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    // The node in hand stays in hand when its folder is read again.
    const QTreeWidgetItem* current = TreeView1->currentItem();
    const QString keep = current && workingfolder_ == folder ? current->text(0) : QString();
    workingfolder_ = folder;

    // What a command that ended half-way left in the folder (a crash, a
    // kill) is finished or undone before its pictures are listed.
    recoverIfIdle(EngineContext{workingfolder_, programFolder_, options_, *messages_, realFileSystem(), random_});

    QStringList names;
    try {
        for (const auto& name : listSiteFiles(pathOf(dir1Path_), realFileSystem()))
            names.append(QString::fromStdString(name));
    } catch (const Failure& failure) {
        messages_->warning(failure.message());
    }
    // Each list takes its rows in one insertion, its nodes made whole before
    // the tree has them: with accessibility on (a screen reader running),
    // every insertion is an accessibility update that the reader's side
    // handles in turn, and one per picture makes a large folder slow to list.
    File1->clear();
    File1->addItems(names);

    rebuilding_ = true;
    TreeView1->clear();
    int locked = 0;
    QTreeWidgetItem* again = nullptr;
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(names.size());
    for (const QString& name : names) {
        const NavigatorNode node = nodeFor(name.toStdString());
        auto* item = new QTreeWidgetItem(QStringList{name});
        item->setData(0, keyRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, imageRole, docIcon);
        const int image = node.locked ? lockIcon : unlockIcon;
        item->setData(0, imageRole, image);
        item->setIcon(0, ImageList1[static_cast<std::size_t>(image - 1)]);
        item->setText(0, QString::fromStdString(node.text));
        locked += node.locked ? 1 : 0;
        if (!again && !keep.isEmpty() && item->text(0) == keep)
            again = item;
        nodes.append(item);
    }
    TreeView1->addTopLevelItems(nodes);
    if (again)
        TreeView1->setCurrentItem(again, 0, QItemSelectionModel::ClearAndSelect);
    rebuilding_ = false;

    folderPanel->setFullText(shownFolder(dir1Path_));
    countsPanel->setText(countsText(TreeView1->topLevelItemCount(), locked));
}

void frmMain::llock()
{
    runCommand(Command::Lock);
}

void frmMain::lunlock()
{
    runCommand(Command::Unlock);
}

void frmMain::selectAll(bool ticked)
{
    if (busy_)
        return;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        TreeView1->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void frmMain::requestStop()
{
    if (busy_)
        work_->requestStop();
}

void frmMain::setBusy(bool busy)
{
    busy_ = busy;
    // While a command runs only Cancel, the viewer, help and About stay
    // usable: nothing that changes the folder, the ticks or the options.
    Picture1->setEnabled(!busy);
    for (QAction* action : {mnuToolsproteger, mnuToolsdeproteger, mnuToolsSelectAll, mnuToolsSelectNone,
                            mnuToolsRefresh, mnuToolsCheckSite, mnuToolsEmbed, mnuFileoptions})
        action->setEnabled(!busy);
    for (QAction* action : tbToolBar->actions()) {
        const QString key = action->data().toString();
        if (key == "lock" || key == "unlock" || key == QString::fromUtf8("Propriétés"))
            action->setEnabled(!busy);
    }
    // An options window already open waits: the command works with the
    // options it started with.
    if (optionsWindow)
        optionsWindow->setEnabled(!busy);
    cmdStop->setEnabled(true);
    cmdStop->setVisible(busy);
    sizecontrols();
}

namespace {

// After an unlock: the pages of the folder and below that still show a
// picture now unlocked in place, through the page script the unlock
// removed.
void tellOfEmbeddingPages(const std::filesystem::path& folder, const std::vector<NavigatorNode>& ticked,
                          MessageSink& messages)
{
    std::set<std::string> unlocked;
    for (const auto& node : ticked) {
        std::error_code error;
        if (node.locked && !std::filesystem::exists(folder / (node.text + std::string(scriptSuffix)), error) && !error)
            unlocked.insert(node.text);
    }
    if (unlocked.empty())
        return;
    FileSystem& files = realFileSystem();
    try {
        for (const auto& page : pagesEmbedding(folder, siteFolders(folder, files).folders, unlocked, files))
            messages.warning(stillEmbeddedNotice(page));
    } catch (const Failure&) {
        // A folder that cannot be listed has no page to tell of.
    }
}

}  // namespace

void frmMain::runCommand(Command command)
{
    if (busy_ || work_->running())
        return;
    std::vector<NavigatorNode> ticked;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = TreeView1->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        NavigatorNode node;
        node.key = item->data(0, keyRole).toString().toStdString();
        node.text = item->text(0).toStdString();
        node.locked = item->data(0, imageRole).toInt() == lockIcon;
        ticked.push_back(node);
    }

    // The command runs on a thread of its own: the window goes on answering,
    // shows its progress and takes Cancel; everything that would change the
    // folder, the ticks or the options is disabled until it has ended.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    setBusy(true);
    if (focus && !focus->isEnabled())
        cmdStop->setFocus();

    // What the thread works with is its own: the options as they are now,
    // its own generator; its messages go to the window's thread.
    struct Run {
        std::filesystem::path workingfolder, programFolder;
        ProtectionOptions options;
        std::vector<NavigatorNode> ticked;
        std::size_t started = 0, total = 0;
        bool finished = false;
        std::vector<std::string> failed;
    };
    auto run = std::make_shared<Run>();
    run->workingfolder = workingfolder_;
    run->programFolder = programFolder_;
    run->options = options_;
    run->ticked = std::move(ticked);
    BackgroundWork* const worker = work_;
    const auto work = [this, worker, command, run] {
        PostedMessages messages(*worker, [this] { return messages_; });
        RandomGenerator random;
        const EngineContext context{run->workingfolder, run->programFolder, run->options,
                                    messages,           realFileSystem(),   random};
        // Each report is shown before the picture is started, so that a
        // Cancel pressed while the report shows stops before that picture.
        const auto progress = [&](std::size_t done, std::size_t all, const std::string& name) {
            run->total = all;
            run->finished = done >= all;
            run->started += run->finished ? 0 : 1;
            worker->tell([this, command, done, all, name] { showProgress(command, done, all, name); });
        };
        try {
            run->failed = tavrel::runCommand(command, run->ticked, context, progress,
                                             [worker] { return worker->stopRequested(); });
        } catch (const std::exception& error) {
            // runCommand reports every picture's failure itself; this is the
            // window's own last line of defence (a progress report that failed).
            messages.warning(errorMessage(error));
        }
        if (command == Command::Unlock)
            tellOfEmbeddingPages(run->workingfolder, run->ticked, messages);
    };
    const auto ended = [this, command, run, focus] {
        // Stopped: the last picture announced was not started.
        const bool stopped = !run->finished && run->started > 0;
        const std::size_t started = run->started;
        const std::size_t done = stopped ? started - 1 - std::min(run->failed.size(), started - 1) : 0;
        setBusy(false);
        ProgressBar1->reset();
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        if (!stopped)
            statusText->setText(tr("État"));
        else if (command == Command::Lock)
            statusText->setText(tr("Stopped: %1 of %2 pictures locked").arg(done).arg(run->total));
        else
            statusText->setText(tr("Stopped: %1 of %2 pictures unlocked").arg(done).arg(run->total));
        showtree();
        if (focus && focus->isEnabled())
            focus->setFocus();
        emit workFinished();
        if (closeWhenDone_)
            close();
    };
    work_->start(work, ended);
}

void frmMain::showProgress(Command command, std::size_t done, std::size_t all, const std::string& name)
{
    ProgressBar1->setRange(0, static_cast<int>(all));
    ProgressBar1->setValue(static_cast<int>(done));
    statusText->setText(done >= all                ? QString()
                        : command == Command::Lock ? tr("Locking %1").arg(QString::fromStdString(name))
                                                   : tr("Unlocking %1").arg(QString::fromStdString(name)));
}

void frmMain::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    navigate(workingfolder_ / node->data(0, keyRole).toString().toStdString());
}

void frmMain::showNode(QTreeWidgetItem* node, bool always)
{
    if (!node || rebuilding_)
        return;
    // A press that chose the node has shown it; its click need not again.
    const QUrl target = QUrl::fromLocalFile(
        QString::fromStdString((workingfolder_ / node->data(0, keyRole).toString().toStdString()).string()));
    if (always || target != shown_)
        TreeView1_NodeClick(node);
}

}  // namespace tavrel::ui
