// The platform's UI enumerations, with the platform's raw values, so that stored values and
// values computed from raw numbers (a keyboard curve used as animation options) keep their
// meaning. UI-free: the form builder's traits and the input descriptors use them without
// linking any view. Header-only.
#pragma once

#include <cstdint>

#include "platform/geom/OptionSet.hpp"

namespace pf {

// --- views -------------------------------------------------------------------------------

enum class UIViewContentMode : int {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    // From here on the content keeps its own size and the mode only says where it sits in the
    // view.
    center = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
    topLeft = 9,
    topRight = 10,
    bottomLeft = 11,
    bottomRight = 12,
};

enum class NSTextAlignment : int { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

// Each flag lets one margin or dimension stretch when the superview resizes; what is not flagged
// stays fixed. Flags combine, so flexibleWidth | flexibleHeight is 2 | 16 = 18.
enum class UIViewAutoresizing : std::uint64_t {
    none = 0,
    flexibleLeftMargin = 1 << 0,
    flexibleWidth = 1 << 1,
    flexibleRightMargin = 1 << 2,
    flexibleTopMargin = 1 << 3,
    flexibleHeight = 1 << 4,
    flexibleBottomMargin = 1 << 5,
};
// A scoped enumeration has no bit operators of its own; this opts it in to those of OptionSet.hpp.
// It has to stand before the first use of such an operator on the type.
template <>
struct IsOptionSet<UIViewAutoresizing> : std::true_type {};

// Raw bits of the view animation options. The curve occupies bits 16–19 (the curve number
// shifted left by 16), the transition bits 20–23.
enum class UIViewAnimationOptions : std::uint64_t {
    none = 0,
    layoutSubviews = 1 << 0,
    allowUserInteraction = 1 << 1,
    beginFromCurrentState = 1 << 2,
    repeat = 1 << 3,
    autoreverse = 1 << 4,
    overrideInheritedDuration = 1 << 5,
    overrideInheritedCurve = 1 << 6,
    allowAnimatedContent = 1 << 7,
    showHideTransitionViews = 1 << 8,
    overrideInheritedOptions = 1 << 9,
    // The curves are numbers in a bit field, not separate flags. curveEaseInOut is 0, so
    // contains() finds it in every value, and curveLinear (3) holds the bits of both curveEaseIn
    // (1) and curveEaseOut (2). To read the curve, mask bits 16–19 and compare the whole field.
    curveEaseInOut = 0 << 16,
    curveEaseIn = 1 << 16,
    curveEaseOut = 2 << 16,
    curveLinear = 3 << 16,
    // These are numbers in a field as well, so two transitions must not be combined: flipFromLeft
    // | flipFromRight is 1 | 2 = 3, which is transitionCurlUp.
    transitionNone = 0 << 20,
    transitionFlipFromLeft = 1 << 20,
    transitionFlipFromRight = 2 << 20,
    transitionCurlUp = 3 << 20,
    transitionCurlDown = 4 << 20,
    transitionCrossDissolve = 5 << 20,
    transitionFlipFromTop = 6 << 20,
    transitionFlipFromBottom = 7 << 20,
};
template <>
struct IsOptionSet<UIViewAnimationOptions> : std::true_type {};

// Shifted left by 16, a curve's number becomes the matching animation option: linear, 3, gives
// 0x30000, which is curveLinear. The order here and that of the curve options must therefore stay
// the same.
enum class UIViewAnimationCurve : int { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

// Axis of an interpolating motion effect.
enum class UIInterpolatingMotionEffectType : int { tiltAlongHorizontalAxis = 0, tiltAlongVerticalAxis = 1 };

// --- layout ------------------------------------------------------------------------------

enum class NSLayoutAttribute : int {
    // Stands for the missing second side of a constraint that sets a constant, such as a fixed
    // width.
    notAnAttribute = 0,
    left = 1,
    right = 2,
    top = 3,
    bottom = 4,
    // Leading and trailing follow the reading direction, so they swap sides in a right-to-left
    // layout, while left and right stay put.
    leading = 5,
    trailing = 6,
    width = 7,
    height = 8,
    centerX = 9,
    centerY = 10,
    lastBaseline = 11,
    firstBaseline = 12,
    // From here on the attributes refer to the view's layout margins instead of its edges.
    leftMargin = 13,
    rightMargin = 14,
    topMargin = 15,
    bottomMargin = 16,
    leadingMargin = 17,
    trailingMargin = 18,
    centerXWithinMargins = 19,
    centerYWithinMargins = 20,
};

// The sign tells how the first side compares with the second: -1 for at most, 1 for at least.
enum class NSLayoutRelation : int { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// Layout priorities are floats from 1 to 1000.
using UILayoutPriority = float;
namespace LayoutPriority {
// A constraint at 1000 must hold; a lower one is optional and gives way to those of higher
// priority.
inline constexpr UILayoutPriority required = 1000;
inline constexpr UILayoutPriority defaultHigh = 750;
inline constexpr UILayoutPriority defaultLow = 250;
inline constexpr UILayoutPriority fittingSizeLevel = 50;
}  // namespace LayoutPriority

enum class UILayoutConstraintAxis : int { horizontal = 0, vertical = 1 };

// Leading and top share 1, and trailing and bottom share 4, because the stack's axis decides which
// name fits. A switch can list only one name of each pair, since duplicate case values do not
// compile.
enum class UIStackViewAlignment : int {
    fill = 0,
    leading = 1,
    top = 1,
    firstBaseline = 2,
    center = 3,
    trailing = 4,
    bottom = 4,
    lastBaseline = 5,
};

// The first three modes resize the views to fill the stack along its axis; the last two spread
// them out by their gaps or their centres.
enum class UIStackViewDistribution : int {
    fill = 0,
    fillEqually = 1,
    fillProportionally = 2,
    equalSpacing = 3,
    equalCentering = 4,
};

// --- scrolling ---------------------------------------------------------------------------

enum class UIScrollViewKeyboardDismissMode : int { none = 0, onDrag = 1, interactive = 2 };
// The underscore is there because `default` is a C++ keyword.
enum class UIScrollViewIndicatorStyle : int { default_ = 0, black = 1, white = 2 };

// --- controls ----------------------------------------------------------------------------

enum class UIControlEvents : std::uint64_t {
    none = 0,
    touchDown = 1 << 0,
    touchDownRepeat = 1 << 1,
    touchDragInside = 1 << 2,
    touchDragOutside = 1 << 3,
    touchDragEnter = 1 << 4,
    touchDragExit = 1 << 5,
    touchUpInside = 1 << 6,
    touchUpOutside = 1 << 7,
    touchCancel = 1 << 8,
    valueChanged = 1 << 12,
    primaryActionTriggered = 1 << 13,
    editingDidBegin = 1 << 16,
    editingChanged = 1 << 17,
    editingDidEnd = 1 << 18,
    editingDidEndOnExit = 1 << 19,
    // The masks cover whole ranges, including bits without a name here: this one takes bits 0–11,
    // though the named touches end at bit 8. valueChanged (bit 12) and primaryActionTriggered (bit
    // 13) lie outside both the touch and the editing mask.
    allTouchEvents = 0x00000FFF,
    allEditingEvents = 0x000F0000,
    applicationReserved = 0x0F000000,
    systemReserved = 0xF0000000,
    // Fills only the low 32 bits of the 64-bit type, so it differs from ~none, which sets the
    // upper half as well.
    allEvents = 0xFFFFFFFF,
};
template <>
struct IsOptionSet<UIControlEvents> : std::true_type {};

// A control can be in several states at once, such as selected | highlighted = 5. Normal is the
// absence of flags, so compare with == to detect it: contains(state, normal) is true for every
// state.
enum class UIControlState : std::uint64_t {
    normal = 0,
    highlighted = 1 << 0,
    disabled = 1 << 1,
    selected = 1 << 2,
    focused = 1 << 3,
    application = 0x00FF0000,
    reserved = 0xFF000000,
};
template <>
struct IsOptionSet<UIControlState> : std::true_type {};

// --- text input --------------------------------------------------------------------------

enum class UIKeyboardType : int {
    default_ = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    URL = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
    twitter = 9,
    webSearch = 10,
    asciiCapableNumberPad = 11,
};

enum class UIReturnKeyType : int {
    default_ = 0,
    go = 1,
    google = 2,
    join = 3,
    next = 4,
    route = 5,
    search = 6,
    send = 7,
    yahoo = 8,
    done = 9,
    emergencyCall = 10,
    continue_ = 11,
};

enum class UITextAutocapitalizationType : int { none = 0, words = 1, sentences = 2, allCharacters = 3 };
enum class UITextAutocorrectionType : int { default_ = 0, no = 1, yes = 2 };
enum class UITextSpellCheckingType : int { default_ = 0, no = 1, yes = 2 };
// Alert is a second name for dark, so the two cannot be told apart once stored.
enum class UIKeyboardAppearance : int { default_ = 0, dark = 1, light = 2, alert = 1 };
// When a text field shows its clear button (and its left and right views).
enum class UITextFieldViewMode : int { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };
enum class UITextBorderStyle : int { none = 0, line = 1, bezel = 2, roundedRect = 3 };

// --- table cells -------------------------------------------------------------------------

enum class UITableViewCellAccessoryType : int {
    none = 0,
    disclosureIndicator = 1,
    detailDisclosureButton = 2,
    checkmark = 3,
    detailButton = 4,
};

// Here default_ is 3, not 0 as in the text input enumerations, so a zero-initialised value means
// no selection style.
enum class UITableViewCellSelectionStyle : int { none = 0, blue = 1, gray = 2, default_ = 3 };

// --- gestures ----------------------------------------------------------------------------

enum class UIGestureRecognizerState : int {
    possible = 0,
    began = 1,
    changed = 2,
    ended = 3,
    cancelled = 4,
    failed = 5,
    // The same value as ended: a one-shot gesture such as a tap is recognized where a continuous
    // one ends, and code that checks for either name handles both.
    recognized = 3,
};

}  // namespace pf
