// Small helpers of the chat screens: grouping a sequence into sorted keyed groups, the title
// of a bubble-list section, a typed storyboard look-up and the keyboard height of a keyboard
// notification. Free functions in `ov`; none keeps state between calls. Main thread.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/values/Date.hpp"

namespace ov {

// Splits `sequence` into groups by the key `closure` gives each element. Elements are taken
// in the sequence's order; each goes into its group where sorting the group again with
// `sortClosure` (true when the first element must stand before the second) would put it. Every group is
// therefore in `sortClosure` order; elements it does not order keep no particular order. The
// order of the keys is undefined: callers sort them. Both closures run during the call only.
template <class Sequence, class KeyClosure, class SortClosure,
          class Element = std::decay_t<decltype(*std::begin(std::declval<const Sequence&>()))>,
          class Key = std::decay_t<std::invoke_result_t<KeyClosure&, const Element&>>,
          class Hash = std::hash<Key>>
std::unordered_map<Key, std::vector<Element>, Hash> groupArrayBy(const Sequence& sequence, KeyClosure closure,
                                                                 SortClosure sortClosure) {
    std::unordered_map<Key, std::vector<Element>, Hash> groups;
    for (const auto& element : sequence) {
        Key key = closure(element);
        auto found = groups.find(key);
        if (found == groups.end()) {
            groups.emplace(std::move(key), std::vector<Element>{element});
            continue;
        }
        // The group is sorted already: the element goes after every one it does not stand
        // before, where sorting the group again with it at the end would put it (at the end
        // for elements that come in order).
        auto& group = found->second;
        auto at = std::upper_bound(
            group.begin(), group.end(), element,
            [&sortClosure](const Element& a, const Element& b) { return sortClosure(a, b); });
        group.insert(at, element);
    }
    return groups;
}

// The title of a section whose first message was created at `date`, in the current locale and
// time zone, around T, the locale's short time of day:
// - today: T;
// - yesterday: the relative-time text ("Yesterday"), a blank, then T;
// - earlier in the current week: the weekday's name immediately followed by T;
// - otherwise: the locale's abbreviated weekday, full month and day ("EMMMMd"), a blank, T.
std::string formatted(pf::Date date);

// The scene `controllerId` (the initial scene without one) of the storyboard `name`, typed: the
// storyboard comes from `bundle` when it holds one of that name, else from the main bundle. A
// storyboard or scene found nowhere, a storyboard without an initial scene when no identifier
// is given, and a controller of another class are programming errors.
template <class T>
std::shared_ptr<T> controller(const std::string& name,
                              const std::optional<std::string>& controllerId = std::nullopt,
                              const std::shared_ptr<pf::Bundle>& bundle = nullptr) {
    auto storyboard = pf::UIStoryboard::open(name, nk::existsInBundleFor(name, bundle) ? bundle : nullptr);
    auto instance = controllerId ? storyboard->instantiateViewController(*controllerId)
                                 : storyboard->instantiateInitialViewController();
    auto typed = std::dynamic_pointer_cast<T>(instance);
    if (!typed) {
        pf::fatal("the storyboard \"" + name + "\" gave no controller of the expected class");
    }
    return typed;
}

// The height of the keyboard's end frame in a keyboard notification, less the key window's
// bottom safe-area inset on systems 11 and later; 0 without user info or without an end frame.
pf::CGFloat keyboardHeight(const pf::Notification& notification);

}  // namespace ov
