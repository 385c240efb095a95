// Scratch storage for work that runs again and again (every frame) and may nest: a call opens
// a `ScratchFrame` on a stack shared by the thread, fills it and reads it by index, and the
// frame gives its entries back when it goes out of scope. A call made while a frame is open
// (a child's layout, a nested measurement) opens its frame above it, so frames never overlap.
// The stack keeps its capacity, so once it has grown to the deepest nesting seen, the calls
// allocate nothing.
//
// Entries are reached by index only: a nested frame may grow the stack and move the entries,
// so a reference into a frame must not be kept across a call that may open another frame.
// Only the innermost open frame may push. One stack per thread; frames close in reverse order.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace pf {

template <typename T>
class ScratchFrame {
public:
    explicit ScratchFrame(std::vector<T>& stack) : m_stack(stack), m_base(stack.size()) {}
    ScratchFrame(const ScratchFrame&) = delete;
    ScratchFrame& operator=(const ScratchFrame&) = delete;
    ~ScratchFrame() {
        // One at a time, each entry destroyed after it left the stack: an entry's destructor
        // (the last reference to a view, say) may itself open and close a frame.
        while (m_stack.size() > m_base) {
            [[maybe_unused]] T gone = std::move(m_stack.back());
            m_stack.pop_back();
        }
    }

    void push(T value) {
        if (m_stack.size() != m_base + m_size) {
            fatal("a scratch frame pushed while a frame above it was open");
        }
        m_stack.push_back(std::move(value));
        ++m_size;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t index) { return m_stack[m_base + index]; }
    const T& operator[](std::size_t index) const { return m_stack[m_base + index]; }

private:
    std::vector<T>& m_stack;
    std::size_t m_base;
    std::size_t m_size = 0;
};

}  // namespace pf
