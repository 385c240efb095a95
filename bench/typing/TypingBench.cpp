// A text of N characters committed at once through the window's keyboard entry (a paste, an
// input method's commit, a host typing an answer) into the focused input: a text field, a text
// view, a form's text field and a form's number field with room for every digit. Each is one
// edit of the whole text, checked once by the input's rules, and must cost time in proportion
// to N (the reported complexity), not N squared as one edit per character would.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include "DORavuZuzodad/text/NFBNumberTextField.hpp"
#include "DORavuZuzodad/text/NFBTextField.hpp"
#include "bench/common/LinearReporter.hpp"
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
    for (auto _ : state) {
        state.PauseTiming();
        input->setText(std::string());
        state.ResumeTiming();
        if (!window->sendText(text)) {
            state.SkipWithError("the window did not take the text");
            break;
        }
    }
    if (input->text().empty()) {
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

// From 1,000 to 64,000 characters, with the complexity fitted over them.
void overGrowingTexts(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t length : {1000, 4000, 16'000, 64'000}) {
        benchmark->Arg(length);
    }
    // The fastest of three runs of each size counts: one run of the largest size is short, and
    // on a loaded machine its CPU time varies by more than the growth judged.
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(3)->Complexity(benchmark::oN);
}

BENCHMARK(BM_CommitIntoTextField)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoTextView)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoFormTextField)->Apply(overGrowingTexts);
BENCHMARK(BM_CommitIntoFormNumberField)->Apply(overGrowingTexts);

}  // namespace

int main(int argc, char** argv) {
    // Texts of a few hundred kilobytes are kept in the heap between runs rather than mapped
    // and given back to the system each time: otherwise the largest sizes measure the page
    // faults of fresh memory, not the edit.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
    return bench::runJudged(argc, argv);
}
