/*
 * Hides rows of a QFileSystemModel: filterAcceptsRow maps each source row to its path and drops it
 * when isHidden, which matches the listed system folders, everything below them, and any folder
 * whose last name equals tileFolderName.
 */
#include "ui/main/folderfilter.h"

#include "platform/names.h"

#include <QDir>
#include <QFileSystemModel>

namespace tavrel::ui {

FolderFilter::FolderFilter(QFileSystemModel* folders, QObject* parent)
    : QSortFilterProxyModel(parent), folders_(folders)
{
    setSourceModel(folders);
}

bool FolderFilter::isHidden(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(path));
    for (const char* virtualFolder : {"/proc", "/sys", "/dev", "/run"}) {
        const QString root = QString::fromLatin1(virtualFolder);
        // Matching the root itself or the root plus a slash hides "/proc" and "/proc/1" but keeps
        // a folder such as "/process".
        if (folder == root || folder.startsWith(root + '/'))
            return true;
    }
    return folder.section('/', -1) == QString::fromLatin1(tileFolderName.data(), qsizetype(tileFolderName.size()));
}

bool FolderFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return !isHidden(folders_->filePath(folders_->index(sourceRow, 0, sourceParent)));
}

}  // namespace tavrel::ui
