#include "framework/deflate/LimitedCode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ZARV::Deflate {

void buildLimitedCode(PrefixCode& code, const std::uint32_t* frequencies, std::uint32_t limit)
{
    // Package-merge: the cheapest 2m - 2 items of the last list, where every
    // list merges the leaves with pairs of the previous one, give each leaf
    // as many bits as items that contain it.
    const std::uint32_t symbolCount = std::uint32_t(code.entries.size());
    std::vector<std::uint32_t> symbols;
    for (std::uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
        code.entries[symbol].length = 0;
        if (frequencies[symbol] != 0) {
            symbols.push_back(symbol);
        }
    }
    // Two symbols at least, so that every code is complete: some decoders
    // refuse incomplete ones.
    for (std::uint32_t symbol = 0; symbols.size() < 2 && symbol < symbolCount; ++symbol) {
        if (frequencies[symbol] == 0) {
            symbols.push_back(symbol);
        }
    }
    std::stable_sort(symbols.begin(), symbols.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return frequencies[a] < frequencies[b]; });

    struct Node {
        std::uint64_t weight;
        std::uint32_t left; // LEAF for a leaf, whose index is `right`
        std::uint32_t right;
    };
    constexpr std::uint32_t LEAF = 0xFFFFFFFF;
    const std::uint32_t leaves = std::uint32_t(symbols.size());
    const std::size_t kept = 2 * std::size_t(leaves) - 2;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> list;
    for (std::uint32_t i = 0; i < leaves; ++i) {
        nodes.push_back({frequencies[symbols[i]], LEAF, i});
        list.push_back(i);
    }
    for (std::uint32_t level = 1; level < limit; ++level) {
        std::vector<std::uint32_t> merged;
        std::size_t pair = 0;
        std::uint32_t leaf = 0;
        while (leaf < leaves || pair + 1 < list.size()) {
            const bool packageLeft = pair + 1 < list.size();
            const std::uint64_t package = packageLeft ? nodes[list[pair]].weight + nodes[list[pair + 1]].weight : 0;
            if (leaf < leaves && (!packageLeft || nodes[leaf].weight <= package)) {
                merged.push_back(leaf++);
            } else {
                nodes.push_back({package, list[pair], list[pair + 1]});
                merged.push_back(std::uint32_t(nodes.size() - 1));
                pair += 2;
            }
        }
        list = std::move(merged);
    }
    std::vector<std::uint32_t> pending(list.begin(), list.begin() + long(std::min(kept, list.size())));
    while (!pending.empty()) {
        const Node node = nodes[pending.back()];
        pending.pop_back();
        if (node.left == LEAF) {
            ++code.entries[symbols[node.right]].length;
        } else {
            pending.push_back(node.left);
            pending.push_back(node.right);
        }
    }
    code.assignCodes();
}

} // namespace ZARV::Deflate
