/*
 * Shows each engine warning, translated, as a warning box over the parent widget.
 */
#include "ui/main/messageboxes.h"

#include "ui/common/coremessages.h"
#include "ui/common/dialogs.h"

namespace tavrel::ui {

void MessageBoxes::warning(const Message& message)
{
    showMessage(parent_, QMessageBox::Warning, translated(message));
}

}  // namespace tavrel::ui
