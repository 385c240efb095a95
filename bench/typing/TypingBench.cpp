// A text of N characters committed at once through the window's keyboard entry (a paste, an
// input method's commit, a host typing an answer) into the focused input: a text field, a text
// view, a form's text field and a form's number field with room for every digit. Each is one
// edit of the whole text, checked once by the input's rules, and must cost time in proportion
// to N (the reported complexity), not N squared as one edit per character would. One more
// case commits one unbroken word (a token, a code) into a growing text view measured with the
// renderer's text layout, the way the chat's answer bar is laid out after each edit, one more
// a text of many codes between words, and more words in other scripts and of marks. And a
// long text, as a bubble shows it, measured and drawn, the caret moved through a long text, and
// keys typed into a long secret in a secure field beside the same keys in a plain field.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/text/NFBNumberTextField.hpp"
#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "bench/common/LinearReporter.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/TextLayoutCache.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// N characters of words, or of digits.
std::string textOf(std::int64_t length, bool digits) {
    const std::string piece = digits ? "1234567890" : "réponse à la question, ";
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < length) {
        text += piece;
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Commits `text` into `input`, first responder of a window, emptied before each commit.
template <class Input>
void commitInto(benchmark::State& state, const std::shared_ptr<Input>& input, const std::string& text) {
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->addSubview(input);
    if (!input->becomeFirstResponder()) {
        state.SkipWithError("the input does not take the keyboard");
        return;
    }
    // One untimed commit first: the first one also pays for what every later one reuses (the
    // memory of a text this long, the glyphs of its font), and with a short minimum time the
    // largest size may run only once.
    if (!window->sendText(text)) {
        state.SkipWithError("the window did not take the text");
        return;
    }
    bool committed = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A commit that left the input empty measured no edit.
        if (committed && input->text().empty()) {
            state.SkipWithError("a timed commit left the input empty: it measured no edit");
            break;
        }
        input->setText(std::string());
        committed = true;
        state.ResumeTiming();
        if (!window->sendText(text)) {
            state.SkipWithError("the window did not take the text");
            break;
        }
    }
    if (!state.error_occurred() && input->text().empty()) {
        state.SkipWithError("the input refused the text");
    }
    state.SetComplexityN(state.range(0));
}

void BM_CommitIntoTextField(benchmark::State& state) {
    commitInto(state, pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 200, 30}),
               textOf(state.range(0), false));
}

void BM_CommitIntoTextView(benchmark::State& state) {
    commitInto(state, pf::UIView::make<pf::UITextView>(pf::Rect{0, 0, 200, 100}),
               textOf(state.range(0), false));
}

void BM_CommitIntoFormTextField(benchmark::State& state) {
    auto field = NFBTextField::make(pf::Rect{0, 0, 200, 30});
    field->awakeFromNib();
    commitInto(state, field, textOf(state.range(0), false));
}

void BM_CommitIntoFormNumberField(benchmark::State& state) {
    auto field = NFBNumberTextField::make(pf::Rect{0, 0, 200, 30});
    field->awakeFromNib();
    field->setMaximumChar(static_cast<int>(state.range(0)));
    commitInto(state, field, textOf(state.range(0), true));
}

// A word of N characters without a space, as a token or a long address is; or N characters
// of codes between words.
std::string wordOf(std::int64_t length, bool spaced = false) {
    const std::string piece = spaced ? "3f9a1c7e4b2d réponse " : "3f9a1c7e4b2d";
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < length) {
        text += piece;
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The number of a run, always with the same number of digits, so that the words of two runs,
// each after its number, never match.
std::string runNumber(std::int64_t run) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%012lld", static_cast<long long>(run));
    return digits;
}

// Whether the timed part of a run laid out a text, as committing a word no run pasted before
// must: a run that found its layout kept would record the time of no layout at all, so it fails
// the benchmark instead of giving a time.
bool laidOutSince(benchmark::State& state, std::size_t madeBefore) {
    if (pf::render::TextLayoutCache::counts().made > madeBefore) {
        return true;
    }
    state.SkipWithError(
        "a timed commit laid out no text (its layout was kept from before): it measured no work");
    return false;
}

