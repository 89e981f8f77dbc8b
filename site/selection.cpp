/*
 * Picks the navigator nodes of one folder that a lock or unlock acts on, and counts how many of
 * them that command really changes.
 */
#include "site/selection.h"

#include "site/sitefolders.h"

namespace tavrel {

std::vector<NavigatorNode> choosePictures(const std::vector<NavigatorNode>& nodes,
                                          const std::filesystem::path& relative, const std::vector<std::string>& names,
                                          bool all, std::vector<bool>& named)
{
    std::vector<NavigatorNode> chosen;
    for (const auto& node : nodes) {
        bool ticked = all;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // No break after a match, so every equal entry of names is marked, while the node is
            // still pushed only once.
            if (sitePath(relative, node.text) == names[i])
                ticked = named[i] = true;
        }
        if (ticked)
            chosen.push_back(node);
    }
    return chosen;
}

std::size_t picturesWorkedOn(Command command, const std::vector<NavigatorNode>& chosen)
{
    std::size_t count = 0;
    for (const auto& node : chosen)
        count += command == Command::Lock || node.locked ? 1 : 0;
    return count;
}

}  // namespace tavrel
