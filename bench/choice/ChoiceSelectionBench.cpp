// A tap in a multiple-choice list of N items, all selected: the form is rebuilt (every row asks
// whether its item is selected) and the selection is reported in the items' order. Both must
// cost time in proportion to N (the reported complexity, fitted as N: its RMS shows how
// well), not N squared.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "bench/common/LinearReporter.hpp"
#include "platform/runtime/Bundle.hpp"

namespace {

void BM_TapInAListOfNSelectedItems(benchmark::State& state) {
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
    NFBChoiceController::Items items;
    std::vector<std::string> ids;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const std::string id = "item-" + std::to_string(i);
        items.push_back(std::make_shared<NFBSimpleObject>(id, id));
        ids.push_back(id);
    }
    std::size_t reported = 0;
    auto list = NFBChoiceController::multipleChoiceController(
        "Items", items, ids, [&](const std::optional<std::vector<std::string>>& selection) {
            reported = selection ? selection->size() : 0;
        });
    list->loadViewIfNeeded();
    // One untimed round first: the first rebuild makes the rows' cells, which later ones reuse.
    list->didSelect(ids.front());
    list->didSelect(ids.front());
    for (auto _ : state) {
        // Off and on again: the selection ends as it began.
        list->didSelect(ids.front());
        list->didSelect(ids.front());
        benchmark::DoNotOptimize(reported);
    }
    state.SetComplexityN(state.range(0));
}
// 250, 1,000 and 4,000 items: sizes four times apart (a range would add 256, too near 250 to
// tell growth from noise).
BENCHMARK(BM_TapInAListOfNSelectedItems)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)  // the fastest run of each size counts: a short run's single sample is noisy
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    return bench::runJudged(argc, argv);
}