// A text view that grows with its text (no scrolling, pinned to the window's sides and top),
// the text measured with pango; each run commits the text and lays the window out, which
// measures the wrapped text's height at the view's width. A word of a few letters, each
// under a run of marks, may take one line, and the view does not grow.
void commitIntoGrowingTextView(benchmark::State& state, const std::string& word, bool grows = true) {
    const auto before = pf::TextMetrics::current();
    const bool wasInstalled = pf::TextMetrics::installed();
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto input = pf::UIView::make<pf::UITextView>(pf::Rect{0, 0, 343, 36});
    input->setScrollEnabled(false);
    input->setFont(pf::UIFont::system(17));
    input->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(input);
    window->addConstraints({input->leadingAnchor().constraint(window->leadingAnchor(), 16),
                            window->trailingAnchor().constraint(input->trailingAnchor(), 16),
                            input->topAnchor().constraint(window->topAnchor(), 20)});
    window->layoutIfNeeded();
    if (!input->becomeFirstResponder()) {
        state.SkipWithError("the text view does not take the keyboard");
    }
    const pf::CGFloat emptyHeight = input->frame().height();
    // Counted across the benchmarks and their repetitions, so that no run meets a word laid out
    // before.
    static std::int64_t runs = 0;
    std::string pasted;
    // Layouts made before the timed part of the last run began.
    std::optional<std::size_t> madeBefore;
    for (auto _ : state) {
        state.PauseTiming();
        if (madeBefore && !laidOutSince(state, *madeBefore)) {
            break;
        }
        input->setText(std::string());
        window->layoutIfNeeded();
        // Each run pastes another word (it starts with the count of runs, always as many digits),
        // as the renderer keeps the layouts of texts it measured lately.
        pasted = runNumber(++runs) + word;
        madeBefore = pf::render::TextLayoutCache::counts().made;
        state.ResumeTiming();
        if (!window->sendText(pasted)) {
            state.SkipWithError("the window did not take the text");
            break;
        }
        window->layoutIfNeeded();
    }
    if (!state.error_occurred() && madeBefore) {
        laidOutSince(state, *madeBefore);  // the last run's
    }
    if (!state.error_occurred() &&
        (input->text() != pasted || (grows && !(input->frame().height() > emptyHeight)))) {
        state.SkipWithError("the text view did not grow with the word");
    }
    pf::TextMetrics::install(wasInstalled ? before : nullptr);
    state.SetComplexityN(state.range(0));
}

void BM_CommitOneWordIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordOf(state.range(0)));
}

void BM_CommitCodesAndWordsIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordOf(state.range(0), true));
}

// A word of N bytes in another script, made of whole copies of `piece` (UTF-8).
std::string wordIn(std::int64_t length, const std::string& piece) {
    std::string text;
    while (static_cast<std::int64_t>(text.size()) < length) {
        text += piece;
    }
    return text;
}

// One word in a script of joined letters, one with vowel signs and conjuncts, one of letters
// each carrying two marks, and one of letters each carrying a run of 40 marks: each is laid
// out in pieces (the marks beyond the most a base carries are not laid out at all).
void BM_CommitHebrewWordIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordIn(state.range(0), "שָׁלוֹםעֲלֵיכֶם"));
}

void BM_CommitArabicWordIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordIn(state.range(0), "مرحبابكمفيالعربية"));
}

void BM_CommitDevanagariWordIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordIn(state.range(0), "क्षत्रियनमस्तेर्कज्ञ"));
}

void BM_CommitMarkedLettersIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordIn(state.range(0), "a\u0301\u0316e\u0308\u0323"));
}

void BM_CommitMarkRunsIntoGrowingTextView(benchmark::State& state) {
    commitIntoGrowingTextView(state, wordIn(state.range(0), "a" + wordIn(80, "\u0315")), false);
}

