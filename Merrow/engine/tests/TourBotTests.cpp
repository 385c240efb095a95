// The sample bot "tour" played through the engine from its first message to its end row: it
// must keep asking for every kind of answer the chat offers, each of which the screens can show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "Merrow/inputcontract/OVMessageInputType.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

// The name of the input the conversation screen would show for a question; a keyboard is
// named with its kind.
std::string shownInput(const OVChatMessage& question) {
    using MIT = OVMessageInputType;
    static const char* const names[] = {"none",       "yes/no",     "keyboard",     "list picker",
                                        "collection", "tag picker", "photo",        "date wheel",
                                        "duration",   "distance",   "number wheel", "host screen"};
    const MIT type = question.messageInputType();
    std::string name = names[type.value().index()];
    if (const auto* keyboard = type.as<MIT::Keyboard>()) {
        name += " " + keyboard->type.description();
    }
    return name;
}

struct Asked {
    std::string node;
    std::string inputType;
    std::string shown;
    bool privacyNote = false;

    friend bool operator==(const Asked&, const Asked&) = default;
};

std::ostream& operator<<(std::ostream& out, const Asked& asked) {
    return out << asked.node << " / " << asked.inputType << " / " << asked.shown
               << (asked.privacyNote ? " / privacy note" : "");
}

class TourBotTest : public EngineTest {
protected:
    TourBotTest() {
        delegate->optionsAnswer = OVWorkflowManagerDataSourceResponse::customInputOptions(
            {OVInputOption("Travel", std::nullopt, std::nullopt,
                           OVInputOptionItemValueType::string("travel")),
             OVInputOption("Food", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("food"))});
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        EXPECT_TRUE(manager()->registerBot("tour", OVBotFetchingStrategy::offline("tour.json")).ok());
    }

    // Plays a new conversation of the tour to its end, answering the first question with yes
    // or no and every other one with EngineTest::sampleAnswer(). Returns the questions asked.
    std::vector<Asked> play(const std::string& conversationId, bool begin) {
        const std::string id = create("tour", conversationId);
        std::vector<Asked> asked;
        const bool ended = playUntil([&] {
            if (auto question = pendingQuestion(id)) {
                asked.push_back({question->nodeId().value_or(""), question->inputType().value_or(""),
                                 shownInput(*question), question->gdpr().has_value()});
                OVMessageContent reply = sampleAnswer(*question);
                if (asked.size() == 1 && !begin) {
                    reply = OVMessageContent::Boolean{
                        false, question->inputChoice()->options().toVector()[1]->toSimpleObject()};
                }
                answer(id, reply);
            }
            return !conversation(id)->botRunning();
        });
        EXPECT_TRUE(ended) << "the tour stopped before its end";
        return asked;
    }

    std::vector<std::string> botNodes(const std::string& id) {
        std::vector<std::string> nodes;
        for (const auto& message : conversation(id)->allMessages()) {
            if (message->nodeId()) {
                nodes.push_back(*message->nodeId());
            }
        }
        return nodes;
    }

    pf::test::TraceCapture out;
};

}  // namespace

TEST_F(TourBotTest, asksForEveryKindOfAnswerInTurnAndEndsWithTheEndRow) {
    const std::vector<Asked> expected{
        {"start", "boolean", "yes/no"},
        {"season", "buttons", "list picker"},
        {"email", "email", "keyboard email (prediction : true)", true},
        {"story", "text", "keyboard text"},
        {"birth", "birthdate", "date wheel"},
        {"visit", "date", "date wheel"},
        {"rating", "customNumber", "number wheel"},
        {"distance", "distance", "distance"},
        {"altitude", "altitude", "distance"},
        {"duration", "duration", "duration"},
        {"topics", "list", "tag picker"},
        {"picture", "buttons", "collection"},
        {"hobbies", "tags", "tag picker"},
        {"selfie", "image", "photo"},
        {"account", "custom controller", "host screen"},
    };
    EXPECT_EQ(play("tour", true), expected);

    // Every input kind a bot document may name is asked for.
    std::set<std::string> types;
    for (const auto& asked : expected) {
        types.insert(asked.inputType == "image"               ? "picture"
                     : asked.inputType == "custom controller" ? "customController"
                                                              : asked.inputType);
    }
    for (const auto kind : ov::kInputTypeRawValues) {
        EXPECT_TRUE(types.count(std::string(kind))) << kind;
    }

    // The host ran the task and gave the topics; the bot then sent its photo and ended.
    EXPECT_EQ(delegate->taskRequests, (std::vector<std::string>{"findPhoto"}));
    EXPECT_EQ(delegate->optionRequests, (std::vector<std::string>{"topics"}));
    const auto nodes = botNodes("tour");
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "anyway"), 0);
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(nodes.end() - 3, nodes.end())),
              (std::vector<std::string>{"photo", "viewer", "end"}));
    std::optional<std::string> photoUrl;
    for (const auto& message : conversation("tour")->allMessages()) {
        const auto content = message->messageContent();
        if (const auto* image = content.as<OVMessageContent::Image>()) {
            ASSERT_TRUE(image->image.url());
            photoUrl = image->image.url()->absoluteString();
        }
    }
    EXPECT_EQ(photoUrl, "https://bots.example.com/tour/photo.png");

    // The pictures the bot names ship beside it, under the same paths, so that a host can
    // answer them without the network.
    std::vector<std::string> pictures{*photoUrl};
    for (const auto& message : conversation("tour")->allMessages()) {
        if (auto choice = message->inputChoice(); choice && message->nodeId() == "picture") {
            for (const auto& option : choice->options()) {
                pictures.push_back(option->title().value_or(""));
            }
        }
    }
    ASSERT_EQ(pictures.size(), 4u);
    const std::string server = "https://bots.example.com/";
    for (const auto& url : pictures) {
        ASSERT_TRUE(url.starts_with(server)) << url;
        EXPECT_TRUE(std::filesystem::is_regular_file(pf::Bundle::resourcesRoot() / "bots" /
                                                     url.substr(server.size())))
            << url;
    }
    const auto last = conversation("tour")->messages().last();
    EXPECT_TRUE(last->showEndButton());
    EXPECT_EQ(last->messageContent().kind(), OVMessageContent::Kind::endBot);
    // Nothing was refused or guessed on the way (analytics are simply off here).
    for (const auto& line : out.lines()) {
        EXPECT_TRUE(line.starts_with("Analytics are off")) << line;
    }
}

TEST_F(TourBotTest, aNoToTheFirstQuestionIsAnsweredAndTheTourGoesOn) {
    struct Case {
        bool begin;
        std::ptrdiff_t reassured;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        const std::string id = c.begin ? "yes" : "no";
        const auto asked = play(id, c.begin);
        const auto nodes = botNodes(id);
        EXPECT_EQ(std::count(nodes.begin(), nodes.end(), "anyway"), c.reassured) << id;
        EXPECT_EQ(asked.size(), 15u) << id;
        EXPECT_EQ(nodes.back(), "end") << id;
    }
}
