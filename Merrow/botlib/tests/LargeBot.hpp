// A playable bot document of a given number of nodes, for the bot library's tests and
// benchmarks: each node shows one message whose text has one translation of about 150
// characters, and leads to the next node, so that a node costs about 420 bytes of the file.
#pragma once

#include <cstdint>
#include <string>

namespace botlib_test {

// The document of the bot `uuid` (id "<uuid>-<build>") with `nodes` nodes; its identity members
// come first when `identityFirst`, last otherwise (as a writer that sorts its keys puts "uuid").
inline std::string largeBotJson(const std::string& uuid, std::int64_t build, std::int64_t nodes,
                                bool identityFirst = true) {
    const std::string identity = R"("id":")" + uuid + "-" + std::to_string(build) + R"(","uuid":")" + uuid +
                                 R"(","name":"Large","build":)" + std::to_string(build) +
                                 R"(,"majorVersion":1,"apiVersion":3)";
    std::string nodeList, messages, texts, variants, translations;
    const std::string words(120, 'w');
    for (std::int64_t i = 0; i < nodes; ++i) {
        const std::string n = std::to_string(i);
        const std::string comma = i + 1 < nodes ? "," : "";
        nodeList += R"({"id":"node-)" + n + R"(","sequence":)" + n + R"(,"messageId":"m-)" + n +
                    R"(","defaultNextNodeId":"node-)" + std::to_string((i + 1) % nodes) + "\"}" + comma;
        messages += R"({"id":"m-)" + n + R"(","textId":"t-)" + n + R"(","type":"text"})" + comma;
        texts += R"({"id":"t-)" + n + R"(","localizedStringIds":["ls-)" + n + "\"]}" + comma;
        variants += R"({"id":"ls-)" + n + R"(","stringTranslationIds":["tr-)" + n + "\"]}" + comma;
        translations += R"({"id":"tr-)" + n + R"(","languageCode":"en","text":"Message )" + n + " " + words +
                        "\"}" + comma;
    }
    const std::string lists = R"("nodes":[)" + nodeList + R"(],"messages":[)" + messages +
                              R"(],"abTestingStrings":[)" + texts +
                              R"(],"rules":[],"inputs":[],"localizedStrings":[)" + variants +
                              R"(],"stringTranslations":[)" + translations + "]";
    return "{" + (identityFirst ? identity + "," + lists : lists + "," + identity) + "}";
}

}  // namespace botlib_test
