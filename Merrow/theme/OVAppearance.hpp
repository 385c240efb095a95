// The chat theme: colours, fonts, bubble styles, input images, background and the spring
// parameters of the input and drawer animations.
//
// The theme does nothing itself; chat views read the installed one (OVAppearanceManager)
// each time they load or configure themselves. `defaultAppearance` builds the framework's own
// theme from one or two colours. Objects are shared by reference; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/theme/OVBubbleChatAppearanceOption.hpp"
#include "Merrow/theme/OVInputChatAppearanceOption.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Error.hpp"

class OVAppearance {
public:
    pf::UIColor mainTintColor = pf::UIColor::red();
    std::shared_ptr<OVBubbleChatAppearanceOption> bubbleAppearance;
    std::shared_ptr<OVInputChatAppearanceOption> inputAppearance;
    std::optional<std::string> customFontName;
    std::optional<std::string> customStrongFontName;
    std::optional<pf::UIImage> customBackgroundImage;
    pf::UIColor customBackgroundColor = pf::UIColor::clear();
    std::optional<pf::UIColor> customSectionDateColor;
    std::optional<pf::UIColor> endBotButtonColor;
    std::optional<pf::UIColor> endBotButtonTextColor;
    double animationDuration = 0.5;
    pf::CGFloat animationSpringDamping = 0.75;
    pf::CGFloat animationSpringInitialVelocity = 0;

    // The font named `customFontName` at `size`, else the system font (also when no face of
    // that name is available).
    pf::UIFont regularFont(pf::CGFloat size) const;
    // The font named `customStrongFontName` at `size`, else the bold system font.
    pf::UIFont strongFont(pf::CGFloat size) const;

    // The framework's theme (OVAppearance.default): four bubble styles drawn with the
    // framework's bubble images, tinted with `secondaryColor` (incoming; `mainColor` at half
    // alpha without one) and `mainColor` (outgoing); the input images; the background image;
    // the typing animation recoloured to `mainColor`; the given font names. Built afresh on
    // each call. The four bubble images and the typing animation are shipped with the
    // framework: a bundle without one of them is a packaging fault (pf::fatal naming it); the
    // other images are left empty when absent.
    static std::shared_ptr<OVAppearance> defaultAppearance(
        const pf::UIColor& mainColor, const std::optional<pf::UIColor>& secondaryColor,
        std::optional<std::string> regularFontName = std::nullopt,
        std::optional<std::string> strongFontName = std::nullopt);

    // Why defaultAppearance() cannot be built: the first of the bubble images and the typing
    // animation that neither the host's main bundle nor the framework's bundle holds, as an
    // error that names it, the bundle's folder and what the host can do; none when all are
    // there. The entry point asks before it builds the default theme.
    static std::optional<pf::Error> defaultAppearanceResourcesError();

    // Why the chat screens cannot be drawn with this theme: the first part they need that it
    // lacks (the bubble options, one of the four bubble styles or its cell layout, a typing
    // animation with a size, the input images), else the first of its animation durations,
    // spring numbers and bubble cell measures that is NaN or infinite, as an error that names
    // it; none when it is complete. The entry point asks before it installs a theme the host
    // gives.
    std::optional<pf::Error> incompleteThemeError() const;

    // The colours the entry point builds the default theme with when the host gives none.
    static pf::UIColor defaultMainColor();
    static pf::UIColor defaultSecondaryColor();

    // The colour texts of the framework's "loadingAnimation" file that the default theme
    // replaces, written as the JSON writer prints them.
    static constexpr const char* kLoadingAnimationFirstColor = "[0.6980392,0.1490196,0.2039216,1]";
    static constexpr const char* kLoadingAnimationSecondColor = "[0.9333333,0.1921569,0.2392157,1]";

private:
    static std::shared_ptr<OVBubbleChatAppearanceOption> defaultBubbleChatAppearance(
        const pf::UIColor& incomingColor, const pf::UIColor& outgoingColor);
    static std::shared_ptr<OVBubbleAppearanceOption> defaultIncoming(bool withTail, const pf::UIColor& color);
    static std::shared_ptr<OVBubbleAppearanceOption> defaultOutGoing(bool withTail, const pf::UIColor& color);
    static std::shared_ptr<OVTypingAnimation> defaultTypingAnimation(const pf::UIColor& color);
    static std::shared_ptr<OVInputChatAppearanceOption> defaultInputChatAppearance();
};
