// The conversation screen shows appended and modified messages by putting them into its
// displayed list and hour sections, which end as building them anew would make them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "platform/values/Calendar.hpp"

using namespace chatscreen_test;

namespace {

// Each section's title and message ids.
using AppendedSectionsView = std::vector<std::pair<std::string, std::vector<std::string>>>;

AppendedSectionsView appendedSectionsView(const std::vector<std::shared_ptr<OVMessagesSection>>& sections) {
    AppendedSectionsView view;
    for (const auto& section : sections) {
        std::vector<std::string> ids;
        for (const auto& message : section->messages) {
            ids.push_back(message->messageId());
        }
        view.emplace_back(section->title.value_or("(none)"), std::move(ids));
    }
    return view;
}

class AppendedMessagesTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    // The start of an hour, some days back.
    const double hour = pf::Calendar::current()
                            .startOfHour(pf::Date(pf::Date::now().timeIntervalSince1970() - 5 * 86400.0))
                            .timeIntervalSince1970();

    std::shared_ptr<OVChatMessage> appendAt(const std::string& id, double minutes) {
        auto message = std::make_shared<OVChatMessage>();
        message->setId(id);
        EXPECT_TRUE(store()
                        ->write([&] {
                            message->setContent(OVMessageContent::text(id));
                            message->setIsFromServer(true);
                            message->setStatus("sent");
                            message->setSendingDate(pf::Date(hour + minutes * 60));
                            conversation->messages().append(message);
                        })
                        .ok());
        return message;
    }
};

TEST_F(AppendedMessagesTest, appendedAndModifiedMessagesGoWhereBuildingTheSectionsAnewPutsThem) {
    appendAt("a", 5);
    appendAt("b", 20);
    auto c = appendAt("c", 70);
    auto screen = makeScreen(conversation);
    show(screen);
    auto& list = *screen->bubbleController;
    ASSERT_EQ(list.model.size(), 2u);
    const auto firstSection = list.model.front();
    const auto shownA = list.chatContent.at(0);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t sections;
    };
    const std::vector<Step> steps = {
        {"a message later in the last hour", [&] { appendAt("d", 90); }, 2},
        {"a message in a new hour", [&] { appendAt("e", 125); }, 3},
        {"a message dated before the others of its hour", [&] { appendAt("f", 1); }, 3},
        {"a message in a new hour before the others", [&] { appendAt("g", -30); }, 4},
        {"a modification that keeps the date",
         [&] { ASSERT_TRUE(store()->write([&] { c->setContent(OVMessageContent::text("c2")); }).ok()); }, 4},
        {"a modification that moves the message to an earlier hour, and an append",
         [&] {
             ASSERT_TRUE(store()->write([&] { c->setSendingDate(pf::Date(hour - 50 * 60)); }).ok());
             appendAt("h", 126);
         },
         4},
        {"the only message of an hour moved out of it",
         [&] {
             auto d = store()->object<OVChatMessage>("d");
             ASSERT_TRUE(store()->write([&] { d->setSendingDate(pf::Date(hour + 130 * 60)); }).ok());
         },
         3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        settle();
        EXPECT_EQ(list.model.size(), step.sections);
        EXPECT_EQ(appendedSectionsView(list.model), appendedSectionsView(list.buildModel()));
        EXPECT_EQ(list.chatContent.size(), conversation->messages().count());
        for (std::size_t i = 0; i < list.chatContent.size(); ++i) {
            EXPECT_EQ(list.chatContent[i]->messageId(), conversation->messages().at(i)->id());
        }
    }
    // The sections were not made again: the first hour's section and the displayed form of an
    // unchanged message are the ones shown at the start.
    EXPECT_TRUE(std::find(list.model.begin(), list.model.end(), firstSection) != list.model.end());
    EXPECT_EQ(list.chatContent.at(0), shownA);
    EXPECT_EQ(screen->bubbles->animations.back(), OVCellAnimation::update) << "the last step modified only";
    EXPECT_EQ(list.chatContent.at(2)->content().logDescription(),
              OVMessageContent::text("c2").logDescription());
}

// Opening the screen reads the dates of every message for its hour sections in one query,
// leaving the stored messages that it does not show unread; the sections are those the
// stored dates make.
TEST_F(AppendedMessagesTest, theSectionsOfMessagesLeftUnreadAreThoseTheirStoredDatesMake) {
    for (int i = 0; i < 60; ++i) {
        appendAt("m" + std::to_string(i), i * 6.0);
    }
    // A message dated again after it was written, and one that a caller holds.
    ASSERT_TRUE(
        store()
            ->write([&] { store()->object<OVChatMessage>("m3")->setSendingDate(pf::Date(hour + 400 * 60)); })
            .ok());
    auto held = store()->object<OVChatMessage>("m5");
    settle();
    std::vector<std::shared_ptr<pf::RecordData>> states;
    for (std::size_t i = 0; i < conversation->messages().count(); ++i) {
        states.push_back(conversation->messages().at(i)->data());
    }
    ASSERT_TRUE(states[0]->hollow) << "written messages that nothing holds are not kept whole";
    ASSERT_FALSE(states[5]->hollow);

    auto screen = makeScreen(conversation);
    show(screen);
    auto& list = *screen->bubbleController;
    // The messages in the middle were never on screen (the list shows its first rows, then
    // its last): reading their dates left them unread.
    EXPECT_TRUE(states[29]->hollow);
    EXPECT_TRUE(states[30]->hollow);
    // The sections the stored dates make: one per hour, in time order.
    std::map<double, std::vector<std::pair<double, std::string>>> byHour;
    for (std::size_t i = 0; i < conversation->messages().count(); ++i) {
        auto message = conversation->messages().at(i);
        const double date = message->sendingDate().timeIntervalSince1970();
        byHour[pf::Calendar::current().startOfHour(message->sendingDate()).timeIntervalSince1970()]
            .emplace_back(date, message->id());
        EXPECT_EQ(list.chatContent.at(i)->createdAt().timeIntervalSince1970(), date) << i;
    }
    std::vector<std::vector<std::string>> expected;
    for (auto& [start, messages] : byHour) {
        std::stable_sort(messages.begin(), messages.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        expected.emplace_back();
        for (const auto& message : messages) {
            expected.back().push_back(message.second);
        }
    }
    const AppendedSectionsView shown = appendedSectionsView(list.model);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        EXPECT_EQ(shown[k].second, expected[k]) << k;
    }
    EXPECT_EQ(shown, appendedSectionsView(list.buildModel()));
}

}  // namespace
