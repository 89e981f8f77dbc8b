// The navigator: folder choice, the tree of the folder's pictures, and the
// Lock and Unlock of the ticked ones.

#include "ui/main/frmmain.h"

#include "engine/sitelisting.h"
#include "platform/failure.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

namespace tavrel::ui {

namespace {

constexpr int unlockIcon = 1, lockIcon = 2, docIcon = 3;

std::filesystem::path pathOf(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

}  // namespace

void frmMain::setDir1Path(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native == dir1Path_)
        return;
    dir1Path_ = native;
    const QModelIndex index = folders_->index(QDir::fromNativeSeparators(native));
    if (index.isValid()) {
        const QSignalBlocker quiet(Dir1);
        Dir1->setCurrentIndex(index);
        Dir1->scrollTo(index);
    }
    Dir1_Change();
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
    if (last == "Tavrelfiles") {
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
    workingfolder_ = folder;

    File1->clear();
    try {
        for (const auto& name : listSiteFiles(pathOf(dir1Path_)))
            File1->addItem(QString::fromStdString(name));
    } catch (const Failure& failure) {
        messages_->warning(failure.what());
    }

    TreeView1->clear();
    for (int i = 0; i < File1->count(); ++i) {
        const QString name = File1->item(i)->text();
        const NavigatorNode node = nodeFor(name.toStdString());
        auto* item = new QTreeWidgetItem(TreeView1, QStringList{name});
        item->setData(0, keyRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, imageRole, docIcon);
        const int image = node.locked ? lockIcon : unlockIcon;
        item->setData(0, imageRole, image);
        item->setIcon(0, ImageList1[static_cast<std::size_t>(image - 1)]);
        item->setText(0, QString::fromStdString(node.text));
    }
}

void frmMain::llock()
{
    runCommand(Command::Lock);
}

void frmMain::lunlock()
{
    runCommand(Command::Unlock);
}

void frmMain::runCommand(Command command)
{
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

    // Between pictures the window repaints to show how far the work is, but
    // takes no input until the command has ended.
    const QString doing = command == Command::Lock ? "Locking " : "Unlocking ";
    const auto progress = [&](std::size_t done, std::size_t total, const std::string& name) {
        ProgressBar1->setRange(0, static_cast<int>(total));
        ProgressBar1->setValue(static_cast<int>(done));
        statusText->setText(done < total ? doing + QString::fromStdString(name) : QString());
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const EngineContext context{workingfolder_, programFolder_, options_, *messages_, realFileSystem(), random_};
    tavrel::runCommand(command, ticked, context, progress);

    ProgressBar1->reset();
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    statusText->setText(QString::fromUtf8("État"));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    showtree();
}

void frmMain::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    navigate(workingfolder_ / node->data(0, keyRole).toString().toStdString());
}

}  // namespace tavrel::ui
