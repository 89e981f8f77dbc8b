#include "ui/main/splitterhandle.h"

#include <QMouseEvent>

namespace tavrel::ui {

SplitterHandle::SplitterHandle(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SplitterHandle::mousePressEvent(QMouseEvent*)
{
    emit pressed();
}

void SplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the handle has the pointer, also outside it.
    if (event->buttons() != Qt::NoButton)
        emit moved(static_cast<int>(event->position().x()));
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent*)
{
    emit released();
}

}  // namespace tavrel::ui
