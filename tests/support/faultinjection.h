#pragma once
// Fault injection at the program's file changes, by change and file, for
// tests of what a failure or a crash at any point leaves behind.

#include "platform/faultpoints.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel::test {

namespace fs = std::filesystem;

// One change of a run, named so that two runs of the same scenario in
// different scratch folders name it alike: its kind, its target relative to
// root (a transaction record's own name left out), and how many changes of
// that kind and target came before it.
struct ChangePoint {
    faults::Change change;
    std::string target;
    int occurrence = 0;
    std::string describe() const;
};

// Sets the process-wide hook while it lives; clears it at the end.
class FaultInjector {
public:
    enum class Mode {
        Record,  // only note every change
        Fail,    // the chosen change fails as on a full disk; the rest go on
        Crash,   // the chosen change and every one after it fail: nothing
                 // the program does after that point reaches the disk
    };
    FaultInjector(fs::path root, Mode mode, ChangePoint chosen = {});
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    std::vector<ChangePoint> seen() const;
    bool fired() const;

private:
    void reach(faults::Change change, const fs::path& target);

    fs::path root_;
    Mode mode_;
    ChangePoint chosen_;
    mutable std::mutex mutex_;
    std::vector<ChangePoint> seen_;
    bool fired_ = false;
};

}  // namespace tavrel::test
