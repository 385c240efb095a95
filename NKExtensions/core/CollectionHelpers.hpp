// Predicate helpers on arrays and dictionaries, and the groupings of arrays.
//
// An array is any sequence (its predicate takes an element); a dictionary is any container
// with `key_type` and `mapped_type` (its predicate takes the key and the value). How far each
// helper walks and how often it calls the predicate is part of its contract, since predicates
// may have side effects:
// - all: stops after the first failing element; any: stops after the first passing one;
// - count and first: call the predicate once for every element, even after a match.
// The predicates are called synchronously and not kept. Stateless; any thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/runtime/Value.hpp"

namespace nk {

template <class C>
concept Dictionary = requires {
    typename C::key_type;
    typename C::mapped_type;
};

template <class C>
concept Sequence = !Dictionary<C> && requires(const C& c) {
    std::begin(c);
    std::end(c);
};

namespace detail {

inline std::int64_t checkedIncrement(std::int64_t count) {
    pf::precondition(count < std::numeric_limits<std::int64_t>::max(), "count: the counter overflows");
    return count + 1;
}

}  // namespace detail

// ---- arrays ----

// True when no element fails (true for an empty array).
template <Sequence A, class P>
bool all(const A& array, P&& predicate) {
    bool result = true;
    for (const auto& element : array) {
        result = result && predicate(element);
    }
    return result;
}

// True when at least one element passes (false for an empty array).
template <Sequence A, class P>
bool any(const A& array, P&& predicate) {
    for (const auto& element : array) {
        if (predicate(element)) {
            return true;
        }
    }
    return false;
}

// The number of passing elements.
template <Sequence A, class P>
std::int64_t count(const A& array, P&& predicate) {
    std::int64_t n = 0;
    for (const auto& element : array) {
        if (predicate(element)) {
            n = detail::checkedIncrement(n);
        }
    }
    return n;
}

// The first passing element in array order; the whole array is filtered first.
template <Sequence A, class P>
auto first(const A& array, P&& predicate) -> std::optional<std::decay_t<decltype(*std::begin(array))>> {
    using Element = std::decay_t<decltype(*std::begin(array))>;
    std::vector<Element> passing;
    for (const auto& element : array) {
        if (predicate(element)) {
            passing.push_back(element);
        }
    }
    if (passing.empty()) {
        return std::nullopt;
    }
    return std::move(passing.front());
}

// ---- dictionaries ----

template <Dictionary D, class P>
bool all(const D& dictionary, P&& predicate) {
    bool result = true;
    for (const auto& [key, value] : dictionary) {
        result = result && predicate(key, value);
    }
    return result;
}

template <Dictionary D, class P>
bool any(const D& dictionary, P&& predicate) {
    for (const auto& [key, value] : dictionary) {
        if (predicate(key, value)) {
            return true;
        }
    }
    return false;
}

template <Dictionary D, class P>
std::int64_t count(const D& dictionary, P&& predicate) {
    std::int64_t n = 0;
    for (const auto& [key, value] : dictionary) {
        if (predicate(key, value)) {
            n = detail::checkedIncrement(n);
        }
    }
    return n;
}

// A passing pair: the passing pairs are collected into a new dictionary of the same type and
// the first pair in that dictionary's own order is returned (for an unordered dictionary,
// which one is unspecified).
template <Dictionary D, class P>
auto first(const D& dictionary, P&& predicate)
    -> std::optional<std::pair<typename D::key_type, typename D::mapped_type>> {
    D passing;
    for (const auto& [key, value] : dictionary) {
        if (predicate(key, value)) {
            passing.emplace(key, value);
        }
    }
    if (passing.empty()) {
        return std::nullopt;
    }
    const auto& front = *passing.begin();
    return std::pair<typename D::key_type, typename D::mapped_type>(front.first, front.second);
}

// ---- grouping by a key function ----

// Groups in the order in which their keys first appear, elements in array order. An element
// joins the first group whose first element's key (computed anew each time) equals its own.
// Keys only need ==; optional keys compare as optionals, so all empty keys form one group.
template <Sequence A, class F>
requires std::invocable < F&, const std::decay_t<decltype(*std::begin(std::declval<const A&>()))>
& > auto groupBy(const A& array, F&& groupClosure)
        -> std::vector<std::vector<std::decay_t<decltype(*std::begin(array))>>> {
    using Element = std::decay_t<decltype(*std::begin(array))>;
    std::vector<std::vector<Element>> groups;
    for (const auto& element : array) {
        const auto key = groupClosure(element);
        bool matched = false;
        for (auto& group : groups) {
            if (groupClosure(group.front()) == key) {
                group.push_back(element);
                matched = true;
                break;
            }
        }
        if (!matched) {
            groups.push_back({element});
        }
    }
    return groups;
}

// ---- grouping by a named value (key-value look-up) ----

// Key-value look-up of an element: `element.valueForKey(key)` or `element->valueForKey(key)`,
// a null Value meaning "no value". An element that has no property of that name is the
// element's own business (a programming error is the usual answer).
template <class T>
pf::Value valueForKey(const T& element, std::string_view key) {
    if constexpr (requires { element.valueForKey(key); }) {
        return element.valueForKey(key);
    } else {
        return element->valueForKey(key);
    }
}

// The value as a K, none when it is of another kind: texts for std::string, whole numbers
// that fit for integers, numbers for double, booleans for bool, anything for pf::Value.
template <class K>
std::optional<K> castValue(const pf::Value& value) {
    if constexpr (std::same_as<K, pf::Value>) {
        return value;
    } else if constexpr (std::same_as<K, bool>) {
        return value.asBool();
    } else if constexpr (std::same_as<K, std::string>) {
        return value.asString();
    } else if constexpr (std::floating_point<K>) {
        auto n = value.asNumber();
        return n ? std::optional<K>(static_cast<K>(*n)) : std::nullopt;
    } else if constexpr (std::integral<K>) {
        auto n = value.asIntegral();
        if (!n || !std::in_range<K>(*n)) {
            return std::nullopt;
        }
        return static_cast<K>(*n);
    } else {
        static_assert(sizeof(K) == 0, "castValue: unsupported key type");
    }
}

// Groups the elements by their value for `key`: each group lists its elements in array
// order; an element without a value lies in no group. Without a transform, every value must
// be a K, else the result is empty. With a transform, every element with a value lies in the
// group of transform(value), and "Transformed" is traced once (also for
// an empty array).
template <class K, Sequence A>
auto groupBy(const A& array, std::string_view key,
             const std::function<K(const pf::Value&)>& keyValueTransformBlock = nullptr)
    -> std::unordered_map<K, std::vector<std::decay_t<decltype(*std::begin(array))>>> {
    using Element = std::decay_t<decltype(*std::begin(array))>;
    std::vector<pf::Value> values;
    for (const auto& element : array) {
        pf::Value v = valueForKey(element, key);
        if (!v.isNull()) {
            values.push_back(std::move(v));
        }
    }
    std::vector<K> keys;
    for (const auto& v : values) {
        auto k = castValue<K>(v);
        if (!k) {
            keys.clear();
            break;
        }
        keys.push_back(std::move(*k));
    }
    if (keyValueTransformBlock) {
        keys.clear();
        for (const auto& v : values) {
            keys.push_back(keyValueTransformBlock(v));
        }
        pf::trace("Transformed");
    }
    std::unordered_set<K> distinct(keys.begin(), keys.end());
    std::unordered_map<K, std::vector<Element>> result;
    for (const K& k : distinct) {
        std::vector<Element> group;
        for (const auto& element : array) {
            pf::Value v = valueForKey(element, key);
            std::optional<K> elementKey;
            if (!v.isNull()) {
                elementKey =
                    keyValueTransformBlock ? std::optional<K>(keyValueTransformBlock(v)) : castValue<K>(v);
            }
            if (elementKey && *elementKey == k) {
                group.push_back(element);
            }
        }
        if (!group.empty()) {
            result.emplace(k, std::move(group));
        }
    }
    return result;
}

}  // namespace nk
