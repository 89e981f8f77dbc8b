#pragma once
// The folder list's view of the file system: every folder but the system's
// virtual ones (/proc, /sys, /dev, /run and what lies below them) and the
// tile folders of sites, which are never chosen themselves.

#include <QSortFilterProxyModel>

class QFileSystemModel;

namespace tavrel::ui {

class FolderFilter : public QSortFilterProxyModel {
public:
    FolderFilter(QFileSystemModel* folders, QObject* parent = nullptr);

    // True for a folder the list does not show.
    static bool isHidden(const QString& path);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel* folders_;
};

}  // namespace tavrel::ui
