// Decoding a large bot document against a plain nlohmann::json parse of the same text.
//
// The generated bot has 2,000 nodes; each has a message, two rules with conditions, an A/B
// text set with two variants translated into two languages, and every fourth node an input
// with options and params. The strict decoder (parse into pf::Value under the document
// limits, then decode every element) should cost no more than twice the plain parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "bench/common/LinearReporter.hpp"

namespace {

// Times two readings of one generated text, OVWMBot::decode and nlohmann's parse, so their ratio
// shows what the stricter reading costs. The text is put together from seven lists that grow side
// by side, one round per node, and are joined into a single object at the end. The lists name one
// another by ids made from the node's number, so an id's form must be changed wherever it is
// written or named. botText() keeps the text for the whole process, and both benchmarks report
// throughput over its length.
std::string generatedBot(int nodeCount) {
    std::string nodes, messages, abStrings, rules, inputs, variants, translations;
    // Puts the comma before each item but the first, as JSON allows none after the last.
    const auto append = [](std::string& list, const std::string& item) {
        if (!list.empty()) {
            list += ",";
        }
        list += item;
    };
    for (int i = 0; i < nodeCount; ++i) {
        const std::string n = std::to_string(i);
        // The last node leads back to the first: with 2,000 nodes, 1999 gives (1999 + 1) % 2000 =
        // 0, so every next id names a node that exists.
        const std::string next = std::to_string((i + 1) % nodeCount);
        // True for nodes 0, 4, 8 and so on, which makes 500 inputs for 2,000 nodes.
        const bool hasInput = i % 4 == 0;
        // The quote that closes each id opens the next literal. Node 1 starts
        // {"id":"node-1","sequence":1,"messageId":"message-1" and goes straight on to its ruleIds,
        // having no input. The parentheses round the choice are needed, as + binds tighter than
        // ?:.
        append(nodes, R"({"id":"node-)" + n + R"(","sequence":)" + n + R"(,"messageId":"message-)" + n +
                          "\"" + (hasInput ? R"(,"inputId":"input-)" + n + "\"" : std::string()) +
                          R"(,"ruleIds":["rule-)" + n + R"(-a","rule-)" + n +
                          R"(-b"],"defaultNextNodeId":"node-)" + next + R"(","reportingId":"report-)" + n +
                          "\"}");
        append(messages, R"({"id":"message-)" + n + R"(","textId":"text-)" + n +
                             R"(","type":"text","backgroundAnimation":"confetti"})");
        append(abStrings, R"({"id":"text-)" + n + R"(","localizedStringIds":["variant-)" + n +
                              R"(-a","variant-)" + n + R"(-b"]})");
        // The condition's value is a JSON text inside a JSON string, hence the escaped quotes; the
        // plain parse leaves it as a string.
        append(rules,
               R"({"id":"rule-)" + n + R"(-a","priority":1,"conditions":[{"attribute":"age-)" + n +
                   R"(","operator":"greaterThanOrEqualTo","value":"{\"value\": 18}"},{"attribute":"name-)" +
                   n + R"(","operator":"exists"}],"nextNodeId":"node-)" + next + "\"}");
        append(
            rules,
            R"({"id":"rule-)" + n + R"(-b","priority":-1,"conditions":[{"attribute":"tags-)" + n +
                R"(","operator":"containsOneOf","value":"{\"value\": [\"a\", \"b\"]}","comparedAttribute":"other"}],"nextNodeId":"node-)" +
                next + "\"}");
        // Must use the same test as the node's inputId above, or nodes would name inputs that are
        // not there. The placeholder and both options reuse the node's own text id, so no further
        // texts are needed.
        if (hasInput) {
            append(inputs, R"({"id":"input-)" + n +
                               R"(","type":"buttons","canSkip":false,"contextKey":"answer-)" + n +
                               R"(","placeholderId":"text-)" + n +
                               R"(","params":"{\"sortOptionsAlphabetically\": true}","options":[)" +
                               R"({"titleId":"text-)" + n + R"(","associatedValue":"{\"value\": true}"},)" +
                               R"({"titleId":"text-)" + n + R"(","associatedValue":"{\"value\": false}"}]})");
        }
        // Node 7 gets variant-7-a and variant-7-b, each with an -en and a -fr translation: 4,000
        // variants and 8,000 translations for 2,000 nodes.
        for (const char* variant : {"a", "b"}) {
            const std::string v = n + "-" + variant;
            append(variants, R"({"id":"variant-)" + v + R"(","stringTranslationIds":["tr-)" + v +
                                 R"(-en","tr-)" + v + R"(-fr"]})");
            append(translations, R"({"id":"tr-)" + v + R"(-en","languageCode":"en","text":"Message number )" +
                                     v + R"(, in English, long enough to look like a real question?"})");
            // The accented letters put multi-byte UTF-8 into the text, so both readers meet more
            // than ASCII.
            append(translations, R"({"id":"tr-)" + v +
                                     R"(-fr","languageCode":"fr_FR","text":"Message numéro )" + v +
                                     R"(, en français, assez long pour ressembler à une vraie question ?"})");
        }
    }
    return R"({"id":"bench","uuid":"bench-bot","name":"Bench","build":1,"apiVersion":3,"defaultLanguageCode":"en",)"
           R"("avatarUrl":"https://bots.example.com/a.png","nodes":[)" +
           nodes + "],\"messages\":[" + messages + "],\"abTestingStrings\":[" + abStrings + "],\"rules\":[" +
           rules + "],\"inputs\":[" + inputs + "],\"localizedStrings\":[" + variants +
           "],\"stringTranslations\":[" + translations + "]}";
}

const std::string& botText() {
    // Built on the first call and then reused. Both benchmarks fetch it before their loops, so
    // making it is not timed.
    static const std::string text = generatedBot(2000);
    return text;
}

void BM_DecodeBot(benchmark::State& state) {
    const std::string& text = botText();
    for (auto _ : state) {
        auto bot = OVWMBot::decode(text);
        if (!bot) {
            // A failed decode would give a meaningless time, and the loop must be left once the
            // run is marked as skipped.
            state.SkipWithError(bot.error().localizedDescription.c_str());
            break;
        }
        // Keeps the result from being optimised away. The bot is freed at the end of each round,
        // inside the timed part, as the json value is below.
        benchmark::DoNotOptimize(bot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeBot)->Unit(benchmark::kMillisecond);

void BM_PlainNlohmannParse(benchmark::State& state) {
    const std::string& text = botText();
    for (auto _ : state) {
        // Needs no check of its result, since parse throws on malformed text.
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainNlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runJudged(argc, argv);
}
