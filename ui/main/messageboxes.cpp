#include "ui/main/messageboxes.h"

#include "ui/common/dialogs.h"

namespace tavrel::ui {

void MessageBoxes::warning(std::string_view text)
{
    showMessage(parent_, QMessageBox::Warning, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tavrel::ui
