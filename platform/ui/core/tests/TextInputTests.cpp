#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/TextUnits.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace pf;

namespace {

using TextLog = std::vector<std::string>;

class EditDelegate : public UITextFieldDelegate {
public:
    explicit EditDelegate(TextLog& log) : m_log(log) {}
    std::optional<bool> allow;
    std::optional<bool> returns;
    std::vector<std::pair<Range, std::string>> asked;
    std::optional<bool> textField(UITextField& field, Range range, const std::string& replacement) override {
        asked.emplace_back(range, replacement);
        m_log.push_back("should-change text=" + field.text());
        return allow;
    }
    std::optional<bool> textFieldShouldReturn(UITextField&) override {
        m_log.push_back("should-return");
        return returns;
    }

private:
    TextLog& m_log;
};

class Listener : public NSObject {
public:
    explicit Listener(TextLog& log) : m_log(log) {}
    void changed(UITextField& field) { m_log.push_back("editingChanged text=" + field.text()); }
    void exit() { m_log.push_back("editingDidEndOnExit"); }

private:
    TextLog& m_log;
};

class TextFieldTest : public test::VirtualClockTest {
protected:
    TextFieldTest() {
        field->setDelegate(delegate);
        field->addTarget(listener, PF_SELECTOR(Listener, changed), UIControlEvents::editingChanged);
        token = NotificationCenter::defaultCenter()->addObserver(
            {}, kUITextFieldTextDidChangeNotification, field,
            [this](const Notification& n) { log.push_back(n.name + " text=" + field->text()); });
    }
    TextLog log;
    std::shared_ptr<UITextField> field = UIView::make<UITextField>(Rect{0, 0, 200, 30});
    std::shared_ptr<EditDelegate> delegate = std::make_shared<EditDelegate>(log);
    std::shared_ptr<Listener> listener = std::make_shared<Listener>(log);
    ObservationToken token;
};

}  // namespace

TEST_F(TextFieldTest, typingAsksThenEditsThenSendsTheEventThenPosts) {
    test::type(*field, "ab");
    EXPECT_EQ(log, (TextLog{"should-change text=", "editingChanged text=a",
                            "UITextFieldTextDidChangeNotification text=a", "should-change text=a",
                            "editingChanged text=ab", "UITextFieldTextDidChangeNotification text=ab"}));
    EXPECT_EQ(delegate->asked[1].first, (Range{1, 0}));
}

TEST_F(TextFieldTest, rangesCountUtf16UnitsAndBackspaceRemovesAWholeCharacter) {
    test::type(*field, "a😀é");
    EXPECT_EQ(field->utf16Text().size(), 4u);
    EXPECT_EQ(delegate->asked.back().first, (Range{3, 0}));  // after the surrogate pair
    test::backspace(*field);
    EXPECT_EQ(delegate->asked.back().first, (Range{3, 1}));
    test::backspace(*field);
    EXPECT_EQ(delegate->asked.back().first, (Range{1, 2}));  // both halves of the emoji
    EXPECT_EQ(delegate->asked.back().second, "");
    EXPECT_EQ(field->text(), "a");
}

TEST_F(TextFieldTest, refusedEditChangesNothingAndSendsNothing) {
    field->setText("12");
    delegate->allow = false;
    test::type(*field, "3");
    test::paste(*field, "456");
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(log, (TextLog{"should-change text=12", "should-change text=12"}));
}

TEST_F(TextFieldTest, pasteReplaceAndAutofillAreSingleEdits) {
    test::paste(*field, "hello");
    EXPECT_EQ(delegate->asked.size(), 1u);
    test::replace(*field, Range{1, 3}, "EL");
    EXPECT_EQ(field->text(), "hELo");
    EXPECT_EQ(field->selectedTextRange()->start.offset, 3);
    test::autofill(*field, "me@example.com");
    EXPECT_EQ(delegate->asked.back().first, (Range{0, 4}));
    EXPECT_EQ(field->text(), "me@example.com");
    EXPECT_THROW(test::replace(*field, Range{10, 20}, "x"), ProgrammingError);
}

