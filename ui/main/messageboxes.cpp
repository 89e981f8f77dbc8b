#include "ui/main/messageboxes.h"

#include <QMessageBox>

namespace tavrel::ui {

void MessageBoxes::warning(std::string_view text)
{
    QMessageBox::warning(parent_, "Tavrel", QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tavrel::ui
