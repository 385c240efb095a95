/*
 * Checks a phone field that regroups its digits on each change, and the row and cell built around
 * it. An edit is first offered to an outer delegate and measured against a maximum length; then
 * the text is formatted for the default region and the caret put back beside its digit. In a row,
 * the formatted text becomes the title and is reported to the host. The field tests set the region
 * themselves, while the cell takes it from the current locale, so the row tests set that before
 * the cell is made.
 */
#include <gtest/gtest.h>

#include <any>

#include "DORavuZuzodad/text/NFBPhoneCell.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace nfbtest {
namespace {

class PhoneFieldTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<NFBPhoneTextField> field = NFBPhoneTextField::make(pf::Rect{0, 0, 200, 30});

    PhoneFieldTest() {
        window->makeKeyAndVisible();
        window->addSubview(field);
        field->setDefaultRegion("FR");
        // A fatal assertion returns from its function, which a constructor does not allow, so this
        // one is not fatal.
        EXPECT_TRUE(field->becomeFirstResponder());
    }
    // The selection is dereferenced unchecked, so the field must have one; the constructor gives
    // it focus for that.
    std::int64_t caret() const { return field->selectedTextRange()->start.offset; }
    void placeCaret(std::int64_t at) { field->setSelectedTextRange(pf::UITextRange{{at}, {at}}); }
};

TEST_F(PhoneFieldTest, typedChangesAreFormattedWithTheCaretBeforeTheSameDigit) {
    struct Case {
        const char* what;
        std::string start;
        std::int64_t caret;  // -1: at the end
        std::string typed;
        int backspaces;
        std::string expected;
        std::int64_t expectedCaret;
    };
    // The caret is placed by the digit that follows it, not by offset. Typing 5 at offset 3 of 06
    // 12 34 gives 0651234, shown as 06 51 23 4, and the caret stands before the 1, at 4. A 7 typed
    // at offset 1 of 06 12 34 56 must find the first 6, at 3, not the one at the end. Backspace at
    // offset 2 removes the 6, leaving 01 23 4 with the caret before the 1.
    const Case cases[] = {
        {"typing into the empty field", "", -1, "0612", 0, "06 12", 5},
        {"a digit inserted after a space", "06 12 34", 3, "5", 0, "06 51 23 4", 4},
        {"a digit whose neighbour repeats further on", "06 12 34 56", 1, "7", 0, "07 61 23 45 6", 3},
        {"a backspace over a space only moves back", "06 12 34", 3, "", 1, "06 12 34", 2},
        {"a backspace after a digit removes it", "06 12 34", 5, "", 1, "06 13 4", 4},
        {"a backspace before a space", "06 12 34", 2, "", 1, "01 23 4", 1},
        {"at the end the caret stays at the end", "06 12 34", 8, "", 1, "06 12 3", 7},
    };
    for (const auto& c : cases) {
        field->setText(c.start);
        if (c.caret >= 0) {
            placeCaret(c.caret);
        }
        // Each case either types or deletes; an empty string and a count of 0 make the other call
        // do nothing.
        pf::test::type(*field, c.typed);
        pf::test::backspace(*field, c.backspaces);
        EXPECT_EQ(field->text(), c.expected) << c.what;
        EXPECT_EQ(caret(), c.expectedCaret) << c.what;
    }
}

TEST_F(PhoneFieldTest, lettersPastedIntoANumberAreDropped) {
    field->setText("06 12");
    pf::test::paste(*field, "ab34");
    EXPECT_EQ(field->text(), "06 12 34");
}

// Each change is formatted whole: a change that would make the text longer than any phone
// number is refused, so no keystroke formats a huge text.
TEST_F(PhoneFieldTest, aChangeLongerThanAnyPhoneNumberIsRefused) {
    const std::string huge(40'000, '1');
    pf::test::paste(*field, huge);
    EXPECT_EQ(field->text(), "") << "pasted into the empty field";
    field->setText("06 12");
    pf::test::paste(*field, huge);
    EXPECT_EQ(field->text(), "06 12");
    // Starts one character below the limit: the 1 reaches it exactly and is kept, so the limit is
    // inclusive, and the 2 is refused.
    field->setText(std::string(pf::PhoneNumbers::kMaxTextLength - 1, '1'));
    pf::test::type(*field, "12");
    EXPECT_EQ(field->text().size(), pf::PhoneNumbers::kMaxTextLength)
        << "the first digit fits, the second not";
}

TEST_F(PhoneFieldTest, regionNationalNumberAndValidity) {
    pf::test::type(*field, "+33612345678");
    EXPECT_EQ(field->text(), "+33 6 12 34 56 78");
    EXPECT_EQ(field->currentRegion(), "FR");
    // The national number has neither the country code 33 nor a leading zero.
    EXPECT_EQ(field->nationalNumber(), "612345678");
    EXPECT_TRUE(field->isValidNumber());
    field->setText("");
    pf::test::type(*field, "0612");
    // Four digits can be formatted but are too few for a French number.
    EXPECT_FALSE(field->isValidNumber());
}

TEST_F(PhoneFieldTest, settingsReachTheFormatterAndTheKeyboard) {
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::phonePad);
    EXPECT_EQ(field->autocorrectionType(), pf::UITextAutocorrectionType::no);
    // Without a prefix no plus sign is needed, so the keyboard becomes the plain number pad.
    field->setWithPrefix(false);
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::numberPad);
    EXPECT_FALSE(field->asYouTypeFormatter().withPrefix());
    field->setWithPrefix(true);
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::phonePad);

    field->setMaxDigits(4);
    pf::test::type(*field, "0612345");
    // The limit counts national digits, so the leading 0 is not among them: 0612345 keeps 6, 1, 2
    // and 3, and the 4 and 5 are dropped.
    EXPECT_EQ(field->nationalNumber(), "6123");
    EXPECT_EQ(field->text().find('4'), std::string::npos) << field->text();

    // No value lifts the limit again, and a new region must reach the existing formatter.
    field->setMaxDigits(std::nullopt);
    field->setDefaultRegion("US");
    EXPECT_EQ(field->asYouTypeFormatter().defaultRegion(), "US");
}