// A text of N characters of sentences shown whole in a text view that does not scroll, as a
// bubble shows a message: measured with the renderer's text layout on unbroken lines and at
// the view's width, then drawn with its first lines showing. Each run shows a text no run
// showed before. Laying it out and drawing what shows costs in proportion to N.
void BM_MeasureAndDrawLongTextInATextView(benchmark::State& state) {
    const auto before = pf::TextMetrics::current();
    const bool wasInstalled = pf::TextMetrics::installed();
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, 667});
    root->setBackgroundColor(pf::UIColor::white());
    auto view = pf::UIView::make<pf::UITextView>(pf::Rect{16, 0, 300, 36});
    view->setScrollEnabled(false);
    view->setEditable(false);
    view->setFont(pf::UIFont::system(17));
    root->addSubview(view);
    static std::int64_t runs = 0;
    std::optional<std::size_t> madeBefore;
    for (auto _ : state) {
        state.PauseTiming();
        if (madeBefore && !laidOutSince(state, *madeBefore)) {
            break;
        }
        const std::string text = runNumber(++runs) + textOf(state.range(0), false);
        madeBefore = pf::render::TextLayoutCache::counts().made;
        state.ResumeTiming();
        view->setText(text);
        const pf::Size line = view->intrinsicContentSize();
        const pf::CGFloat width = std::min<pf::CGFloat>(line.width, 300);
        const pf::Size fits = view->sizeThatFits({width, pf::greatestFiniteMagnitude});
        view->setFrame({16, 0, width, fits.height});
        if (!pf::ViewRenderer::image(*root, 2)) {
            state.SkipWithError("the view could not be drawn");
            break;
        }
    }
    if (!state.error_occurred() && madeBefore) {
        laidOutSince(state, *madeBefore);
    }
    if (!state.error_occurred() && !(view->frame().height() > 667)) {
        state.SkipWithError("the text did not take more lines than show");
    }
    pf::TextMetrics::install(wasInstalled ? before : nullptr);
    state.SetComplexityN(state.range(0));
}

// The caret moved through a text of N characters in an editing text view whose text is laid
// out with pango: a run of arrow, Home and End keys at the window, each finding the caret's
// place in the layout already made (no key lays the text out again). Each key still reads the
// text once (it names the layout), so its cost is in proportion to N.
// Over texts of up to 64,000 characters: each key walks pango's lines and glyphs of the whole
// text, which for 256,000 characters take several megabytes, and on a virtual machine whose
// memory is slower per miss that walk grows as N^1.6 from 64,000 to 256,000 with the same
// instructions per character (the same profile at both sizes).
void BM_MoveCaretThroughALongTextInATextView(benchmark::State& state) {
    const auto before = pf::TextMetrics::current();
    const bool wasInstalled = pf::TextMetrics::installed();
    pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto view = pf::UIView::make<pf::UITextView>(pf::Rect{10, 300, 300, 136});
    view->setFont(pf::UIFont::system(17));
    view->setText(textOf(state.range(0), false));
    window->addSubview(view);
    window->layoutIfNeeded();
    if (!view->becomeFirstResponder()) {
        state.SkipWithError("the text view does not take the keyboard");
    }
    // The caret in the middle of the text, its layout made once.
    view->setSelectedRange({state.range(0) / 2, 0});
    window->sendKey(pf::UIKey::right);
    const std::size_t made = pf::render::TextLayoutCache::counts().made;
    const pf::UIKey keys[] = {pf::UIKey::down, pf::UIKey::right, pf::UIKey::down, pf::UIKey::left,
                              pf::UIKey::up,   pf::UIKey::end,   pf::UIKey::home, pf::UIKey::up};
    for (auto _ : state) {
        if (state.error_occurred()) {
            break;
        }
        for (const pf::UIKey key : keys) {
            window->sendKey(key);
        }
    }
    if (!state.error_occurred() && pf::render::TextLayoutCache::counts().made != made) {
        state.SkipWithError("a key laid the text out again");
    }
    pf::TextMetrics::install(wasInstalled ? before : nullptr);
    state.SetComplexityN(state.range(0));
}

