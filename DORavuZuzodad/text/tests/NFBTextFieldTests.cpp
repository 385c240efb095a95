/*
 * Checks a text field that acts as its own platform delegate and passes each question on to a
 * forwarded one. A recording delegate supplies chosen answers and logs the calls, so the tests can
 * compare both the outcome and the exact order. Input goes through drivers that type, paste or
 * autofill as a user would, and a virtual clock lets the delayed return be checked to the
 * millisecond. The field must sit in the window and have the focus before text is entered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/values/Text.hpp"

namespace {

// A delegate that implements the questions given an answer in `answers` (the others answer
// none, as an unimplemented question does) and records every call with the field it named.
class RecordingDelegate : public pf::UITextFieldDelegate {
public:
    // Keyed by the bare question, such as "shouldChange", whereas the log entry also carries the
    // text, as in "shouldChange:a".
    std::map<std::string, bool> answers;
    std::vector<std::string> calls;
    // Kept only to compare identities, so a pointer may outlast its field here.
    std::vector<pf::UITextField*> fields;
    std::vector<pf::Range> ranges;

    std::optional<bool> textField(pf::UITextField& f, pf::Range range, const std::string& r) override {
        ranges.push_back(range);
        return answer("shouldChange:" + r, "shouldChange", f);
    }
    std::optional<bool> textFieldShouldBeginEditing(pf::UITextField& f) override {
        return answer("shouldBegin", "shouldBegin", f);
    }
    // A notification has no answer to give: the empty question name finds no entry in the tests'
    // answers, and the result is dropped.
    void textFieldDidBeginEditing(pf::UITextField& f) override { (void)answer("didBegin", "", f); }
    std::optional<bool> textFieldShouldEndEditing(pf::UITextField& f) override {
        return answer("shouldEnd", "shouldEnd", f);
    }
    void textFieldDidEndEditing(pf::UITextField& f) override { (void)answer("didEnd", "", f); }
    std::optional<bool> textFieldShouldClear(pf::UITextField& f) override {
        return answer("shouldClear", "shouldClear", f);
    }
    std::optional<bool> textFieldShouldReturn(pf::UITextField& f) override {
        return answer("shouldReturn", "shouldReturn", f);
    }

    // Matches whole entries, so a change is counted only together with its text.
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

private:
    // Logs before looking up the answer, so questions left unanswered are recorded too.
    std::optional<bool> answer(const std::string& call, const std::string& question, pf::UITextField& f) {
        calls.push_back(call);
        fields.push_back(&f);
        if (auto it = answers.find(question); it != answers.end()) {
            return it->second;
        }
        return std::nullopt;
    }
};

class NFBTextFieldTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<NFBTextField> field = NFBTextField::make(pf::Rect{0, 0, 200, 30});
    std::shared_ptr<RecordingDelegate> recorder = std::make_shared<RecordingDelegate>();

    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(field);
    }
};

TEST_F(NFBTextFieldTest, withoutAForwardedDelegateEveryQuestionAnswersYes) {
    // Asked directly first, with the field in both roles: as the delegate and as the field named
    // in the call.
    EXPECT_EQ(field->textFieldShouldBeginEditing(*field), true);
    EXPECT_EQ(field->textFieldShouldEndEditing(*field), true);
    EXPECT_EQ(field->textFieldShouldClear(*field), true);
    EXPECT_EQ(field->textFieldShouldReturn(*field), true);
    EXPECT_EQ(field->textField(*field, pf::Range{0, 0}, "x"), true);

    // The whole road through the platform: begin, type, clear, return, end.
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "hello");
    EXPECT_EQ(field->text(), "hello");
    pf::test::tapClearButton(*field);
    EXPECT_EQ(field->text(), "");
    pf::test::pressReturn(*field);
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(NFBTextFieldTest, everyCallIsForwardedWithTheFieldAndItsAnswerTaken) {
    field->setDelegate(recorder);
    // Only the begin question is answered. The refusal keeps the focus away, so no didBegin
    // follows the first shouldBegin in the log below.
    recorder->answers = {{"shouldBegin", false}};
    EXPECT_FALSE(field->becomeFirstResponder());
    recorder->answers = {{"shouldBegin", true}, {"shouldEnd", false}, {"shouldClear", false}};
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "ab");
    pf::test::tapClearButton(*field);
    EXPECT_EQ(field->text(), "ab") << "the refused clear leaves the text";
    EXPECT_FALSE(field->resignFirstResponder());
    recorder->answers["shouldEnd"] = true;
    pf::test::pressReturn(*field);
    EXPECT_TRUE(field->resignFirstResponder());

    // The first shouldBegin and the first shouldEnd are the refused ones, hence no didBegin or
    // didEnd right after them. Typing "ab" asks once per letter, and the refused clear is logged
    // although the text stays.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "shouldChange:a",
                                        "shouldChange:b", "shouldClear", "shouldEnd", "shouldReturn",
                                        "shouldEnd", "didEnd"}));
    for (auto* named : recorder->fields) {
        EXPECT_EQ(named, field.get());
    }
    // Both are insertions at the caret: "a" at 0 in the empty field, then "b" at 1, each replacing
    // nothing.
    EXPECT_EQ(recorder->ranges, (std::vector<pf::Range>{{0, 0}, {1, 0}}));
}

TEST_F(NFBTextFieldTest, questionsTheForwardedDelegateLeavesOutGetTheDefaults) {
    field->setDelegate(recorder);
    // One answer differs from the default, which shows that leaving out the others does not hide
    // it.
    recorder->answers = {{"shouldReturn", false}};
    EXPECT_EQ(field->textFieldShouldBeginEditing(*field), true);
    EXPECT_EQ(field->textFieldShouldEndEditing(*field), true);
    EXPECT_EQ(field->textFieldShouldClear(*field), true);
    EXPECT_EQ(field->textField(*field, pf::Range{0, 0}, "x"), true);
    EXPECT_EQ(field->textFieldShouldReturn(*field), false);
}

TEST_F(NFBTextFieldTest, theForwardedDelegateIsReadBackAndHeldWeaklyWhileTheFieldStaysItsOwnDelegate) {
    EXPECT_EQ(field->delegate(), nullptr);
    // The qualified call reads the platform's own delegate, which stays the field itself; the
    // plain call gives the forwarded one.
    EXPECT_EQ(field->pf::UITextField::delegate(), field);
    field->setDelegate(recorder);
    EXPECT_EQ(field->delegate(), recorder);
    EXPECT_EQ(field->pf::UITextField::delegate(), field);

    recorder->answers = {{"shouldBegin", false}, {"shouldChange", false}};
    EXPECT_FALSE(field->becomeFirstResponder());
    // Drops the last owner. The refusals set above go with the delegate, so beginning and typing
    // succeed again by default.
    recorder.reset();
    EXPECT_EQ(field->delegate(), nullptr);
    EXPECT_EQ(field->pf::UITextField::delegate(), field);
    ASSERT_TRUE(field->becomeFirstResponder());
    pf::test::type(*field, "ok");
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(NFBTextFieldTest, aFirstInsertionIntoTheEmptyFieldRaisesTheFlagUntilTheChangeIsHandled) {
    EXPECT_FALSE(field->autocompleteFeatureHasBeenDetected);
    EXPECT_EQ(field->textField(*field, pf::Range{0, 0}, "a"), true);
    EXPECT_TRUE(field->autocompleteFeatureHasBeenDetected);
    // The handler lowers the flag, so it is up only between the accepted change and its handling.
    field->textDidChanged();
    EXPECT_FALSE(field->autocompleteFeatureHasBeenDetected);

    // Not at the start, not an insertion, or into a non-empty field: no flag.
    EXPECT_EQ(field->textField(*field, pf::Range{0, 1}, "a"), true);
    EXPECT_EQ(field->textField(*field, pf::Range{1, 0}, "a"), true);
    field->setText("x");
    EXPECT_EQ(field->textField(*field, pf::Range{0, 0}, "a"), true);
    EXPECT_FALSE(field->autocompleteFeatureHasBeenDetected);

    // A change the forwarded delegate refuses sets nothing and is refused.
    field->setText(std::nullopt);
    // The field is empty again and the range is {0, 0}, so the refusal alone keeps the flag down.
    field->setDelegate(recorder);
    recorder->answers = {{"shouldChange", false}};
    EXPECT_EQ(field->textField(*field, pf::Range{0, 0}, "a"), false);
    EXPECT_FALSE(field->autocompleteFeatureHasBeenDetected);
}

enum class Input { type, paste, autofill };

// One edit and its outcome: the text before, how and what is entered, the three settings that
// decide about a return, and the text and return expected after.
struct EditCase {
    const char* name;
    const char* before;
    Input input;
    const char* entered;
    bool contentType;
    int osMajor;
    bool goToNext;
    const char* after;
    bool returnRequested;
};

// Trimming comes before counting: " ab " has four characters but leaves "ab", too short for a
// return, while " abc " leaves three and gets one. An accented e made of two code points counts as
// one character. Typed words arrive letter by letter, so no single insertion is long enough.
// Spaces and tabs are trimmed but line breaks are not, and a field that already holds text is
// neither trimmed nor followed by a return.
const EditCase kEditCases[] = {
    {"typed letter", "", Input::type, "a", true, 13, true, "a", false},
    {"typed space", "", Input::type, " ", true, 13, true, "", false},
    {"typed tab", "", Input::type, "\t", true, 13, true, "", false},
    {"typed word", "", Input::type, "word", true, 13, true, "word", false},
    {"typed word after a space", "", Input::type, " word", true, 13, true, "word", false},
    {"pasted word", "", Input::paste, "  word  ", true, 13, true, "word", true},
    {"pasted word, tabs", "", Input::paste, "\tword\t", true, 13, true, "word", true},
    {"pasted three letters", "", Input::paste, " abc ", true, 13, true, "abc", true},
    {"pasted two letters", "", Input::paste, " ab ", true, 13, true, "ab", false},
    {"pasted accented letters", "", Input::paste, "e\u0301e\u0301 ", true, 13, true, "e\u0301e\u0301", false},
    {"pasted word, no content type", "", Input::paste, "  word  ", false, 13, true, "word", false},
    {"pasted word, system 9", "", Input::paste, "  word  ", true, 9, true, "word", false},
    {"pasted word, system 10", "", Input::paste, "  word  ", true, 10, true, "word", true},
    {"pasted word, no chaining", "", Input::paste, "  word  ", true, 13, false, "word", false},
    {"pasted line breaks stay", "", Input::paste, "word\n ", true, 13, true, "word\n", true},
    {"pasted into a filled field", "x", Input::paste, " word ", true, 13, true, "x word ", false},
    {"autofill", "", Input::autofill, "ann@example.com ", true, 13, true, "ann@example.com", true},
    {"autofill over a text", "an", Input::autofill, " ann@example.com", true, 13, true, " ann@example.com",
     false},
};

TEST_F(NFBTextFieldTest, editsIntoTheFieldAreTrimmedAndMayRequestTheReturnATenthOfASecondLater) {
    for (const auto& c : kEditCases) {
        SCOPED_TRACE(c.name);
        // A shared setting that the code reads at the time of the edit, so it is set before each
        // case's input.
        pf::PlatformInfo::current().osMajor = c.osMajor;
        auto f = NFBTextField::make(pf::Rect{0, 0, 200, 30});
        window->addSubview(f);
        auto d = std::make_shared<RecordingDelegate>();
        f->setDelegate(d);
        f->setTextContentType(c.contentType ? std::optional<std::string>("emailAddress") : std::nullopt);
        f->goToNextFieldAfterAutocomplete = c.goToNext;
        f->setText(c.before);
        ASSERT_TRUE(f->becomeFirstResponder());
        switch (c.input) {
            case Input::type:
                pf::test::type(*f, c.entered);
                break;
            case Input::paste:
                pf::test::paste(*f, c.entered);
                break;
            case Input::autofill:
                pf::test::autofill(*f, c.entered);
                break;
        }
        EXPECT_EQ(f->text(), c.after);
        EXPECT_FALSE(f->autocompleteFeatureHasBeenDetected);
        // Stops one millisecond short of the 0.1 s delay; the next step of 0.001 reaches it
        // exactly.
        clock.advance(0.099);
        EXPECT_EQ(d->count("shouldReturn"), 0);
        clock.advance(0.001);
        EXPECT_EQ(d->count("shouldReturn"), c.returnRequested ? 1 : 0);
        // Runs whatever is still scheduled, so a second return from the same edit would show up as
        // a count of 2.
        clock.runAll();
        EXPECT_EQ(d->count("shouldReturn"), c.returnRequested ? 1 : 0);
        f->resignFirstResponder();
        f->removeFromSuperview();
    }
}

TEST_F(NFBTextFieldTest, theDelayedReturnAsksTheDelegateOfThatMomentAndHoldsTheField) {
    field->setTextContentType("username");
    field->setDelegate(recorder);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Trimmed to "ann", three characters, which is just enough to schedule the request.
    pf::test::paste(*field, "ann ");
    auto later = std::make_shared<RecordingDelegate>();
    field->setDelegate(later);
    std::weak_ptr<NFBTextField> weakField = field;
    auto* raw = field.get();
    // The window and the test both let go of the field, leaving the scheduled work as its only
    // owner.
    field->resignFirstResponder();
    field->removeFromSuperview();
    field.reset();
    ASSERT_FALSE(weakField.expired()) << "the scheduled request keeps the field";
    clock.advance(0.1);
    EXPECT_EQ(recorder->count("shouldReturn"), 0);
    ASSERT_EQ(later->count("shouldReturn"), 1);
    // The address saved earlier is only compared, since the field is gone by now.
    EXPECT_EQ(later->fields.back(), raw);
    EXPECT_TRUE(weakField.expired()) << "and lets it go once run";
}

TEST_F(NFBTextFieldTest, theTriggerWorksOnAnyTextFieldThroughItsOwnDelegate) {
    auto plain = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 200, 30});
    plain->setDelegate(recorder);
    EXPECT_FALSE(nfb::supportedContentType(*plain));
    // Of the four requests only "abc" qualifies: this one lacks a content type, "ab" is too short,
    // and the last is made on system 9.
    nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*plain, "abcdef");
    plain->setTextContentType("password");
    EXPECT_TRUE(nfb::supportedContentType(*plain));
    nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*plain, "ab");
    nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*plain, "abc");
    // Lowered while the "abc" request waits. That request is still delivered, because the system
    // is checked when a return is requested and not when it runs.
    pf::PlatformInfo::current().osMajor = 9;
    EXPECT_FALSE(nfb::supportedContentType(*plain));
    nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*plain, "abcdef");
    clock.runAll();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"shouldReturn"});
    EXPECT_EQ(recorder->fields.back(), plain.get());
}

// A subclass made through makeField runs its own setup, which extends the base's.
class UpperField : public NFBTextField {
public:
    UpperField(Key key, const pf::Rect& frame) : NFBTextField(key, frame) {}
    static std::shared_ptr<UpperField> make() { return makeField<UpperField>(pf::Rect::zero()); }
    // Counts the runs of the override. A virtual call from the base constructor would not reach it
    // in C++, so a count of 1 shows that makeField calls setup() on the finished object.
    int setups = 0;
    void setup() override {
        NFBTextField::setup();
        ++setups;
    }
    void textDidChanged() override {
        // The base trims first, then the result is uppercased: " abc " becomes "abc" and then
        // "ABC".
        NFBTextField::textDidChanged();
        setText(pf::text::uppercased(text()));
    }
};

TEST_F(NFBTextFieldTest, subclassesMadeThroughMakeFieldRunTheirOwnSetupAndHandler) {
    auto upper = UpperField::make();
    window->addSubview(upper);
    EXPECT_EQ(upper->setups, 1);
    // Holds because the override calls the base's setup() as well, which makes the field its own
    // delegate.
    EXPECT_EQ(upper->pf::UITextField::delegate(), upper);
    ASSERT_TRUE(upper->becomeFirstResponder());
    pf::test::paste(*upper, " abc ");
    EXPECT_EQ(upper->text(), "ABC");
}

}  // namespace