TEST_F(PhoneFieldTest, withoutAsYouTypeFormattingThePlatformInsertsAndTheTextIsStillFormatted) {
    field->isAsYouTypeFormatterEnabled = false;
    field->setText("06 12");
    placeCaret(3);
    pf::test::type(*field, "5");
    EXPECT_EQ(field->text(), "06 51 2");
    // The text is still regrouped, but the caret goes to the end, offset 7 of 06 51 2; with
    // formatting as you type it would stand before the 1, at 4.
    EXPECT_EQ(caret(), 7) << "the caret is not kept";
}

TEST_F(PhoneFieldTest, anOuterDelegateMayRefuseAChange) {
    struct Refuse : pf::UITextFieldDelegate {
        std::optional<bool> textField(pf::UITextField&, pf::Range, const std::string&) override {
            return false;
        }
    };
    // The local pointer keeps the delegate alive while typing, however the field holds it.
    auto refuse = std::make_shared<Refuse>();
    field->setDelegate(refuse);
    field->setText("06 12");
    pf::test::type(*field, "3");
    EXPECT_EQ(field->text(), "06 12");
}

class PhoneRowTest : public TextRowsTest {};

TEST_F(PhoneRowTest, theCellTakesTheLocalesRegionOrFrance) {
    struct Case {
        const char* locale;
        const char* region;
    };
    for (const auto& c : {Case{"en_US", "US"}, Case{"fr", "FR"}, Case{"de_DE", "DE"}}) {
        // Set before the nib is instantiated, because the cell picks its region while being
        // created. The locale fr names no region and so gets France.
        pf::Locale::setCurrent(pf::Locale(c.locale));
        auto made =
            std::dynamic_pointer_cast<NFBPhoneCell>(DORavuZuzodadNib("NFBPhoneCell").instantiate().front());
        ASSERT_TRUE(made);
        auto& phone = dynamic_cast<NFBPhoneTextField&>(*made->textField);
        EXPECT_EQ(phone.defaultRegion(), c.region) << c.locale;
        EXPECT_TRUE(phone.isAsYouTypeFormatterEnabled);
    }
}

TEST_F(PhoneRowTest, aTitleIsShownUnformattedAndEveryChangeStoresTheFormattedNumber) {
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    std::vector<std::string> reported;
    auto row = std::make_shared<NFBPhoneRow>("0612", "Phone", std::nullopt, [&](const std::any& v) {
        reported.push_back(std::any_cast<std::string>(v));
    });
    EXPECT_EQ(row->nkfIdentifier(), "NFBPhoneCell");
    EXPECT_EQ(row->mode->keyboardType, pf::UIKeyboardType::phonePad);
    show(screen, {section({row, std::make_shared<NFBTextFieldRow>()})});
    auto c = cell<NFBPhoneCell>(0);
    // Setting up the cell leaves the title as it is; the first key regroups the old digits
    // together with the new one.
    EXPECT_EQ(c->textField->text(), "0612");
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    pf::test::type(*c->textField, "3");
    EXPECT_EQ(c->textField->text(), "06 12 3");
    EXPECT_EQ(row->title, "06 12 3");
    EXPECT_EQ(reported, std::vector<std::string>{"06 12 3"});
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(PhoneRowTest, anAutofillIntoTheEmptyFieldMovesToTheNextRow) {
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    auto row = std::make_shared<NFBPhoneRow>(std::nullopt, "Phone", std::nullopt, nullptr);
    show(screen, {section({row, std::make_shared<NFBTextFieldRow>()})});
    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    // The whole number arrives in one change into an empty field, which is what sets an autofill
    // apart from typing here.
    pf::test::autofill(*cell<NFBPhoneCell>(0)->textField, "0612345678");
    EXPECT_EQ(row->title, "06 12 34 56 78");
    // The move to the next row is checked after a short wait on the virtual clock, since it need
    // not happen within the change itself.
    clock.advance(0.1);
    EXPECT_TRUE(cell(1)->lastKnownEditingStatus);
}

}  // namespace
}  // namespace nfbtest
