// Storage kept per thread for the next object of a kind, so that objects made and dropped once
// a frame (a drawing context and its backend) allocate nothing in steady state:
// - SpareBlocks<Tag>: the memory of up to a few dropped objects of one class, handed to the
//   next ones (a class's own operator new and delete use it);
// - SpareVectors<V>: up to a few emptied vectors with the capacity they grew to.
// A new object made in kept storage is as new: only memory is reused, never state.
// What is kept is freed when the thread ends; objects dropped after that free their own.
#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace pf::render {

inline constexpr std::size_t kThreadSparesKept = 4;

// The thread's one `Pool`, and whether it is already gone (the thread is ending): kept storage
// handed back after that is freed by its owner instead. A pool's destructor sets `gone()`.
template <class Pool>
struct ThreadPool {
    static Pool& pool() {
        thread_local Pool kept;
        return kept;
    }
    // Trivially destroyed, so still readable while other thread-local objects are destroyed.
    static bool& gone() {
        thread_local bool ended = false;
        return ended;
    }
};

template <class Tag>
class SpareBlocks {
public:
    static void* take(std::size_t size) {
        Pool& pool = Kept::pool();
        if (!Kept::gone() && pool.count > 0 && pool.sizes[pool.count - 1] == size) {
            --pool.count;
            return pool.blocks[pool.count];
        }
        return ::operator new(size);
    }
    static void give(void* block, std::size_t size) noexcept {
        if (!block) {
            return;
        }
        if (!Kept::gone()) {
            Pool& pool = Kept::pool();
            if (pool.count < kThreadSparesKept) {
                pool.blocks[pool.count] = block;
                pool.sizes[pool.count] = size;
                ++pool.count;
                return;
            }
        }
        ::operator delete(block);
    }

private:
    struct Pool {
        std::array<void*, kThreadSparesKept> blocks{};
        std::array<std::size_t, kThreadSparesKept> sizes{};
        std::size_t count = 0;
        ~Pool() {
            Kept::gone() = true;
            for (std::size_t i = 0; i < count; ++i) {
                ::operator delete(blocks[i]);
            }
            count = 0;
        }
    };
    using Kept = ThreadPool<Pool>;
};

template <class Vector>
class SpareVectors {
public:
    // An empty vector with room for at least `capacity` elements.
    static Vector take(std::size_t capacity) {
        Vector vector;
        if (!Kept::gone()) {
            Pool& pool = Kept::pool();
            if (pool.count > 0) {
                --pool.count;
                vector = std::move(pool.vectors[pool.count]);
            }
        }
        vector.reserve(capacity);
        return vector;
    }
    // Keeps `vector`'s storage (its elements are destroyed).
    static void give(Vector&& vector) noexcept {
        vector.clear();
        if (Kept::gone() || vector.capacity() == 0) {
            return;
        }
        Pool& pool = Kept::pool();
        if (pool.count < kThreadSparesKept) {
            pool.vectors[pool.count] = std::move(vector);
            ++pool.count;
        }
    }

private:
    struct Pool {
        std::array<Vector, kThreadSparesKept> vectors{};
        std::size_t count = 0;
        ~Pool() { Kept::gone() = true; }
    };
    using Kept = ThreadPool<Pool>;
};

}  // namespace pf::render
