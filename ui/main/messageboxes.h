#pragma once
// Engine messages shown as warning message boxes titled "Tavrel".

#include "platform/messages.h"

class QWidget;

namespace tavrel::ui {

class MessageBoxes : public MessageSink {
public:
    explicit MessageBoxes(QWidget* parent) : parent_(parent) {}
    void warning(std::string_view text) override;

private:
    QWidget* parent_;
};

}  // namespace tavrel::ui
