// Results<T>: the typed face of live results (see AnyResults).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/store/AnyResults.hpp"

namespace pf {

// Puts a record class T on top of untyped results by forwarding to AnyResults and converting what
// goes in or comes out. Handles coming out are cast without a check, and states going into a
// predicate are wrapped in a T, so T must be the class that the underlying type's factory makes.
template <class T>
class Results {
public:
    explicit Results(AnyResults results) : m_results(std::move(results)) {}

    std::size_t count() const { return m_results.count(); }
    bool isEmpty() const { return m_results.isEmpty(); }
    std::shared_ptr<T> at(std::size_t index) const {
        return std::static_pointer_cast<T>(m_results.at(index));
    }
    std::shared_ptr<T> operator[](std::size_t index) const { return at(index); }

    // The records for which `predicate` holds, e.g. where([](const Conv& c) { return !c.deleted(); }).
    Results where(std::function<bool(const T&)> predicate) const {
        return Results(
            m_results.where([predicate = std::move(predicate)](const std::shared_ptr<RecordData>& data) {
                // This handle lives on the stack for one call, so the predicate must not keep its
                // address.
                const T handle(RecordHandle{data});
                return predicate(handle);
            }));
    }

    // The vector is a snapshot: its length and order stay as they are when the results change
    // later.
    std::vector<std::shared_ptr<T>> toVector() const {
        std::vector<std::shared_ptr<T>> out;
        const std::size_t n = count();
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(at(i));
        }
        return out;
    }

    NotificationToken observe(CollectionHandler handler) const {
        return m_results.observe(std::move(handler));
    }
    const AnyResults& untyped() const { return m_results; }

private:
    AnyResults m_results;
};

}  // namespace pf