TEST_F(TextFieldTest, setterSendsNothingAndNilReadsEmpty) {
    field->setText("abc");
    field->setText(std::nullopt);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(field->hasText());
}

TEST_F(TextFieldTest, typingAtTheSelectionReplacesIt) {
    field->setText("hello world");
    field->setSelectedTextRange(field->textRange(UITextPosition{6}, UITextPosition{11}));
    test::type(*field, "X");
    EXPECT_EQ(field->text(), "hello X");
    EXPECT_EQ(delegate->asked[0].first, (Range{6, 5}));
}

TEST_F(TextFieldTest, positionsStayInsideTheText) {
    field->setText("a😀");
    const auto begin = field->beginningOfDocument();
    EXPECT_EQ(field->offset(begin, field->endOfDocument()), 3);
    EXPECT_EQ(field->position(begin, 3)->offset, 3);
    EXPECT_FALSE(field->position(begin, 4));
    EXPECT_FALSE(field->position(begin, -1));
    EXPECT_FALSE(field->textRange(begin, UITextPosition{9}));
    field->setSelectedTextRange(UITextRange{{2}, {40}});
    EXPECT_EQ(field->selectedTextRange()->end.offset, 3);
}

TEST_F(TextFieldTest, returnKeyAsksAndSendsTheExitEventUnlessRefused) {
    field->addTarget(listener, PF_SELECTOR(Listener, exit), UIControlEvents::editingDidEndOnExit);
    test::pressReturn(*field);
    delegate->returns = false;
    test::pressReturn(*field);
    EXPECT_EQ(log, (TextLog{"should-return", "editingDidEndOnExit", "should-return"}));
}

TEST_F(TextFieldTest, clearButtonEmptiesTheFieldAsAUserChange) {
    field->setText("abc");
    test::tapClearButton(*field);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(log, (TextLog{"editingChanged text=", "UITextFieldTextDidChangeNotification text="}));
}

TEST_F(TextFieldTest, placeholderAndAttributedPlaceholderFollowEachOther) {
    field->setPlaceholder("Name");
    ASSERT_TRUE(field->attributedPlaceholder());
    EXPECT_EQ(field->attributedPlaceholder()->string(), "Name");
    field->setAttributedPlaceholder(AttributedString("Other"));
    EXPECT_EQ(field->placeholder(), "Other");
}

namespace {

class ViewDelegate : public UITextViewDelegate {
public:
    int changes = 0;
    std::optional<bool> allow;
    std::optional<bool> textView(UITextView&, Range, const std::string&) override { return allow; }
    void textViewDidChange(UITextView&) override { ++changes; }
};

class TextViewTest : public test::VirtualClockTest {
protected:
    TextViewTest() { view->setDelegate(delegate); }
    std::shared_ptr<UITextView> view = UIView::make<UITextView>(Rect{0, 0, 110, 100});
    std::shared_ptr<ViewDelegate> delegate = std::make_shared<ViewDelegate>();
};

}  // namespace

TEST_F(TextViewTest, didChangeHearsUserEditsOnly) {
    view->setText("abc");
    view->setAttributedText(AttributedString("xyz"));
    EXPECT_EQ(delegate->changes, 0);
    test::type(*view, "12");
    test::pressReturn(*view);
    EXPECT_EQ(delegate->changes, 3);
    EXPECT_EQ(view->text(), "xyz12\n");
    delegate->allow = false;
    test::backspace(*view);
    EXPECT_EQ(delegate->changes, 3);
}

TEST_F(TextViewTest, nilTextReadsEmpty) {
    view->setText("abc");
    view->setText(std::nullopt);
    EXPECT_EQ(view->text(), "");
    view->setAttributedText(std::nullopt);
    EXPECT_EQ(view->attributedText().length(), 0);
}

