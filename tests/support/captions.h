#pragma once
// Whether a window shows every caption whole: no label, check box or option
// button narrower than its text, none whose text runs into the next control
// on its line, no push button narrower than its text.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace tavrel::test {

// The first caption of window that is cut or covered; empty when none is.
inline QString cutCaption(const QWidget& window)
{
    QList<const QWidget*> captioned;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLabel*>(control))
            captioned.append(control);
    }
    const auto text = [](const QWidget* control) {
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        return button ? button->text() : qobject_cast<const QLabel*>(control)->text();
    };
    for (const QWidget* control : captioned) {
        const bool pushButton = qobject_cast<const QPushButton*>(control) != nullptr;
        // A push button's size hint has a least width of the style's; its text needs less.
        const int needed =
            pushButton ? control->fontMetrics().horizontalAdvance(text(control)) + 8 : control->sizeHint().width();
        if (needed > control->width())
            return text(control);
        for (const QWidget* other : captioned) {
            if (other != control && other->parentWidget() == control->parentWidget() && other->y() == control->y()
                && other->x() > control->x() && control->x() + needed > other->x())
                return text(control);
        }
    }
    return {};
}

}  // namespace tavrel::test
