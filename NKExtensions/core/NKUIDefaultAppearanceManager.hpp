// The framework-wide tint colour and dark-theme switch that every themed view reads.
//
// One instance per service context (`shared()`), made at first use: its main colour is then
// the key window's tint colour when the window layer reports one, else pure blue.
// `setupAppearance` sets both fields and writes the colour as the default tint of the six
// kinds of view that take one (tab bar, navigation bar, search bar, text field, button, text
// view) in the appearance registry; views made afterwards take it, existing views keep theirs.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/gfx/UIColor.hpp"

class NKUIDefaultAppearanceManager {
public:
    // What the window layer answers for the key window's tint colour (none without a key
    // window or without a tint). Process-wide; set once at start-up by the window layer.
    using KeyWindowTintProvider = std::function<std::optional<pf::UIColor>()>;
    static void setKeyWindowTintProvider(KeyWindowTintProvider provider);

    NKUIDefaultAppearanceManager();

    static std::shared_ptr<NKUIDefaultAppearanceManager> shared();

    const pf::UIColor& mainColor() const { return m_mainColor; }
    void setMainColor(pf::UIColor colour) { m_mainColor = std::move(colour); }
    bool darkTheme() const { return m_darkTheme; }
    void setDarkTheme(bool dark) { m_darkTheme = dark; }

    void setupAppearance(const pf::UIColor& mainColor, bool darkTheme = false);

private:
    pf::UIColor m_mainColor;
    bool m_darkTheme = false;
};

namespace nk {

// UIColor.main: the shared appearance manager's main colour, read afresh at each call.
pf::UIColor main();

}  // namespace nk
