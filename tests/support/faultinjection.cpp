/*
 * Notes every file change that the program reports through the process-wide fault hook, naming
 * each change so that runs in different scratch folders agree. It can make one chosen change throw
 * a full-disk failure, and in crash mode every change after it as well. The hook captures the
 * injector itself, so copying is deleted and the destructor clears the hook. A mutex guards the
 * list and flag that the hook shares with the readers.
 */
#include "support/faultinjection.h"

#include "platform/failure.h"

#include <algorithm>
#include <cerrno>

namespace tavrel::test {

namespace {

// A site id ("site-0123456789abcdef") depends on the scratch folder's name.
std::string withoutSiteId(const std::string& part)
{
    // 17 covers the dash plus 16 hex digits: "site-0123456789abcdef" has its dash at 4 and becomes
    // "site-<id>", while a shorter or non-hex part stays as it is.
    const auto dash = part.size() >= 17 ? part.size() - 17 : std::string::npos;
    if (dash == std::string::npos || part[dash] != '-'
        || part.find_first_not_of("0123456789abcdef", dash + 1) != std::string::npos)
        return part;
    return part.substr(0, dash) + "-<id>";
}

std::string normalised(const fs::path& root, const fs::path& target)
{
    std::string text;
    for (const auto& part : target.lexically_relative(root)) {
        text += text.empty() ? "" : "/";
        text += withoutSiteId(part.string());
    }
    // Replaces the last path component of a record file, so only the folder it sits in tells two
    // records apart.
    if (target.extension() == ".rec")
        text = text.substr(0, text.rfind('/')) + "/<record>";
    return text;
}

}  // namespace

std::string ChangePoint::describe() const
{
    return std::string(faults::changeName(change)) + " " + target + " #" + std::to_string(occurrence);
}

FaultInjector::FaultInjector(fs::path root, Mode mode, ChangePoint chosen)
    : root_(std::move(root)), mode_(mode), chosen_(std::move(chosen))
{
    faults::setHook([this](faults::Change change, const fs::path& target) { reach(change, target); });
}

FaultInjector::~FaultInjector()
{
    faults::setHook({});
}

std::vector<ChangePoint> FaultInjector::seen() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

bool FaultInjector::fired() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}

void FaultInjector::reach(faults::Change change, const fs::path& target)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ChangePoint point{change, normalised(root_, target), 0};
    // Counts earlier changes of the same kind and target, so the first write to a file is #0 and
    // the second is #1.
    point.occurrence = static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const ChangePoint& other) {
        return other.change == point.change && other.target == point.target;
    }));
    seen_.push_back(point);
    if (mode_ == Mode::Record)
        return;
    const bool chosen =
        point.change == chosen_.change && point.target == chosen_.target && point.occurrence == chosen_.occurrence;
    // In crash mode, once the chosen change has fired, every later change throws too; the lock is
    // released as the exception unwinds.
    if (chosen || (mode_ == Mode::Crash && fired_)) {
        fired_ = true;
        throw fileFailure("cannot change %1: %2", target, ENOSPC);
    }
}

}  // namespace tavrel::test
