#include "platform/failure.h"

#include <cstring>

namespace tavrel {

std::string displayPath(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

Failure fileFailure(std::string_view action, const std::filesystem::path& path, int err)
{
    std::string message = "cannot ";
    message += action;
    message += ' ';
    message += displayPath(path);
    message += ": ";
    message += std::strerror(err);
    return Failure(message);
}

}  // namespace tavrel
