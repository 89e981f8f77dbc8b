#pragma once
// The core's messages (platform/message.h) in the window's language.

#include "platform/message.h"

#include <QString>

#include <span>

namespace tavrel::ui {

// The message in the language the window speaks: its pattern looked up in
// the context "tavrel::core" of the installed translation (the English
// pattern when there is none), each argument filled in, a message argument
// translated the same way. With printableNames, names and other texts shown
// as they are go through printable() (platform/failure.h), so that a file
// name cannot break a line of a list.
QString translated(const Message& message, bool printableNames = false);

// Every pattern the core can make a message of, as listed for translation.
std::span<const char* const> coreMessagePatterns();

}  // namespace tavrel::ui
