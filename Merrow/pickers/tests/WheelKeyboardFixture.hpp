// The input slot of the input tests with the helpers of the wheel keyboards' tests: the wheel
// screen a keyboard shows, its wheel, the ids of its columns' rows, the bar's text, the unit
// beside a column's selection, turning a wheel and tapping the bar. English (United States)
// locale, UTC.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "Merrow/pickers/OVCustomWheelInputViewController.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"

namespace ov::test {

class WheelKeyboardTest : public InputSlotTest {
protected:
    using Screen = OVCustomWheelInputViewController;
    using Ids = std::vector<std::string>;

    WheelKeyboardTest() {
        pf::Locale::setCurrent(pf::Locale("en_US"));
        pf::TimeZone::setCurrent(pf::TimeZone::utc());
    }

    // Exactly one answer: a `Kind` content (number, distance or duration) of `value` written
    // `text`, without context entries or send option.
    template <class Kind>
    void expectOneAnswerOf(double value, const std::string& text) {
        ASSERT_EQ(answers.size(), 1u);
        const auto* content = answers[0].content.as<Kind>();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->value, value);
        EXPECT_EQ(content->formattedValue, text);
        EXPECT_EQ(answers[0].contextCount, 0u);
        EXPECT_FALSE(answers[0].withSendingOption);
    }

    static std::shared_ptr<Screen> wheelScreen(const std::shared_ptr<pf::UIViewController>& controller) {
        auto screen = std::dynamic_pointer_cast<Screen>(controller);
        EXPECT_TRUE(screen) << "the keyboard shows the wheel screen";
        return screen;
    }
    static std::shared_ptr<pf::UIPickerView> wheel(const std::shared_ptr<pf::UIViewController>& controller) {
        return wheelScreen(controller)->overlayPickerView->picker.lock();
    }
    static std::optional<std::string> barText(const std::shared_ptr<pf::UIViewController>& controller) {
        return wheelScreen(controller)->button->label->text();
    }
    static bool tapBar(const std::shared_ptr<pf::UIViewController>& controller) {
        return pf::test::tapButton(wheelScreen(controller)->button->fakeButton);
    }
    // The ids of a column's rows, in wheel order.
    static Ids rowIds(const NKPickerColumn& column) {
        Ids ids;
        for (const auto& item : column.rows.value_or(NKPickerColumn::Items{})) {
            ids.push_back(item->id.value_or("<none>"));
        }
        return ids;
    }
    // The ids under the wheels, in column order.
    static Ids selectedIds(const std::shared_ptr<pf::UIViewController>& controller) {
        Ids ids;
        for (const auto& item : wheelScreen(controller)->overlayPickerView->selectedRows()) {
            ids.push_back(item->id.value_or("<none>"));
        }
        return ids;
    }
    // The unit shown beside `column`'s selection when the row `id` is under it.
    static std::optional<std::string> unitBeside(const NKPickerColumn& column, const std::string& id) {
        auto item = column.getObject(id);
        EXPECT_TRUE(item) << id;
        return column.labelClosure && item ? column.labelClosure(item) : std::nullopt;
    }
    // The user brings wheel `component` to rest on the row whose id is `id` (the nearest copy
    // of it for a wrap-around column).
    static void turnTo(const std::shared_ptr<pf::UIViewController>& controller, long component,
                       const std::string& id) {
        auto screen = wheelScreen(controller);
        const auto& column = *screen->pickerModel.at(static_cast<std::size_t>(component));
        auto index = column.indexOf(id);
        ASSERT_TRUE(index) << id;
        auto picker = wheel(controller);
        long row = static_cast<long>(*index);
        if (column.infinite) {
            const long count = static_cast<long>(column.rows->size());
            const long current = picker->selectedRowInComponent(component);
            row = current - current % count + row;
        }
        pf::test::simulateUserSelect(picker, row, component);
    }
};

}  // namespace ov::test
