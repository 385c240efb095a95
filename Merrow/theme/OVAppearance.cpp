/*
 * Builds the default chat theme from the framework's bundled images and animation, and checks a
 * theme for missing parts and unusable numbers. A missing bubble image or typing animation is
 * reported in two ways: defaultAppearanceResourcesError returns an error, while the building
 * methods stop the program, so a caller who wants to recover has to ask for the error first.
 * incompleteThemeError looks for absent parts before it looks at numbers, since the number check
 * follows the theme's pointers without testing them.
 */
#include "Merrow/theme/OVAppearance.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVBubbleAppearanceOption.hpp"
#include "Merrow/theme/OVBubbleCellLayoutOption.hpp"
#include "Merrow/theme/OVBubbleChatAppearanceOption.hpp"
#include "NKExtensions/core/ColorHelpers.hpp"

namespace {

// Shared by the resource check and the building methods, so that both look for the same files.
constexpr const char* kIncomingBubble = "default_incomingBubble";
constexpr const char* kIncomingBubbleNoTail = "default_incomingBubbleNoTail";
constexpr const char* kOutgoingBubble = "default_outgoingBubble";
constexpr const char* kOutgoingBubbleNoTail = "default_outgoingBubbleNoTail";
constexpr const char* kTypingAnimation = "loadingAnimation";

// Says that the framework's bundle lacks `what`, and where the bundle is.
std::string missingFromBundle(const std::string& what) {
    const auto& directory = ov::MerrowBundle()->directory();
    return "the framework's " + what + " is missing from its bundle" +
           (directory ? " (" + directory->string() + ")" : std::string());
}

// A resource that the framework ships for the default theme is missing: a packaging fault
// that no theme should paper over.
[[noreturn]] void defaultThemePackagingFault(const std::string& what) {
    pf::fatal("OVAppearance: " + missingFromBundle(what) + "; the default theme cannot be built");
}

// Used for the returned error and for the fatal one, which keeps the wording of both alike.
std::string bubbleImageDescription(const char* name) {
    return std::string("bubble image \"") + name + "\"";
}

std::string typingAnimationDescription() {
    return std::string("typing animation ") + kTypingAnimation + ".json";
}

// A bubble image of the default theme, which the framework ships all four of.
pf::UIImage requiredBubbleImage(const char* name) {
    if (auto image = ov::MerrowImage(name)) {
        return *image;
    }
    // Does not return, so no value is needed on this path.
    defaultThemePackagingFault(bubbleImageDescription(name));
}

// The four bubble styles of `options`, each with the name of its member.
std::array<std::pair<const char*, const std::shared_ptr<OVBubbleAppearanceOption>&>, 4> namedBubbleStyles(
    const OVBubbleChatAppearanceOption& options) {
    // The pairs refer to the members and do not copy them, so the options must outlive the array.
    // The order here is also the order in which the checks report a faulty style.
    return {{{"incomingBubbleAppearance", options.incomingBubbleAppearance},
             {"incomingBubbleAppearanceFollowed", options.incomingBubbleAppearanceFollowed},
             {"outgoingBubbleAppearance", options.outgoingBubbleAppearance},
             {"outgoingBubbleAppearanceFollowed", options.outgoingBubbleAppearanceFollowed}}};
}

// The name of the first of the theme's durations, spring numbers, bubble cell measures and typing
// animation measures that is NaN or infinite; none when all are finite. The bubble styles must
// all be there.
std::optional<std::string> firstNumberNotFinite(const OVAppearance& theme) {
    // Collects names and values first and tests them at the end, so the order of collection
    // decides which of several bad numbers is named.
    std::vector<std::pair<std::string, double>> numbers{
        {"animationDuration", theme.animationDuration},
        {"animationSpringDamping", theme.animationSpringDamping},
        {"animationSpringInitialVelocity", theme.animationSpringInitialVelocity},
    };
    for (const auto& [style, option] : namedBubbleStyles(*theme.bubbleAppearance)) {
        // Follows both pointers untested; incompleteThemeError calls this function only after it
        // has found them all set.
        const auto& layout = *option->cellLayoutOption;
        // Gives the path as a theme's author would write it, for example
        // "incomingBubbleAppearance->cellLayoutOption->minRemainingSpace".
        const std::string prefix = std::string(style) + "->cellLayoutOption->";
        // Turns one inset into four entries, such as "textContentBorderInset.top" after the
        // prefix, so the error names the very side.
        const auto insets = [&](const char* name, const pf::EdgeInsets& value) {
            for (const auto& [side, number] :
                 {std::pair{"top", value.top}, std::pair{"left", value.left},
                  std::pair{"bottom", value.bottom}, std::pair{"right", value.right}}) {
                numbers.emplace_back(prefix + name + "." + side, number);
            }
        };
        numbers.emplace_back(prefix + "avatarPictureSize.width", layout.avatarPictureSize.width);
        numbers.emplace_back(prefix + "avatarPictureSize.height", layout.avatarPictureSize.height);
        numbers.emplace_back(prefix + "avatarVerticalOffset", layout.avatarVerticalOffset);
        insets("bubbleImageBorderInset", layout.bubbleImageBorderInset);
        insets("textContentBorderInset", layout.textContentBorderInset);
        numbers.emplace_back(prefix + "minRemainingSpace", layout.minRemainingSpace);
        insets("cellLayoutBorderInset", layout.cellLayoutBorderInset);
    }
    if (const auto& typing = theme.bubbleAppearance->typingAnimation; typing && typing->size) {
        numbers.emplace_back("typingAnimation->size.width", typing->size->width);
        numbers.emplace_back("typingAnimation->size.height", typing->size->height);
    }
    for (const auto& [name, number] : numbers) {
        // False for NaN as well as for both infinities.
        if (!std::isfinite(number)) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace

// Falls back to the system font of the same size when no name is set and also when the name gives
// no font, so a misspelt name changes the look but causes no failure.
pf::UIFont OVAppearance::regularFont(pf::CGFloat size) const {
    if (customFontName) {
        if (auto font = pf::UIFont::named(*customFontName, size)) {
            return *font;
        }
    }
    return pf::UIFont::system(size);
}

// Works like regularFont but with its own name and the bold system font: setting only
// customFontName leaves strong text in the system's bold.
pf::UIFont OVAppearance::strongFont(pf::CGFloat size) const {
    if (customStrongFontName) {
        if (auto font = pf::UIFont::named(*customStrongFontName, size)) {
            return *font;
        }
    }
    return pf::UIFont::boldSystem(size);
}

pf::UIColor OVAppearance::defaultMainColor() {
    // Single-precision components, as the colour was first given.
    return pf::UIColor(static_cast<double>(0.9880038f), static_cast<double>(0.36613888f),
                       static_cast<double>(0.37475705f), 1.0);
}

pf::UIColor OVAppearance::defaultSecondaryColor() {
    return nk::initWithHexString("#FFE7E7");
}

// Covers what the default theme cannot do without: the four bubble images and the animation file.
// It tests the animation for presence only; a file that is there but cannot be loaded still stops
// the program in defaultTypingAnimation.
std::optional<pf::Error> OVAppearance::defaultAppearanceResourcesError() {
    std::string missing;
    for (const char* name :
         {kIncomingBubble, kIncomingBubbleNoTail, kOutgoingBubble, kOutgoingBubbleNoTail}) {
        if (!ov::MerrowImage(name)) {
            // The first missing resource ends the search, so the error names one at a time and the
            // animation is looked for only when all images are there.
            missing = bubbleImageDescription(name);
            break;
        }
    }
    if (missing.empty() && !ov::merrowResourcePath(kTypingAnimation, "json")) {
        missing = typingAnimationDescription();
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    return ov::localizedError(
        "The default theme cannot be built: " + missingFromBundle(missing) +
        ". Give the folder of complete resources with pf::Bundle::setResourcesRoot() or "
        "MERROW_RESOURCES_DIR, or a theme of your own.");
}

// Returns the first problem found, or none for a theme that passes. The order is bubble options,
// the four styles with their layouts, typing animation, input images, and last the numbers.
std::optional<pf::Error> OVAppearance::incompleteThemeError() const {
    std::string missing;
    if (!bubbleAppearance) {
        missing = "bubble options (bubbleAppearance)";
    } else {
        const auto& options = *bubbleAppearance;
        for (const auto& [name, style] : namedBubbleStyles(options)) {
            if (!style) {
                missing = std::string("the bubble style ") + name;
            } else if (!style->cellLayoutOption) {
                // Reached only for a style that exists, which is what makes it possible to look
                // inside it.
                missing = std::string("the cell layout option of the bubble style ") + name;
            }
            // Stops before a later style can overwrite the name of the first faulty one.
            if (!missing.empty()) {
                break;
            }
        }
        const auto& typing = options.typingAnimation;
        // A size that is not a finite number is named below, with the theme's other numbers.
        if (missing.empty() && (!typing || !typing->size ||
                                (std::isfinite(typing->size->height) && !(typing->size->height > 0)))) {
            // A size of 44 by 0 ends here, since the height must be above zero. A NaN height
            // passes this test and is named by the number check instead. The width is only
            // required to be finite.
            missing = "a typing animation with a size (bubbleAppearance->typingAnimation)";
        }
    }
    // Asks only for the option object; images missing inside it are not an error.
    if (missing.empty() && !inputAppearance) {
        missing = "input images (inputAppearance)";
    }
    if (!missing.empty()) {
        return ov::localizedError("The theme lacks " + missing +
                                  ": give it one, or give no theme for the default one.");
    }
    // Must stay behind the return above: from here on the bubble options, all four styles and
    // their layouts are known to exist.
    if (auto name = firstNumberNotFinite(*this)) {
        return ov::localizedError(
            "The theme's " + *name +
            " is not a finite number: give it one, or give no theme for the default one.");
    }
    return std::nullopt;
}

std::shared_ptr<OVAppearance> OVAppearance::defaultAppearance(
    const pf::UIColor& mainColor, const std::optional<pf::UIColor>& secondaryColor,
    std::optional<std::string> regularFontName, std::optional<std::string> strongFontName) {
    auto appearance = std::make_shared<OVAppearance>();
    // Without a secondary colour the incoming bubbles take the main colour at an opacity of 0.5,
    // so the two sides still differ.
    const pf::UIColor incoming = secondaryColor ? *secondaryColor : mainColor.withAlphaComponent(0.5);
    const pf::UIColor& outgoing = mainColor;
    appearance->bubbleAppearance = defaultBubbleChatAppearance(incoming, outgoing);
    appearance->inputAppearance = defaultInputChatAppearance();
    appearance->mainTintColor = mainColor;
    // Unlike the bubble images, the background may be absent: nothing stops here, and
    // defaultAppearanceResourcesError does not look for it.
    appearance->customBackgroundImage = ov::MerrowImage("default_background");
    appearance->customFontName = std::move(regularFontName);
    appearance->customStrongFontName = std::move(strongFontName);
    appearance->customBackgroundColor = pf::UIColor::clear();
    appearance->endBotButtonColor = mainColor;
    appearance->endBotButtonTextColor = pf::UIColor::white();
    appearance->customSectionDateColor = pf::UIColor(0.43, 0.43, 0.45, 1);
    return appearance;
}

std::shared_ptr<OVBubbleChatAppearanceOption> OVAppearance::defaultBubbleChatAppearance(
    const pf::UIColor& incomingColor, const pf::UIColor& outgoingColor) {
    auto option = std::make_shared<OVBubbleChatAppearanceOption>();
    // The plain member gets the bubble with a tail, which ends a run; the "Followed" member gets
    // the one without, for a bubble with another after it.
    option->incomingBubbleAppearance = defaultIncoming(true, incomingColor);
    option->incomingBubbleAppearanceFollowed = defaultIncoming(false, incomingColor);
    option->outgoingBubbleAppearance = defaultOutGoing(true, outgoingColor);
    option->outgoingBubbleAppearanceFollowed = defaultOutGoing(false, outgoingColor);
    // The animation takes the outgoing colour although the incoming bubbles have their own.
    option->typingAnimation = defaultTypingAnimation(outgoingColor);
    return option;
}

std::shared_ptr<OVBubbleAppearanceOption> OVAppearance::defaultIncoming(bool withTail,
                                                                        const pf::UIColor& color) {
    auto style = std::make_shared<OVBubbleAppearanceOption>();
    style->textColor = pf::UIColor::black();
    style->backgroundColor = color;
    style->avatarPictureRounded = false;
    style->bubbleImage = requiredBubbleImage(withTail ? kIncomingBubble : kIncomingBubbleNoTail);
    auto layout = std::make_shared<OVBubbleCellLayoutOption>();
    if (withTail) {
        // The width of 36 comes back below as the left inset of the bubble without a tail. Change
        // both together, or the bubbles of one run no longer line up.
        layout->avatarPictureSize = {36, 40};
        layout->avatarVerticalOffset = 20;
        layout->bubbleImageBorderInset = {0, 0, 0, 0};
    } else {
        layout->avatarPictureSize = {0, 0};
        layout->avatarVerticalOffset = 0;
        // Leaves the room of the avatar that the bubble ending the run shows.
        layout->bubbleImageBorderInset = {0, 36, 0, 0};
    }
    // The side towards the avatar gets 12 and the other 8; defaultOutGoing mirrors this with 12 on
    // the right.
    layout->textContentBorderInset = {8, 12, 8, 8};
    layout->minRemainingSpace = 50;
    style->cellLayoutOption = layout;
    return style;
}

std::shared_ptr<OVBubbleAppearanceOption> OVAppearance::defaultOutGoing(bool withTail,
                                                                        const pf::UIColor& color) {
    auto style = std::make_shared<OVBubbleAppearanceOption>();
    style->textColor = pf::UIColor::white();
    style->backgroundColor = color;
    style->bubbleImage = requiredBubbleImage(withTail ? kOutgoingBubble : kOutgoingBubbleNoTail);
    auto layout = std::make_shared<OVBubbleCellLayoutOption>();
    // Outgoing bubbles show no avatar with or without a tail, so no inset has to make room for
    // one, and only the image and the vertical offset depend on withTail.
    layout->avatarPictureSize = {0, 0};
    layout->avatarVerticalOffset = withTail ? 12 : 0;
    layout->bubbleImageBorderInset = {0, 0, 0, 0};
    layout->textContentBorderInset = {8, 8, 8, 12};
    layout->minRemainingSpace = 50;
    style->cellLayoutOption = layout;
    return style;
}

std::shared_ptr<OVTypingAnimation> OVAppearance::defaultTypingAnimation(const pf::UIColor& color) {
    auto path = ov::merrowResourcePath(kTypingAnimation, "json");
    if (!path) {
        defaultThemePackagingFault(typingAnimationDescription());
    }
    // The size is set here because incompleteThemeError demands one with a height above zero,
    // which 20 meets.
    auto animation = OVTypingAnimation::initWithJsonPath(path->string(), pf::Size{44, 20});
    if (!animation) {
        defaultThemePackagingFault(typingAnimationDescription() + " cannot be read");
    }
    // Recolours the animation's two named colours from the theme, the second at an opacity of 0.7
    // so that the two stay distinct.
    animation->changeColor(kLoadingAnimationFirstColor, color);
    animation->changeColor(kLoadingAnimationSecondColor, color.withAlphaComponent(0.7));
    return animation;
}

// Takes each image as the bundle gives it. A missing one does not stop the program, in contrast to
// requiredBubbleImage, so code that reads these options has to allow for an absent image.
std::shared_ptr<OVInputChatAppearanceOption> OVAppearance::defaultInputChatAppearance() {
    auto option = std::make_shared<OVInputChatAppearanceOption>();
    option->inputTextContainer = ov::MerrowImage("default_inputTextContainer");
    option->negativeSendIcon = ov::MerrowImage("default_negativeSendIcon");
    option->positiveSendIcon = ov::MerrowImage("default_positiveSendIcon");
    option->searchIcon = ov::MerrowImage("default_searchIcon");
    option->sendIcon = ov::MerrowImage("default_sendIcon");
    return option;
}