TEST_F(TextViewTest, sizeThatFitsWrapsTheTextWithTheInsets) {
    const UIFont font = UIFont::system(10);  // fake metrics: 5 points a character, 12 a line
    view->setFont(font);
    view->setText("aaaa bbbb cccc dddd eeee");
    // container: 110 − 2 × 5 padding = 100 points: "aaaa bbbb cccc dddd" (95) fits on one line
    const Size fit = view->sizeThatFits({110, greatestFiniteMagnitude});
    EXPECT_EQ(fit.width, 110);
    EXPECT_EQ(fit.height, 8 + 2 * font.lineHeight() + 8);
    EXPECT_EQ(view->intrinsicContentSize().height, noIntrinsicMetric);  // scrolling on
    view->setScrollEnabled(false);
    EXPECT_EQ(view->intrinsicContentSizeForWidth(110).height, fit.height);
}

TEST_F(TextViewTest, intrinsicSizeIsTheTextOnOneLineWhateverTheFrame) {
    const UIFont font = UIFont::system(10);  // fake metrics: 5 points a character, 12 a line
    view->setFont(font);
    view->setText("aaaa bbbb cccc dddd eeee");  // 24 characters: 120 points
    view->setScrollEnabled(false);
    const Size oneLine{120 + 2 * 5, 8 + font.lineHeight() + 8};
    EXPECT_EQ(view->intrinsicContentSize(), oneLine);
    // A narrow frame from an earlier layout changes nothing: a layout that gives the view a
    // width asks for the height at that width.
    view->setFrame(Rect{0, 0, 30, 200});
    EXPECT_EQ(view->intrinsicContentSize(), oneLine);
    // 60 points of container: "aaaa bbbb", "cccc dddd", "eeee".
    EXPECT_EQ(view->intrinsicContentSizeForWidth(70).height, 8 + 3 * font.lineHeight() + 8);
}

// The fake metrics, counting the wrapped measurements asked of them.
class CountingMetrics : public FakeTextMetrics {
public:
    mutable int wrapped = 0;
    Size boundingSize(const AttributedString& text, const UIFont& font, CGFloat width) const override {
        ++wrapped;
        return FakeTextMetrics::boundingSize(text, font, width);
    }
};

TEST_F(TextViewTest, fittingMeasuresEachTextFontAndWidthOnceAndFollowsEveryChange) {
    auto metrics = std::make_shared<CountingMetrics>();
    TextMetrics::install(metrics);
    view->setFont(UIFont::system(10));  // fake metrics: 5 points a character, 12 a line
    view->setText("aaaa bbbb cccc dddd eeee");
    auto heightAt = [&](CGFloat width) {
        return view->sizeThatFits({width, greatestFiniteMagnitude}).height;
    };
    EXPECT_EQ(heightAt(110), 8 + 24 + 8);
    EXPECT_EQ(heightAt(110), 8 + 24 + 8);
    EXPECT_EQ(heightAt(260), 8 + 12 + 8);
    EXPECT_EQ(heightAt(110), 8 + 24 + 8);
    EXPECT_EQ(metrics->wrapped, 2) << "one measurement per width";

    // After each change the height is that of a new view showing the same text.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"longer text", [&] { view->setText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"); }},
        {"larger font", [&] { view->setFont(UIFont::system(20)); }},
        {"attributed text", [&] { view->setAttributedText(AttributedString("short")); }},
        {"typed text", [&] { test::type(*view, " and more words to wrap"); }},
    };
    for (const auto& [what, apply] : changes) {
        const CGFloat before = heightAt(110);
        apply();
        auto fresh = UIView::make<UITextView>(Rect{0, 0, 110, 100});
        fresh->setAttributedText(view->attributedText());
        fresh->setFont(view->font());
        const CGFloat expected = fresh->sizeThatFits({110, greatestFiniteMagnitude}).height;
        EXPECT_NE(expected, before) << what;
        EXPECT_EQ(heightAt(110), expected) << what;
    }
    // Another metrics backend measures again.
    auto other = std::make_shared<CountingMetrics>();
    TextMetrics::install(other);
    heightAt(110);
    EXPECT_EQ(other->wrapped, 1);
}

