#pragma once
// Every change the program makes to a file or folder passes one fault point
// first, named by what it does and to which file. Tests set a hook there to
// fail a chosen change, or to stop the program as a crash would; nothing of
// this runs unless a hook is set. This is a test facility: the program itself
// never sets a hook.
//
// Also a test facility, and honoured by the shipped programs: a whole
// process (tavrel-cli, as the crash tests run it) can be stopped at its n-th
// change with the environment variable TAVREL_TEST_KILL_AT_CHANGE=n: the
// process then kills itself with SIGKILL, leaving the disk as it was. Unset,
// or not a positive number, it does nothing.
// With TAVREL_TEST_STOP_AT_CHANGE=n it pauses itself (SIGSTOP) before its
// n-th change instead, still holding what it holds, until sent SIGCONT.

#include <filesystem>
#include <functional>
#include <string_view>

namespace tavrel::faults {

// What a change does. The target is the file the change is about (for a
// durable replace, the file replaced, not its temporary twin).
enum class Change {
    CreateFolder,
    WriteTemporary,  // a new temporary file that will replace target
    Rename,          // the temporary file becomes target
    WriteNew,        // a file written under its final name
    FlushFile,       // file data made durable
    FlushFolder,     // a folder's entries made durable
    Remove,
    KeepDate,  // a copy given its source's date and permission bits
};

std::string_view changeName(Change change);

// Called before each change; may throw to make the change fail. It runs on
// whichever thread makes the change, so it must be thread-safe.
using Hook = std::function<void(Change change, const std::filesystem::path& target)>;

// Sets (or, with an empty hook, clears) the process-wide hook.
void setHook(Hook hook);

// Runs the hook for a change about to be made, and counts the change for
// TAVREL_TEST_KILL_AT_CHANGE.
void reach(Change change, const std::filesystem::path& target);

}  // namespace tavrel::faults
