// Nodes of a std::map kept for reuse: an entry taken out leaves its node (holding an empty
// value) for the next entry put in, so that a map whose entries come and go all the time (work
// queued on every turn, the cells of a scrolling list) allocates nothing in steady state. At
// most `kept` nodes are kept; the rest are freed.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace pf {

template <class Map>
class SpareMapNodes {
public:
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;

    explicit SpareMapNodes(std::size_t kept) : m_kept(kept) { m_nodes.reserve(kept); }

    // map[key] = value, in a kept node when there is one.
    void put(Map& map, const Key& key, Value value) {
        if (m_nodes.empty()) {
            map[key] = std::move(value);
            return;
        }
        auto node = std::move(m_nodes.back());
        m_nodes.pop_back();
        node.key() = key;
        node.mapped() = std::move(value);
        auto placed = map.insert(std::move(node));
        if (!placed.inserted) {
            placed.position->second = std::move(placed.node.mapped());
            keep(std::move(placed.node));
        }
    }

    // Takes the entry at `it` out of `map` and returns its value, keeping the node.
    Value take(Map& map, typename Map::iterator it) {
        auto node = map.extract(it);
        Value value = std::move(node.mapped());
        keep(std::move(node));
        return value;
    }

private:
    void keep(typename Map::node_type&& node) {
        if (m_nodes.size() < m_kept) {
            node.mapped() = Value();
            m_nodes.push_back(std::move(node));
        }
    }

    std::size_t m_kept;
    std::vector<typename Map::node_type> m_nodes;
};

}  // namespace pf