TEST_F(TextViewTest, characterIndexFindsLinkedCharacters) {
    view->setFont(UIFont::system(10));
    AttributedString text("go here");
    TextAttributes link;
    link.link = "https://example.com";
    ASSERT_TRUE(text.addAttributes(link, Range{3, 4}));
    view->setAttributedText(text);
    const auto index = view->characterIndex({5 + 5 * 3 + 1, 6});  // inside the fourth character
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 3);
    EXPECT_TRUE(view->attributedText().attributes(*index).link);
    EXPECT_FALSE(view->attributedText().attributes(0).link);
}

TEST(TextUnitsTest, backspaceDeletesTheSelectionElseTheCharacterBeforeTheCaret) {
    const std::u16string text = u"ab\U0001F600e\u0301";  // a, b, an emoji (2 units), e + accent
    struct Case {
        Range selection;
        std::optional<Range> deleted;
    };
    const Case cases[] = {
        {{0, 0}, std::nullopt},  // caret at the start: nothing
        {{1, 0}, Range{0, 1}},  {{4, 0}, Range{2, 2}}, {{6, 0}, Range{4, 2}},
        {{1, 3}, Range{1, 3}},  // a selection is deleted as it is, even across characters
        {{0, 6}, Range{0, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textunits::backspaceRange(text, c.selection), c.deleted)
            << c.selection.loc << "+" << c.selection.len;
    }
}

TEST_F(TextFieldTest, backspaceAtTheStartAsksNothingAndChangesNothing) {
    field->setText("abc");
    field->setSelectedTextRange(UITextRange{{0}, {0}});
    EXPECT_FALSE(field->deleteBackward());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_TRUE(delegate->asked.empty());
}

TEST_F(TextViewTest, backspaceDeletesTheSelectionAndNothingAtTheStart) {
    view->setText("abc");
    view->setSelectedRange({0, 0});
    EXPECT_FALSE(view->deleteBackward());
    EXPECT_EQ(view->text(), "abc");
    view->setSelectedRange({1, 2});
    EXPECT_TRUE(view->deleteBackward());
    EXPECT_EQ(view->text(), "a");
    EXPECT_EQ(delegate->changes, 1);
}

// The character starts kept up to date through an edit are those found anew in the edited
// text: every replacement at every place (halves of surrogate pairs too) of texts whose
// characters join across several code points (flags, whose pairs an edit turns, marks, joined
// emoji, a CR LF, conjuncts, jamo).
TEST(TextUnitsTest, characterStartsKeptUpToDateThroughAnEditAreThoseFoundAnew) {
    const std::u16string texts[] = {
        u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9",
        u"e\u0301a\u0308\u0323b",
        u"\U0001F469\u200D\U0001F469\u200D\U0001F467x\U0001F44D\U0001F3FD",
        u"a\r\nb\n",
        u"\u0915\u094D\u0937\u0924\u094D\u0930",
        u"\uD55C\u1100\u1161\u11A8z",
        u"",
    };
    const std::u16string replacements[] = {
        u"",       u"\U0001F1EB", u"\U0001F1EB\U0001F1F7", u"\u0301", u"\u200D", u"x", u"\U0001F469",
        u"\u1161", u"\n",
    };
    int checked = 0;
    for (const std::u16string& text : texts) {
        const std::vector<std::int64_t> before = textunits::characterStarts(text);
        const auto length = static_cast<std::int64_t>(text.size());
        for (std::int64_t loc = 0; loc <= length; ++loc) {
            for (std::int64_t len = 0; len <= std::min<std::int64_t>(3, length - loc); ++len) {
                for (const std::u16string& replacement : replacements) {
                    std::u16string edited = text;
                    edited.replace(static_cast<std::size_t>(loc), static_cast<std::size_t>(len), replacement);
                    std::vector<std::int64_t> starts = before;
                    textunits::updateCharacterStarts(starts, edited, {loc, len},
                                                     static_cast<std::int64_t>(replacement.size()));
                    ASSERT_EQ(starts, textunits::characterStarts(edited))
                        << textunits::toUtf8(text) << " with " << loc << "+" << len << " replaced by "
                        << textunits::toUtf8(replacement);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
    // One pass of the iterator finds the same starts as a step from each to the next.
    for (const std::u16string& text : texts) {
        std::vector<std::int64_t> stepped;
        for (std::int64_t at = 0; at < static_cast<std::int64_t>(text.size());
             at = textunits::nextCharacterBoundary(text, at)) {
            stepped.push_back(at);
        }
        EXPECT_EQ(textunits::characterStarts(text), stepped) << textunits::toUtf8(text);
    }
}

using SecureFieldTest = test::VirtualClockTest;

// Keys typed at the window into a secure field, anywhere in its text: after each, its bullets
// and caret are those of a secure field given the same text and caret whole, although a key
// reads only the characters around it (a flag typed in halves joins into one bullet; a mark
// joins the letter before it; a backspace takes a whole character).
TEST_F(SecureFieldTest, showsAfterEachKeyWhatItShowsForItsTextGivenWhole) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    field->setSecureTextEntry(true);
    field->setText("pa\U0001F1EB\U0001F1F7ss");
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto reference = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    reference->setSecureTextEntry(true);
    window->addSubview(reference);

    struct Step {
        std::function<bool()> key;
        std::size_t bullets;
    };
    auto key = [&](UIKey k) { return [&window, k] { return window->sendKey(k); }; };
    auto type = [&](std::string text) { return [&window, text] { return window->sendText(text); }; };
    const std::vector<Step> steps = {
        {key(UIKey::left), 5},
        {key(UIKey::left), 5},
        {type("\U0001F1E9"), 6},  // half a flag: a bullet of its own
        {type("\U0001F1EA"), 6},  // the other half joins it
        {type("e"), 7},
        {type("\u0301"), 7},  // a mark joins the letter
        {key(UIKey::left), 7},
        {key(UIKey::left), 7},
        {key(UIKey::left), 7},
        // Half a flag before two flags pairs with the first flag's first half, and the halves
        // after it pair anew: p, a, two flags and a half, é, s, s.
        {type("\U0001F1EE"), 8},
        {key(UIKey::backspace), 7},
        {key(UIKey::end), 7},
        {key(UIKey::backspace), 6},
        {key(UIKey::home), 6},
        {type("\U0001F1EE"), 7},
        {key(UIKey::deleteForward), 6},  // the p after it
        {key(UIKey::end), 6},
        {type("\U0001F469\u200D\U0001F467"), 7},
        {key(UIKey::backspace), 6},  // the whole joined emoji
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_TRUE(steps[i].key());
        reference->setText(field->text());
        reference->setSelectedTextRange(field->selectedTextRange());
        std::u16string bullets(steps[i].bullets, u'\u2022');
        EXPECT_EQ(field->shownText(), bullets);
        EXPECT_EQ(reference->shownText(), bullets);
        // The caret stands after as many bullets as characters start before it (at the start,
        // it is kept inside the field).
        const auto caret = field->selectedTextRange()->start.offset;
        const auto starts = textunits::characterStarts(field->utf16Text());
        const auto before = std::lower_bound(starts.begin(), starts.end(), caret) - starts.begin();
        ASSERT_TRUE(field->caretRect());
        if (before > 0) {
            EXPECT_NEAR(field->caretRect()->midX(),
                        field->textOrigin().x + static_cast<CGFloat>(before) *
                                                    FakeTextMetrics::kAdvanceFactor *
                                                    field->font().pointSize(),
                        1e-9);
        }
    }
}
