#pragma once
// The navigator's list of pictures: a tree of root nodes with tick boxes. A
// click on a tick box ticks or unticks that node and does nothing else: it
// neither makes the node current nor selects it, so the viewer stays where
// it is. Space ticks the current node.

#include <QPersistentModelIndex>
#include <QTreeWidget>

namespace tavrel::ui {

class NavigatorTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit NavigatorTree(QWidget* parent = nullptr);

    // Where item's tick box is drawn, in the viewport's coordinates.
    QRect tickBoxRect(const QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The node whose tick box the pointer went down on, if any.
    QModelIndex tickBoxAt(const QPoint& position) const;

    QPersistentModelIndex tickPressed_;
};

}  // namespace tavrel::ui
