// Bit operators for enumerations whose values are combinable flags (control events, control
// states, animation options…). An enumeration opts in by specialising IsOptionSet.
// Header-only, no state.
#pragma once

#include <type_traits>

namespace pf {

template <class E>
struct IsOptionSet : std::false_type {};

template <class E>
concept OptionSet = std::is_enum_v<E> && IsOptionSet<E>::value;

template <OptionSet E>
constexpr auto rawValue(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

template <OptionSet E>
constexpr E operator|(E l, E r) {
    return static_cast<E>(rawValue(l) | rawValue(r));
}
template <OptionSet E>
constexpr E operator&(E l, E r) {
    return static_cast<E>(rawValue(l) & rawValue(r));
}
template <OptionSet E>
constexpr E operator~(E e) {
    return static_cast<E>(~rawValue(e));
}
template <OptionSet E>
constexpr E& operator|=(E& l, E r) {
    return l = l | r;
}
template <OptionSet E>
constexpr E& operator&=(E& l, E r) {
    return l = l & r;
}

// True when every flag of `flags` is set in `set`; an empty `flags` is always contained.
template <OptionSet E>
constexpr bool contains(E set, E flags) {
    return (rawValue(set) & rawValue(flags)) == rawValue(flags);
}
// True when `set` and `flags` share at least one flag.
template <OptionSet E>
constexpr bool intersects(E set, E flags) {
    return (rawValue(set) & rawValue(flags)) != 0;
}

}  // namespace pf
