// Look-ups of a bot whose lists come from outside: one node naming N rules, N text ids, and
// the checks a registration makes of a bot of N "image" messages, decoded (looked up through
// the index built as it is decoded) and edited in code (a copy, whose checks index it for the
// call). Choosing the next node looks every rule id up, drawing a text looks its variants and
// their translations up by such lists, and the registration looks up the texts of every image
// message; each must cost time in proportion to N (the reported complexity, fitted as N: its
// RMS shows how well), not N squared. The program fails when the time grows faster than that
// (LinearReporter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/botlib/BotFileAddresses.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "bench/common/LinearReporter.hpp"

namespace {

// `bot` as it is read from its file: decoded, which indexes it.
std::shared_ptr<const OVWMBot> decoded(const OVWMBot& bot) {
    auto read = OVWMBot::decodeValue(bot.encode());
    if (!read) {
        std::fprintf(stderr, "the benchmark's bot does not decode: %s\n",
                     read.error().localizedDescription.c_str());
        std::exit(1);
    }
    return read.value();
}

// A bot of one node listing `count` rules, none of which holds (each tests a context key that
// is never set), and `count` localized strings.
std::shared_ptr<const OVWMBot> botOf(std::int64_t count) {
    auto bot = std::make_shared<OVWMBot>();
    OVWMNode node;
    node.id = "start";
    node.defaultNextNodeId = "end";
    node.messageId = "message";
    node.ruleIds.emplace();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        OVWMRule rule;
        rule.id = "rule-" + n;
        rule.priority = i % 7;
        OVWMCondition condition;
        condition.attribute = "missing-" + n;
        condition.operator_ = "exists";
        rule.conditions.push_back(condition);
        rule.nextNodeId = "end";
        bot->rules.push_back(std::move(rule));
        // Listed in reverse, so a scan from the front of the list finds each id late.
        node.ruleIds->push_back("rule-" + std::to_string(count - 1 - i));
        OVWMLocalizedString text;
        text.id = "text-" + n;
        bot->localizedStrings.push_back(std::move(text));
    }
    bot->nodes.push_back(std::move(node));
    OVWMNode end;
    end.id = "end";
    end.messageId = "message";
    bot->nodes.push_back(std::move(end));
    return decoded(*bot);
}

void BM_NextNodeOfANodeListingNRules(benchmark::State& state) {
    const auto bot = botOf(state.range(0));
    const pf::Object context;
    for (auto _ : state) {
        bot->nodes.front().getNextNode(*bot, context,
                                       [](const OVWMNode* next) { benchmark::DoNotOptimize(next); });
    }
    state.SetComplexityN(state.range(0));
}
// From 256 to 16,384 elements, with the complexity fitted over them. Past that the hash tables of
// the look-ups outgrow a core's caches, and on a virtual machine whose memory is slower per miss
// there a linear look-up already fits as N^1.3 to N^1.6: the order shows below it.
void overGrowingLists(benchmark::internal::Benchmark* benchmark) {
    benchmark->RangeMultiplier(4)
        ->Range(256, 16'384)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)  // the fastest run of each size counts: one short run is noisy on a loaded machine
        ->Complexity(benchmark::oN);
}

BENCHMARK(BM_NextNodeOfANodeListingNRules)->Apply(overGrowingLists);

void BM_LocalizedStringsOfNIds(benchmark::State& state) {
    const auto bot = botOf(state.range(0));
    std::vector<std::string> ids;
    for (std::int64_t i = state.range(0); i-- > 0;) {
        ids.push_back("text-" + std::to_string(i));
    }
    for (auto _ : state) {
        auto found = bot->getLocalizedStrings(ids);
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LocalizedStringsOfNIds)->Apply(overGrowingLists);

// A bot of `count` nodes in a row, each sending an "image" message whose text is the address
// of a picture.
OVWMBot imageBotOf(std::int64_t count) {
    OVWMBot bot;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        OVWMNode node;
        node.id = "n" + n;
        node.sequence = static_cast<float>(i);
        node.messageId = "m" + n;
        if (i + 1 < count) {
            node.defaultNextNodeId = "n" + std::to_string(i + 1);
        }
        bot.nodes.push_back(std::move(node));
        OVWMMessage message;
        message.id = "m" + n;
        message.textId = "ab" + n;
        message.type = "image";
        bot.messages.push_back(std::move(message));
        OVWMABTestingString text;
        text.id = "ab" + n;
        text.localizedStringIds = {"ls" + n};
        bot.abTestingStrings.push_back(std::move(text));
        OVWMLocalizedString variant;
        variant.id = "ls" + n;
        variant.stringTranslationIds = {"t" + n};
        bot.localizedStrings.push_back(std::move(variant));
        OVWMStringTranslation translation;
        translation.id = "t" + n;
        translation.languageCode = "en";
        translation.text = "https://images.example.com/" + n + ".png";
        bot.stringTranslations.push_back(std::move(translation));
    }
    return bot;
}

// What a registration checks of a bot just read: the ids it names, what it plays otherwise than
// written, and the addresses of its pictures, read as the HTTP client reads them. On the decoded
// bot, through its index; on a copy of it (a bot edited in code), through an index built for each
// check.
void registrationChecks(benchmark::State& state, const OVWMBot& read) {
    const pf::HttpPolicy policy;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read.firstDanglingReference());
        auto warnings = read.unsupportedValues();
        auto unshown = ov::unshownAddresses(read, policy);
        warnings.insert(warnings.end(), unshown.begin(), unshown.end());
        if (!warnings.empty()) {
            state.SkipWithError("the image bot has warnings");
            break;
        }
        benchmark::DoNotOptimize(warnings);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RegistrationChecksOfNImageMessages(benchmark::State& state) {
    registrationChecks(state, *decoded(imageBotOf(state.range(0))));
}
BENCHMARK(BM_RegistrationChecksOfNImageMessages)->Apply(overGrowingLists);

void BM_RegistrationChecksOfNImageMessagesEditedInCode(benchmark::State& state) {
    registrationChecks(state, imageBotOf(state.range(0)));
}
BENCHMARK(BM_RegistrationChecksOfNImageMessagesEditedInCode)->Apply(overGrowingLists);

}  // namespace

int main(int argc, char** argv) {
    return bench::runJudged(argc, argv);
}
