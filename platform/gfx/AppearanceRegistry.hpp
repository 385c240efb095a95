// Default tint colours per kind of view, set once for the whole application and read by a
// view of that kind when it is created (views that already exist keep their colour).
//
// UI-free on purpose, so that the extension library can write it before any view exists.
// One instance per service context; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/gfx/UIColor.hpp"

namespace pf {

enum class AppearanceViewKind {
    tabBar,
    navigationBar,
    searchBar,
    textField,
    button,
    textView,
};

class AppearanceRegistry {
public:
    static AppearanceRegistry& shared();

    void setTintColor(AppearanceViewKind kind, std::optional<UIColor> colour);
    // The default tint of that kind; none when nothing was set.
    std::optional<UIColor> tintColor(AppearanceViewKind kind) const;

private:
    static constexpr std::size_t kKinds = 6;
    std::array<std::optional<UIColor>, kKinds> m_tints;
};

}  // namespace pf
