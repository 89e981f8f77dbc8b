/*
 * Helpers the program's small windows share: a close-box-only frame, a widening rule bounded by a
 * right limit, and a modal box that uses that frame.
 */
#include "ui/common/dialogs.h"

#include <QWidget>

#include <algorithm>

namespace tavrel::ui {

void useDialogFrame(QWidget& window)
{
    // setWindowFlags replaces every flag at once; Qt hides a widget that is already shown when its
    // flags change, so this belongs before the first show.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void widenToText(QWidget& control, int rightLimit)
{
    const int wanted = control.sizeHint().width();
    // Example: width 80, hint 120, x 10, rightLimit 100 gives min(120, 90) = 90, then max(80, 90)
    // = 90. The max keeps a control that already passes the limit from shrinking.
    if (wanted > control.width())
        control.resize(std::max(control.width(), std::min(wanted, rightLimit - control.x())), control.height());
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, "Tavrel", text, QMessageBox::Ok, parent);
    useDialogFrame(box);
    box.exec();
}

}  // namespace tavrel::ui
