/*
 * Walks the state tree of the matcher's current match once and files each node's text under its
 * identifier for later lookups.
 */
#include "framework/text/CaptureMap.h"

#include "framework/text/Matcher.h"
#include "framework/text/StateIterator.h"

namespace ZARV {

const std::vector<Match<char>::Capture>& Match<char>::CaptureMap::captures(std::uint32_t id) const
{
    // Static, so the reference returned for an unknown identifier stays valid.
    static const std::vector<Capture> none;
    // built is never cleared, so after the first lookup the map keeps its captures even if the
    // matcher moves on; use a new map for each match.
    if (!built) {
        for (StateIterator node(matcher.state()); !node.atEnd(); node.advance())
            map[node.state().id].push_back({matcher.text() + node.offset(), node.length(), node.depth()});
        built = true;
    }
    const auto found = map.find(id);
    return found == map.end() ? none : found->second;
}

const Match<char>::Capture& Match<char>::CaptureMap::capture(std::uint32_t id) const
{
    const auto& list = captures(id);
    if (list.size() != 1)
        throw UnexpectedNumberOfMatches(static_cast<std::uint32_t>(list.size()), 1);
    return list.front();
}

} // namespace ZARV