// Keys typed at the window into the middle of a field holding a secret of N bytes (letters,
// marks, flags): a letter, a mark that joins it, a flag in two halves, then two backspaces,
// each taking one of the two characters typed, which leave the field as it was. In a secure
// field, which shows a bullet for each character, a key reads only the characters around it:
// it costs no more than in a plain field, which measures its text at each key as the secure
// one measures its bullets (the program holds the one to at most twice the other).
void typeKeysInto(benchmark::State& state, bool secure) {
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 200, 30});
    field->setSecureTextEntry(secure);
    std::string secret;
    while (static_cast<std::int64_t>(secret.size()) < state.range(0)) {
        secret += "pa\u0301ss\U0001F1EB\U0001F1F7word";
    }
    field->setText(secret);
    window->addSubview(field);
    if (!field->becomeFirstResponder()) {
        state.SkipWithError("the field does not take the keyboard");
        return;
    }
    // Before a "p" near the middle.
    const std::u16string& text = field->utf16Text();
    const auto middle = static_cast<std::int64_t>(text.find(u'p', text.size() / 2));
    field->setSelectedTextRange(pf::UITextRange{{middle}, {middle}});
    const std::string keys[] = {"e", "\u0301", "\U0001F1E9", "\U0001F1EA"};
    for (auto _ : state) {
        for (const std::string& key : keys) {
            window->sendText(key);
        }
        window->sendKey(pf::UIKey::backspace);
        window->sendKey(pf::UIKey::backspace);
    }
    if (field->text() != secret || field->selectedTextRange()->start.offset != middle) {
        state.SkipWithError("the keys did not leave the field as it was");
    }
    state.SetComplexityN(state.range(0));
}

void BM_TypeKeysIntoSecureField(benchmark::State& state) {
    typeKeysInto(state, true);
}

void BM_TypeKeysIntoTextField(benchmark::State& state) {
    typeKeysInto(state, false);
}

// From 1,000 to 64,000 characters, with the complexity fitted over them.
void overGrowingTexts(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t length : {1000, 4000, 16'000, 64'000}) {
        benchmark->Arg(length);
    }
    // The fastest of three runs of each size counts: one run of the largest size is short, and
    // on a loaded machine its CPU time varies by more than the growth judged.
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(3)->Complexity(benchmark::oN);
}

// From 4,000 to 256,000 characters.
void overLongTexts(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t length : {4'000, 16'000, 64'000, 256'000}) {
        benchmark->Arg(length);
    }
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(3)->Complexity(benchmark::oN);
}

BENCHMARK(BM_CommitIntoTextField)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoFormTextField)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoFormNumberField)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitOneWordIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitCodesAndWordsIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitHebrewWordIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitArabicWordIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitDevanagariWordIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitMarkedLettersIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitMarkRunsIntoGrowingTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_MeasureAndDrawLongTextInATextView)->Apply(overLongTexts);
BENCHMARK(BM_MoveCaretThroughALongTextInATextView)->Apply(overGrowingTexts);
BENCHMARK(BM_TypeKeysIntoSecureField)->Apply(overGrowingTexts);
BENCHMARK(BM_TypeKeysIntoTextField)->Apply(overGrowingTexts);

}  // namespace

int main(int argc, char** argv) {
    // Texts of a few hundred kilobytes are kept in the heap between runs rather than mapped
    // and given back to the system each time: otherwise the largest sizes measure the page
    // faults of fresh memory, not the edit.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
    benchmark::Initialize(&argc, argv);
    bench::LinearReporter reporter;
    reporter.boundAgainst("BM_TypeKeysIntoSecureField", "BM_TypeKeysIntoTextField", 2);
    return bench::runJudged(reporter);
}
