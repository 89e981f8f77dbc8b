/*
 * Turns a left click on a node's tick box into a tick of its own, without the press and release
 * that would make the node current or select it. TickBoxDelegate finds where the current style
 * draws a node's check indicator, and tickBoxAt uses that rectangle to decide whether a point hits
 * an enabled, checkable node. The press keeps that node in tickPressed_ and skips the base
 * handler. Moves are swallowed until the release, which flips the check state only if it lands on
 * the same box. Every other click goes to QTreeWidget unchanged.
 */
#include "ui/main/navigatortree.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace tavrel::ui {

namespace {

// The delegate that paints the nodes, asked where it puts the tick box.
class TickBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // option is taken by value so initStyleOption can fill a private copy with this index's data
    // and features. A node without a check indicator, or a call with no view, gives an empty
    // rectangle.
    QRect tickBoxRect(QStyleOptionViewItem option, const QModelIndex& index, const QWidget* view) const
    {
        initStyleOption(&option, index);
        if (!(option.features & QStyleOptionViewItem::HasCheckIndicator))
            return {};
        const QStyle* style = view ? view->style() : nullptr;
        return style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view) : QRect();
    }
};

}  // namespace

NavigatorTree::NavigatorTree(QWidget* parent) : QTreeWidget(parent)
{
    // The tree owns the delegate. tickBoxRect static_casts itemDelegate() to TickBoxDelegate, so
    // setting another delegate on this tree would break it.
    setItemDelegate(new TickBoxDelegate(this));
}

QRect NavigatorTree::tickBoxRect(const QTreeWidgetItem* item) const
{
    const QModelIndex index = indexFromItem(item);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    // The view-wide options (font, palette, sizes) come first, then the node's own rectangle in
    // viewport coordinates, as a paint would see them.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<const TickBoxDelegate*>(itemDelegate())->tickBoxRect(option, index, this);
}

QModelIndex NavigatorTree::tickBoxAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    // A disabled or uncheckable node is no tick box, so its press reaches QTreeWidget as usual.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return {};
    return tickBoxRect(itemFromIndex(index)).contains(position) ? index : QModelIndex();
}

void NavigatorTree::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex tickBox =
        event->button() == Qt::LeftButton ? tickBoxAt(event->position().toPoint()) : QModelIndex();
    if (!tickBox.isValid()) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // The base handler is not called, so the current node and the selection stay as they were.
    // Focus is taken by hand instead.
    tickPressed_ = tickBox;
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void NavigatorTree::mouseMoveEvent(QMouseEvent* event)
{
    // While a tick is pending, moves must not reach the base class, where they would drag a
    // selection.
    if (tickPressed_.isValid())
        event->accept();
    else
        QTreeWidget::mouseMoveEvent(event);
}

void NavigatorTree::mouseReleaseEvent(QMouseEvent* event)
{
    if (!tickPressed_.isValid()) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    // A tick is a press and a release on the same tick box.
    const QModelIndex pressed = tickPressed_;
    // Any release ends the pending tick, whichever button it is and wherever it lands.
    tickPressed_ = QModelIndex();
    // A press on box A and a release on box B, or off any box, ticks nothing.
    if (event->button() == Qt::LeftButton && tickBoxAt(event->position().toPoint()) == pressed) {
        QTreeWidgetItem* node = itemFromIndex(pressed);
        // Column 0 only. A partially checked node becomes Checked, because only Checked turns into
        // Unchecked.
        node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    event->accept();
}

// The second click arrives as a double-click event. Passing it to mousePressEvent lets the release
// that follows flip the box again, so two quick clicks tick twice.
void NavigatorTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click on a tick box is a tick of its own.
    if (event->button() == Qt::LeftButton && tickBoxAt(event->position().toPoint()).isValid())
        mousePressEvent(event);
    else
        QTreeWidget::mouseDoubleClickEvent(event);
}

}  // namespace tavrel::ui
