// The phone check and the as-you-type formatter on a pasted text of N characters: a text
// longer than any phone number is refused before it is parsed or formatted, and the formatter
// gives no copy of it back, so neither may cost more as N grows (the reported complexity).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/LinearReporter.hpp"
#include "platform/values/PartialFormatter.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace {

std::string pasted(std::int64_t length) {
    std::string text = "+33 6 12 34 56 78";
    while (static_cast<std::int64_t>(text.size()) < length) {
        text += " 12";
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void BM_PhoneCheckOfNCharacters(benchmark::State& state) {
    const std::string text = pasted(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pf::PhoneNumbers::isValid(text, "FR"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PhoneCheckOfNCharacters)->RangeMultiplier(4)->Range(625, 40'000)->Complexity();

void BM_AsYouTypeFormattingOfNCharacters(benchmark::State& state) {
    const std::string text = pasted(state.range(0));
    pf::PartialFormatter formatter("FR");
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.formatPartial(text));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AsYouTypeFormattingOfNCharacters)->RangeMultiplier(4)->Range(625, 40'000)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    return bench::runJudged(argc, argv);
}
