#pragma once
// The JSON that tavrel-cli writes (status --json, verify --json): always
// valid UTF-8 text, whatever bytes the file names hold.
//
// A file name is written as a string member, "path": "NAME". A name that is
// not valid UTF-8 (Linux names are bytes) gets its bytes shown in that
// string with U+FFFD for each byte that is no part of a valid UTF-8
// sequence, and beside it a second member "path_bytes": the exact bytes,
// percent-encoded (every byte but A-Z, a-z, 0-9, "-", ".", "_", "~" and "/"
// as %XX), so that two names never come out alike. Messages are text for
// people: invalid bytes in them are shown as U+FFFD only.

#include <string>
#include <string_view>

namespace tavrel::cli {

// text as a JSON string, quotes included: control characters, quotes and
// backslashes escaped, each byte that is no part of valid UTF-8 as U+FFFD.
std::string jsonString(std::string_view text);

// text with every byte but A-Z, a-z, 0-9, "-", ".", "_", "~" and "/" as %XX.
std::string percentEncoded(std::string_view text);

// The member key: NAME for a name, and key_bytes: PERCENT-ENCODED beside it
// when the name is not valid UTF-8 (see above).
std::string jsonName(std::string_view key, std::string_view name);

}  // namespace tavrel::cli
