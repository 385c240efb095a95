// List<T>: the typed view on a record's list of T records (see AnyList).
//
// Iteration goes both ways by index over the live list: begin()/end() from the first
// element, rbegin()/rend() from the last. Each step yields a new handle.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/store/AnyList.hpp"

namespace pf {

// Gives an AnyList the element type T, converting handles on the way in and out while the untyped
// view does the checks and the changes. Its iterators hold only a position and a step, and fetch
// each element through at() when dereferenced.
template <class T>
class List {
public:
    explicit List(AnyList list) : m_list(std::move(list)) {}

    std::size_t count() const { return m_list.count(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    // The cast is not checked at run time, so T must be the handle class that the list's record
    // type creates.
    std::shared_ptr<T> at(std::size_t index) const { return std::static_pointer_cast<T>(m_list.at(index)); }
    std::shared_ptr<T> operator[](std::size_t index) const { return at(index); }
    // The last element, or null for an empty list.
    std::shared_ptr<T> last() const { return isEmpty() ? nullptr : at(count() - 1); }

    void append(const std::shared_ptr<T>& record) { m_list.append(std::static_pointer_cast<Record>(record)); }
    void append(const std::vector<std::shared_ptr<T>>& records) {
        // The batch is converted whole and passed in one call, so AnyList checks all of it before
        // changing anything.
        std::vector<std::shared_ptr<Record>> plain(records.begin(), records.end());
        m_list.append(plain);
    }
    void removeAll() { m_list.removeAll(); }

    // The result is a snapshot of handles: later appends or removals in the list do not alter it.
    std::vector<std::shared_ptr<T>> toVector() const {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(count());
        for (std::size_t i = 0; i < count(); ++i) {
            out.push_back(at(i));
        }
        return out;
    }

    NotificationToken observe(CollectionHandler handler) const { return m_list.observe(std::move(handler)); }
    const AnyList& untyped() const { return m_list; }

    // Points at the List it came from, which must outlive it.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<T>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::shared_ptr<T>;

        Iterator(const List* list, std::ptrdiff_t index, std::ptrdiff_t step)
            : m_list(list), m_index(index), m_step(step) {}
        std::shared_ptr<T> operator*() const { return m_list->at(static_cast<std::size_t>(m_index)); }
        Iterator& operator++() {
            m_index += m_step;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        // Only positions are compared, so both iterators must come from the same list and run in
        // the same direction.
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        const List* m_list;
        std::ptrdiff_t m_index;
        std::ptrdiff_t m_step;
    };

    Iterator begin() const { return Iterator(this, 0, 1); }
    // The end is fixed when the loop starts: elements appended meanwhile are not visited, and if
    // the list shrinks, at() meets an index out of range and is fatal.
    Iterator end() const { return Iterator(this, static_cast<std::ptrdiff_t>(count()), 1); }
    // Three elements are visited as 2, 1, 0, stopping at -1. An empty list starts at -1, which
    // already equals rend().
    Iterator rbegin() const { return Iterator(this, static_cast<std::ptrdiff_t>(count()) - 1, -1); }
    Iterator rend() const { return Iterator(this, -1, -1); }

private:
    AnyList m_list;
};

}  // namespace pf
