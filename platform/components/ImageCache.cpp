/*
 * Keeps images by key within a limit on their pixel bytes, dropping the least recently used first;
 * a list holds the entries, newest first, and a map finds each one's place in it.
 */
#include "platform/components/ImageCache.hpp"

namespace pf {

namespace {

std::size_t costOf(const UIImage& image) {
    const auto& pixels = image.pixels();
    return pixels ? pixels->byteCount() : 0;
}

}  // namespace

std::optional<UIImage> ImageCache::image(const std::string& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    // Splicing moves the node without copying it, so the iterator in the map stays valid.
    m_lru.splice(m_lru.begin(), m_lru, it->second);
    return it->second->image;
}

void ImageCache::store(const std::string& key, const UIImage& image) {
    // Done before the size check: an image too large to keep still displaces the old one.
    remove(key);
    const std::size_t cost = costOf(image);
    if (cost > m_costLimit) {
        return;
    }
    m_lru.push_front({key, image, cost});
    m_entries[key] = m_lru.begin();
    m_totalCost += cost;
    trim();
}

void ImageCache::remove(const std::string& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return;
    }
    m_totalCost -= it->second->cost;
    m_lru.erase(it->second);
    m_entries.erase(it);
}

void ImageCache::removeAll() {
    m_lru.clear();
    m_entries.clear();
    m_totalCost = 0;
}

void ImageCache::setCostLimit(std::size_t limit) {
    m_costLimit = limit;
    trim();
}

// With a limit of 100, storing 40 beside 30 and an older 60 makes 130; dropping the 60 leaves 70.
void ImageCache::trim() {
    while (m_totalCost > m_costLimit && !m_lru.empty()) {
        m_totalCost -= m_lru.back().cost;
        // The key lives in the list's entry, so the map goes first.
        m_entries.erase(m_lru.back().key);
        m_lru.pop_back();
    }
}

}  // namespace pf
