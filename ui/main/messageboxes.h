#pragma once
// Engine messages shown as warning message boxes titled "Tavrel", in the
// language of the window.

#include "platform/messages.h"

class QWidget;

namespace tavrel::ui {

class MessageBoxes : public MessageSink {
public:
    explicit MessageBoxes(QWidget* parent) : parent_(parent) {}
    void warning(const Message& message) override;

private:
    QWidget* parent_;
};

}  // namespace tavrel::ui
