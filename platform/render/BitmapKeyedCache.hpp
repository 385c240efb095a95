// A small cache of values made from bitmaps, found by the bitmap's identity (and a key of the
// caller's), so that what every frame makes from the same image is made once.
//
// Bitmaps are immutable once an image shares them, so a value stays right as long as its
// bitmap lives; an entry whose bitmap is gone is never returned and is dropped when the cache
// makes room. The cache keeps at most `maxBytes` of values (by the sizes the caller gives),
// dropping the least recently used first; a value larger than that is not kept. Values are
// destroyed with the entry (`Value` owns what it holds). One cache per thread that draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gfx/Bitmap.hpp"

namespace pf::render {

template <class Key, class Value>
class BitmapKeyedCache {
public:
    explicit BitmapKeyedCache(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // The value kept for `bitmap` and `key`, made by `make` (which gives the value and its size
    // in bytes, or none) when there is none.
    template <class Make>
    const Value* find(const std::shared_ptr<const Bitmap>& bitmap, const Key& key, Make&& make) {
        const Id id{reinterpret_cast<std::uintptr_t>(bitmap.get()), key};
        if (auto it = m_entries.find(id); it != m_entries.end()) {
            if (it->second.bitmap.lock() == bitmap) {
                it->second.used = ++m_clock;
                return &it->second.value;
            }
            m_bytes -= it->second.bytes;
            m_entries.erase(it);
        }
        std::optional<std::pair<Value, std::size_t>> made = make();
        if (!made) {
            return nullptr;
        }
        if (made->second > m_maxBytes) {
            m_uncached = std::move(made->first);
            return &*m_uncached;
        }
        makeRoom(made->second);
        auto placed =
            m_entries.insert_or_assign(id, Entry{bitmap, std::move(made->first), made->second, ++m_clock});
        m_bytes += made->second;
        return &placed.first->second.value;
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

private:
    // The bitmap's address as a number (so that ids order well) and the caller's key.
    using Id = std::pair<std::uintptr_t, Key>;
    struct Entry {
        std::weak_ptr<const Bitmap> bitmap;
        Value value;
        std::size_t bytes = 0;
        std::uint64_t used = 0;
    };

    // Drops the entries of bitmaps that are gone, then the least recently used ones, until
    // `incoming` more bytes fit.
    void makeRoom(std::size_t incoming) {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.bitmap.expired()) {
                m_bytes -= it->second.bytes;
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        while (!m_entries.empty() && m_bytes + incoming > m_maxBytes) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->second.used < oldest->second.used) {
                    oldest = it;
                }
            }
            m_bytes -= oldest->second.bytes;
            m_entries.erase(oldest);
        }
    }

    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    std::map<Id, Entry> m_entries;
    std::optional<Value> m_uncached;
};

}  // namespace pf::render
