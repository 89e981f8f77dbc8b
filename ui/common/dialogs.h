#pragma once
// What the program's small windows share: a title bar with the close box
// only, controls that grow to show their whole text, and message boxes
// titled "Tavrel".

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tavrel::ui {

// A title bar with the close box alone: no minimize, no maximize. Call it
// before the window is first shown.
void useDialogFrame(QWidget& window);

// Widens control, when its text needs it, up to rightLimit pixels of its
// parent (its own right edge never moves left).
void widenToText(QWidget& control, int rightLimit);

// A modal message box titled "Tavrel" with an OK button, in a dialog frame.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

}  // namespace tavrel::ui
