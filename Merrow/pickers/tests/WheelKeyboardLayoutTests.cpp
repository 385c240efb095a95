// The wheel and date keyboards in the input slot under the pango text metrics, as a host draws
// them: the wheel above the send bar, both across the slot, and no value, unit word or bar
// title cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/tests/TextFitChecks.hpp"
#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"
#include "Merrow/pickers/OVDateInputKeyboard.hpp"
#include "Merrow/pickers/OVDateInputViewController.hpp"
#include "Merrow/pickers/OVDistanceInputKeyboard.hpp"
#include "Merrow/pickers/OVDurationInputKeyboard.hpp"
#include "Merrow/pickers/tests/WheelKeyboardFixture.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using ov::test::cutTexts;
using ov::test::liesInside;

// Each test builds a keyboard, lets it settle in the slot, then passes its wheel or picker and its
// bar to expectLaidOut, which measures both against the slot.
class WheelKeyboardLayoutTest : public ov::test::WheelKeyboardTest {
protected:
    WheelKeyboardLayoutTest() {
        // The base constructors have run by now, so these metrics are in force before a test body
        // builds its keyboard.
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        window->layoutIfNeeded();
    }

    // The keyboard's screen fills the slot: the wheel (or date picker) on top, the bar under
    // it across the slot, nothing cut.
    void expectLaidOut(const pf::UIView& wheel, const OVButtonInputView& bar) {
        // Pending layout is flushed first, since the frames read below would otherwise be stale.
        window->layoutIfNeeded();
        // The wheel and the bar may have different parents, so both bounds are converted to the
        // slot's coordinates before they are compared.
        const pf::Rect wheelFrame = wheel.convert(wheel.bounds(), slot.get());
        const pf::Rect barFrame = bar.convert(bar.bounds(), slot.get());
        EXPECT_NEAR(wheelFrame.width(), slot->bounds().width(), 0.01);
        EXPECT_NEAR(barFrame.width(), slot->bounds().width(), 0.01);
        // The 0.01 absorbs rounding: a wheel ending at 200 above a bar starting at 200 passes, one
        // ending at 200.02 fails. A gap between them passes too.
        EXPECT_LE(wheelFrame.maxY(), barFrame.minY() + 0.01);
        EXPECT_TRUE(liesInside(bar, *slot)) << pf::ViewTreeDump::dump(*slot);
        EXPECT_TRUE(liesInside(*bar.sendButton, *bar.inputContainer)) << pf::ViewTreeDump::dump(bar);
        // The whole slot is searched, so a cut text in the wheel or in the bar fails the same
        // check.
        const auto faults = cutTexts(*slot);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n"
                                    << pf::ViewTreeDump::dump(*slot);
    }
    void expectWheelLaidOut(const std::shared_ptr<pf::UIViewController>& controller) {
        auto screen = wheelScreen(controller);
        // A fatal assertion leaves only this helper: it prevents the null dereference below, but
        // the calling test runs on.
        ASSERT_NE(screen, nullptr);
        expectLaidOut(*screen->overlayPickerView, *screen->button);
    }
};

}  // namespace

TEST_F(WheelKeyboardLayoutTest, durationWheelsShowTheirUnitWordsWhole) {
    // 3 * 3600 + 300 is 11100, which read as seconds is 3 hours 5 minutes, so neither part is
    // zero.
    auto keyboard = std::make_shared<OVDurationInputKeyboard>(3 * 3600 + 300, 32, true);
    placeAndSettle(keyboard);
    expectWheelLaidOut(keyboard->mainController);
}

TEST_F(WheelKeyboardLayoutTest, distanceAndNumberWheelsShowTheirValuesAndUnitsWhole) {
    auto distance = std::make_shared<OVDistanceInputKeyboard>(ov::DistanceMode::kmMeter(100, 10), 12500);
    placeAndSettle(distance);
    expectWheelLaidOut(distance->mainController);

    auto number = std::make_shared<OVCustomNumberInputKeyboard>(20, 0, 100, 2, "jambon", "jambonnaux");
    placeAndSettle(number);
    expectWheelLaidOut(number->mainController);
}

TEST_F(WheelKeyboardLayoutTest, theDateKeyboardShowsItsPickerAboveTheWholeDate) {
    // A fixed instant, not the current time, keeps the measured text the same on every run.
    auto keyboard = std::make_shared<OVDateInputKeyboard>(
        OVDateInputMode::dateAndTime, pf::Date(1'780'000'000), std::nullopt, std::nullopt);
    placeAndSettle(keyboard);
    // This keyboard has its own screen class, which wheelScreen would reject, so the test calls
    // expectLaidOut directly.
    auto screen = std::dynamic_pointer_cast<OVDateInputViewController>(keyboard->mainController);
    ASSERT_NE(screen, nullptr);
    // The screen's reference is weak; the locked pointer keeps the picker alive through the
    // checks.
    auto picker = screen->datePicker.lock();
    ASSERT_NE(picker, nullptr);
    expectLaidOut(*picker, *screen->button);
}
