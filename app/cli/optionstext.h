#pragma once
// The options as tavrel-cli prints them: one line per setting, saying in
// words what it does to the next lock, with the fields of the record that
// hold it beside, as in
//   Scramble key: 10 digits (KeyLength 10)

#include "options/protectionoptions.h"

#include <string>

namespace tavrel::cli {

// Four lines: scramble key, mosaic, tile quality, private metadata.
std::string optionsText(const ProtectionOptions& options);

// The note for a lock with options whose scramble key is empty; "" when
// the key is not empty.
std::string emptyKeyNote(const ProtectionOptions& options);

}  // namespace tavrel::cli
