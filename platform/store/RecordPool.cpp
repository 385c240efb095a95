// The shared states of the records made in this process come from a pool of their own. A
// record lives long and its values come and go (a stored record that nothing holds lets them
// go); kept apart from the values, the states leave no live block among the memory of the
// values let go, which can then go back to the system whole.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/store/RecordData.hpp"

namespace pf {

namespace {

class RecordStatePool {
public:
    static RecordStatePool& shared() {
        // Never destroyed: states may be let go during the process's exit.
        static RecordStatePool* pool = new RecordStatePool;
        return *pool;
    }

    void* allocate(std::size_t size) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_slot == 0) {
                m_slot = (size + kAlign - 1) / kAlign * kAlign;
            }
            if (size <= m_slot) {
                if (m_free != nullptr) {
                    void* slot = m_free;
                    m_free = *static_cast<void**>(slot);
                    return slot;
                }
                if (m_next == nullptr || m_next + m_slot > m_end) {
                    m_blocks.push_back(std::make_unique<Block>());
                    m_next = m_blocks.back()->bytes;
                    m_end = m_next + sizeof(Block);
                }
                void* slot = m_next;
                m_next += m_slot;
                return slot;
            }
        }
        return ::operator new(size);
    }

    void deallocate(void* p, std::size_t size) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (size <= m_slot) {
                *static_cast<void**>(p) = m_free;
                m_free = p;
                return;
            }
        }
        ::operator delete(p);
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    struct Block {
        alignas(kAlign) std::byte bytes[64 * 1024];
    };

    std::mutex m_mutex;
    std::size_t m_slot = 0;
    void* m_free = nullptr;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

template <class T>
struct RecordStateAllocator {
    using value_type = T;
    RecordStateAllocator() = default;
    template <class U>
    explicit RecordStateAllocator(const RecordStateAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(RecordStatePool::shared().allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { RecordStatePool::shared().deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecordStateAllocator<U>&) const {
        return true;
    }
};

}  // namespace

std::shared_ptr<RecordData> makeRecordData() {
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer every state is a block of its own, so that a use after it
    // was let go is caught.
    return std::make_shared<RecordData>();
#else
    return std::allocate_shared<RecordData>(RecordStateAllocator<RecordData>());
#endif
}

}  // namespace pf
