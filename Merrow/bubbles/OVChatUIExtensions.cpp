/*
 * Gives section dates their titles and works out the height a keyboard takes from a screen. The
 * two functions are independent: formatted tries the nearest day first and falls back to a full
 * date, while keyboardHeight returns 0 when the notification carries no usable frame.
 */
#include "Merrow/bubbles/OVChatUIExtensions.hpp"

#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/values/Calendar.hpp"
#include "platform/values/DateFormatter.hpp"

namespace ov {

std::string formatted(pf::Date date) {
    using Style = pf::DateFormatter::Style;
    const pf::DateFormatter timeFormatter(Style::None, Style::Short);
    const std::string time = timeFormatter.string(date);

    const pf::Calendar calendar;
    // One reading of the clock serves all the tests, so a call that spans midnight does not judge
    // them against different days.
    const pf::Date now = pf::Date::now();
    if (calendar.isDateInToday(date, now)) {
        return time;
    }
    if (calendar.isDateInYesterday(date, now)) {
        return pf::DateFormatter().relativeString(date, now) + " " + time;
    }
    // Today and yesterday can also fall in the current week, so this test has to follow theirs.
    if (calendar.isDateInSameWeek(date, now)) {
        pf::DateFormatter weekday;
        weekday.setLocalizedDateFormatFromTemplate("EEEE");
        return weekday.string(date) + time;
    }
    pf::DateFormatter day;
    day.setLocalizedDateFormatFromTemplate("EMMMMd");
    return day.string(date) + " " + time;
}

pf::CGFloat keyboardHeight(const pf::Notification& notification) {
    if (notification.userInfo.empty()) {
        return 0;
    }
    const std::any* value = notification.info(pf::kUIKeyboardFrameEndUserInfoKey);
    const auto* frame = value ? std::any_cast<pf::Rect>(value) : nullptr;
    if (!frame) {
        return 0;
    }
    const pf::CGFloat height = frame->size.height;
    if (pf::PlatformInfo::current().osMajor < 11) {
        return height;
    }
    // A frame 336 high over a bottom inset of 34 gives 302.
    if (auto window = pf::UIApplication::shared().keyWindow()) {
        return height - window->windowSafeAreaInsets().bottom;
    }
    return height;
}

}  // namespace ov
