// The pipeline's memory cache: decoded, processed images by request cache key, least recently
// used first out once the total pixel bytes pass the cost limit. Main thread.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/gfx/UIImage.hpp"

namespace pf {

class ImageCache {
public:
    explicit ImageCache(std::size_t costLimit = 64u << 20) : m_costLimit(costLimit) {}

    std::optional<UIImage> image(const std::string& key);
    // An image above the whole limit is not kept.
    void store(const std::string& key, const UIImage& image);
    void remove(const std::string& key);
    void removeAll();

    std::size_t count() const { return m_entries.size(); }
    std::size_t totalCost() const { return m_totalCost; }
    std::size_t costLimit() const { return m_costLimit; }
    void setCostLimit(std::size_t limit);

private:
    struct Entry {
        std::string key;
        UIImage image;
        std::size_t cost;
    };
    void trim();

    std::size_t m_costLimit;
    std::size_t m_totalCost = 0;
    std::list<Entry> m_lru;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_entries;
};

}  // namespace pf
