/*
 * Checks a table controller that shows chat messages in sections, using a subclass that groups
 * them by local hour. Messages go into the subclass, an update turns them into a model of titled
 * sections, registers the cells and reloads the table, and the table then asks for cells and
 * heights by index path. Test cells have a settable height and remember which bundle's nib made
 * them, so both sizing and nib lookup can be observed. Model, registration and reload have to
 * follow in that order. The tests cover grouping in several time zones, lookups, height estimates,
 * nib precedence and what the base class leaves to subclasses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVChatUIExtensions.hpp"
#include "Merrow/bubbles/OVSectionsMessagesTableViewController.hpp"
#include "Merrow/content/OVStandardMessage.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"
#include "platform/values/Calendar.hpp"

namespace {

// A cell whose content is as high as `setHeight` asks; `origin` tells which nib made it.
class HeightCell : public pf::UITableViewCell {
public:
    using pf::UITableViewCell::UITableViewCell;
    std::string origin;
    // Gives the content view a height through Auto Layout. The first call pins a spacer to the
    // content view's top and bottom and fixes the spacer's height, so the self-sizing row has to
    // take that height. Later calls change the constant alone.
    void setHeight(pf::CGFloat height) {
        if (!m_spacer) {
            m_spacer = pf::UIView::make();
            // Without this the spacer's autoresizing mask would add constraints of its own, which
            // would clash with the ones below.
            m_spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
            contentView()->addSubview(m_spacer);
            m_spacer->topAnchor().constraint(contentView()->topAnchor())->setActive(true);
            m_spacer->bottomAnchor().constraint(contentView()->bottomAnchor())->setActive(true);
            m_spacer->leadingAnchor().constraint(contentView()->leadingAnchor())->setActive(true);
            m_height = m_spacer->heightAnchor().constraint(height);
            m_height->setActive(true);
        }
        // Also runs for a reused cell, whose constraint still holds the height of the row it
        // showed before.
        m_height->setConstant(height);
    }

private:
    std::shared_ptr<pf::UIView> m_spacer;
    // Kept so that a later height can change this constraint. A second one beside it would
    // conflict with the first.
    std::shared_ptr<pf::NSLayoutConstraint> m_height;
};

// A message that asks for a different cell from the standard one, so that one table can hold cells
// from two nibs.
class CustomMessage : public OVStandardMessage {
public:
    using OVStandardMessage::OVStandardMessage;
    const std::string& cellIdentifier() const override {
        // Static because the method returns a reference, which has to outlive the call.
        static const std::string identifier = "CustomCell";
        return identifier;
    }
};

// Groups its messages by the local hour of their creation, titled like the bubble list, and
// gives each row the height set for its message id (60 unless told).
class HourTable : public OVSectionsMessagesTableViewController {
public:
    std::vector<std::shared_ptr<OVMessage>> messages;
    std::map<std::string, pf::CGFloat> heights;

    // Rebuilds the sections from the message list without touching the table. Messages are keyed
    // by the start of their local hour, the keys are sorted, and each group becomes one section.
    // An empty list gives no sections.
    std::vector<std::shared_ptr<OVMessagesSection>> buildModel() override {
        // Made on each build, so that the hours follow the time zone in force at that moment.
        const pf::Calendar calendar;
        auto groups = ov::groupArrayBy(
            messages,
            [&calendar](const std::shared_ptr<OVMessage>& message) {
                // The key is a full point in time and not an hour number, so equal hours on
                // different days stay apart. In UTC, 10:05 and 10:55 on the 1st both give 10:00
                // that day, while 09:10 on the 5th gets a key of its own.
                return calendar.startOfHour(message->createdAt()).timeIntervalSince1970();
            },
            [](const std::shared_ptr<OVMessage>& a, const std::shared_ptr<OVMessage>& b) {
                return a->createdAt() < b->createdAt();
            });
        std::vector<double> keys;
        for (const auto& [key, group] : groups) {
            keys.push_back(key);
        }
        // Sorting the start times puts the sections in time order, whatever order the messages or
        // the groups came in.
        std::sort(keys.begin(), keys.end());
        std::vector<std::shared_ptr<OVMessagesSection>> sections;
        for (double key : keys) {
            auto& group = groups[key];
            // The title comes from the group's first message and not from the hour: a group of
            // 10:05 and 10:55 is headed 10:05. A group exists because some message had its key, so
            // front() has an element to return.
            sections.push_back(
                std::make_shared<OVMessagesSection>(ov::formatted(group.front()->createdAt()), group));
        }
        return sections;
    }

    // Finds the message through the controller's own lookup and lets it choose the cell by its
    // identifier. That identifier has to be registered before the table asks for the row.
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& table,
                                                      const pf::IndexPath& indexPath) override {
        auto message = msg(indexPath);
        auto cell = table.dequeueReusableCell<HeightCell>(message->cellIdentifier(), indexPath);
        auto found = heights.find(message->messageId());
        // Set on both branches, since a reused cell would otherwise keep another message's height.
        cell->setHeight(found != heights.end() ? found->second : 60);
        return cell;
    }

    // Brings model and table into step. The model comes first because the row callbacks read it,
    // and the cells must be registered before the reload leads to dequeuing. The final layout
    // creates the visible rows at once, so a test can read cells and heights straight afterwards.
    void update() {
        model = buildModel();
        registerCells();
        tableView->reloadData();
        tableView->layoutIfNeeded();
    }
};

class SectionsMessagesTableTest : public pf::test::VirtualClockTest {
protected:
    // Registers both nibs in the framework's bundle, leaving the host without any, so a test can
    // add a host nib to see which one wins. Asking for the controller's view loads it, which is
    // what creates the table view used by the tests.
    SectionsMessagesTableTest() {
        pf::Bundle::setMain(host);
        registerCell(ov::MerrowBundle(), "NKStandardBubbleCell", "framework");
        registerCell(ov::MerrowBundle(), "CustomCell", "framework");
        window->makeKeyAndVisible();
        window->setRootViewController(table);
        table->view()->setFrame(window->bounds());
        table->view()->layoutIfNeeded();
    }

    static void registerCell(const std::shared_ptr<pf::Bundle>& bundle, const std::string& name,
                             const std::string& origin) {
        pf::UINib::registerNib(
            name,
            [origin](const std::shared_ptr<pf::UIResponder>&) {
                auto cell = pf::UIView::make<HeightCell>(pf::UITableViewCellStyle::default_, std::nullopt);
                cell->origin = origin;
                return std::vector<std::shared_ptr<pf::UIView>>{cell};
            },
            bundle);
    }

    std::shared_ptr<OVMessage> message(const std::string& id, double secondsSince1970,
                                       const std::shared_ptr<OVChatUser>& sender, bool custom = false) {
        auto content = OVMessageContent::text("message " + id);
        if (custom) {
            return std::make_shared<CustomMessage>(id, pf::Date(secondsSince1970), sender, content,
                                                   std::nullopt, false);
        }
        return std::make_shared<OVStandardMessage>(id, pf::Date(secondsSince1970), sender, content,
                                                   std::nullopt, false);
    }

    // Lists the message ids of one section in row order. The call to at() throws for a section
    // that does not exist instead of reading past the model.
    std::vector<std::string> ids(long section) const {
        std::vector<std::string> out;
        for (const auto& m : table->model.at(static_cast<std::size_t>(section))->messages) {
            out.push_back(m->messageId());
        }
        return out;
    }

    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<HourTable> table = std::make_shared<HourTable>();
    std::shared_ptr<OVChatUser> bot = std::make_shared<OVChatUser>();
    std::shared_ptr<OVChatUser> user = std::make_shared<OVChatUser>("me", "Me", true);
    // 2021-01-01T00:00:00Z, the virtual clock's start: a Friday.
    const double t0 = pf::Clock::kDefaultVirtualEpoch;
};

TEST_F(SectionsMessagesTableTest, viewLoadMakesAGroupedTableOverTheViewWithTheControllerBehindIt) {
    ASSERT_NE(table->tableView, nullptr);
    EXPECT_EQ(table->tableView->style(), pf::UITableViewStyle::grouped);
    EXPECT_EQ(table->tableView->superview(), table->view());
    EXPECT_EQ(table->tableView->frame(), table->view()->bounds());
    EXPECT_EQ(table->tableView->delegate().get(), static_cast<pf::UITableViewDelegate*>(table.get()));
    EXPECT_EQ(table->tableView->dataSource().get(), static_cast<pf::UITableViewDataSource*>(table.get()));

    // No model: no sections, no message found, and content shorter than the table.
    table->update();
    EXPECT_EQ(table->tableView->numberOfSections(), 0);
    EXPECT_EQ(table->indexPath("a"), std::nullopt);
    EXPECT_LT(table->maxContentOffsetY(), 0);
}

TEST_F(SectionsMessagesTableTest, messagesAreGroupedByLocalHourWithTheTitleOfTheFirstMessage) {
    // Now: Wednesday 6 January 2021, 15:00 UTC.
    clock.advance(5 * 86400 + 15 * 3600);
    const double now = t0 + 5 * 86400 + 15 * 3600;
    // A narrow no-break space, which stands between the time and AM or PM in the titles.
    const std::string nb = "\u202f";
    struct Case {
        const char* zone;
        std::vector<std::vector<std::string>> sections;
        std::vector<std::string> titles;
    };
    // Given out of order: three this afternoon, one at 9:10 yesterday, two at 10:05 and
    // 10:55 on the 1st, and one at 09:40 half an hour before the half-hour zone's 10:10.
    table->messages = {
        message("d", now - 1800, bot),                        // 14:30 on the 6th
        message("a", t0 + 10 * 3600 + 5 * 60, user),          // 10:05 on the 1st
        message("e", now - 600, user),                        // 14:50
        message("c", now - 86400 - 5 * 3600 - 50 * 60, bot),  // 09:10 on the 5th
        message("b", t0 + 10 * 3600 + 55 * 60, bot),          // 10:55 on the 1st
        message("f", now - 3600 - 30 * 60, bot),              // 13:30 on the 6th
    };
    // The same six messages are regrouped for each zone. Tehran is 3 hours 30 minutes ahead in
    // January, so 10:05 UTC becomes 13:35 and 10:55 becomes 14:25. The pair that shares an hour in
    // UTC is split there, giving five sections in place of four.
    for (const Case& c : {
             Case{"UTC",
                  {{"a", "b"}, {"c"}, {"f"}, {"d", "e"}},
                  {"Fri, January 1 10:05" + nb + "AM", "Yesterday 9:10" + nb + "AM", "1:30" + nb + "PM",
                   "2:30" + nb + "PM"}},
             // Half an hour ahead: 10:05 and 10:55 UTC fall in two local hours; 13:30 and
             // 14:30 UTC are 17:00 and 18:00, 14:50 UTC is 18:20.
             Case{"Asia/Tehran",
                  {{"a"}, {"b"}, {"c"}, {"f"}, {"d", "e"}},
                  {"Fri, January 1 1:35" + nb + "PM", "Fri, January 1 2:25" + nb + "PM",
                   "Yesterday 12:40" + nb + "PM", "5:00" + nb + "PM", "6:00" + nb + "PM"}},
             // New York, five hours behind: 09:10 UTC on the 5th is 04:10 there, still
             // yesterday, and 14:30 and 14:50 UTC share the local hour of 9.
             Case{"America/New_York",
                  {{"a", "b"}, {"c"}, {"f"}, {"d", "e"}},
                  {"Fri, January 1 5:05" + nb + "AM", "Yesterday 4:10" + nb + "AM", "8:30" + nb + "AM",
                   "9:30" + nb + "AM"}},
             // Kiritimati, fourteen hours ahead, is already at 05:00 on Thursday the 7th: the
             // 1st there is Saturday the 2nd, 09:10 UTC on the 5th is 23:10 on Tuesday of this
             // week, and this afternoon in UTC is early today.
             Case{"Pacific/Kiritimati",
                  {{"a", "b"}, {"c"}, {"f"}, {"d", "e"}},
                  {"Sat, January 2 12:05" + nb + "AM", "Tuesday11:10" + nb + "PM", "3:30" + nb + "AM",
                   "4:30" + nb + "AM"}},
         }) {
        SCOPED_TRACE(c.zone);
        // The zone has to change before the update, since both the grouping and the titles are
        // worked out while the model is built.
        pf::TimeZone::setCurrent(pf::TimeZone(c.zone));
        table->update();
        // An assertion and not an expectation: the loop below indexes the model by the expected
        // sections and would run past its end if there were fewer.
        ASSERT_EQ(table->tableView->numberOfSections(), static_cast<long>(c.sections.size()));
        for (std::size_t s = 0; s < c.sections.size(); ++s) {
            EXPECT_EQ(ids(static_cast<long>(s)), c.sections[s]);
            EXPECT_EQ(table->tableView->numberOfRows(static_cast<long>(s)),
                      static_cast<long>(c.sections[s].size()));
            EXPECT_EQ(table->model[s]->title, c.titles[s]);
        }
    }
}

TEST_F(SectionsMessagesTableTest, lookUpsFindTheFirstMessageAndStayInsideTheirSection) {
    // Hours are 3600 seconds long, so offsets 60 to 180 fall in the first section, 3660 and 3720
    // in the second and 7260 in the third. The id "dup" occurs in the first two on purpose.
    table->messages = {
        message("1", t0 + 60, bot),      message("2", t0 + 120, bot),   message("dup", t0 + 180, user),
        message("dup", t0 + 3660, user), message("5", t0 + 3720, user), message("6", t0 + 7260, user),
    };
    table->update();
    ASSERT_EQ(table->model.size(), 3u);
    EXPECT_EQ(table->indexPath("1"), pf::IndexPath::forItem(0, 0));
    // With the same id in two sections, the search returns the earlier one, the third row of
    // section 0, and not the first row of section 1.
    EXPECT_EQ(table->indexPath("dup"), pf::IndexPath::forItem(2, 0));
    EXPECT_EQ(table->indexPath("5"), pf::IndexPath::forItem(1, 1));
    EXPECT_EQ(table->indexPath("nowhere"), std::nullopt);
    EXPECT_EQ(table->msg(pf::IndexPath::forRow(0, 2))->messageId(), "6");

    struct Case {
        pf::IndexPath at;
        const char* next;
        bool sameSender;
    };
    for (const Case& c : {
             Case{pf::IndexPath::forRow(0, 0), "2", true},     // bot then bot
             Case{pf::IndexPath::forRow(1, 0), "dup", false},  // bot then user
             Case{pf::IndexPath::forRow(2, 0), nullptr,
                  false},  // last row: the next section is not looked at
             Case{pf::IndexPath::forRow(0, 1), "5", true},
             Case{pf::IndexPath::forRow(1, 1), nullptr, false},
             Case{pf::IndexPath::forRow(0, 2), nullptr, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.at.section << "." << c.at.row);
        auto next = table->getNextSectionMessage(c.at);
        if (c.next) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->messageId(), c.next);
        } else {
            EXPECT_EQ(next, nullptr);
        }
        // Without a next message in the section the answer is false. Row 2 of section 0 shows
        // this: the following section begins with the same user, yet the result is no match.
        EXPECT_EQ(table->haveSameSenderThanNext(c.at), c.sameSender);
    }
}

TEST_F(SectionsMessagesTableTest, rowsSizeThemselvesAndTheirLastHeightBecomesTheEstimate) {
    auto& tableView = *table->tableView;
    EXPECT_EQ(table->heightForRowAt(tableView, {0, 0}), pf::UITableViewAutomaticDimension);
    EXPECT_EQ(table->heightForHeaderInSection(tableView, 0), 30);
    EXPECT_EQ(table->estimatedHeightForHeaderInSection(tableView, 0), 30);
    const auto footer = table->heightForFooterInSection(tableView, 0);
    ASSERT_TRUE(footer);
    EXPECT_GT(*footer, 0);
    // The smallest positive normal double: the footer takes no visible room, yet its height still
    // counts as greater than zero.
    EXPECT_DOUBLE_EQ(*footer, 2.2250738585072014e-308);

    // No row has been shown yet, so the estimate is the fallback of 100.
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 1}), 100);
    table->messages = {message("a", t0 + 60, bot), message("b", t0 + 120, bot)};
    table->heights = {{"a", 48}, {"b", 130}};
    table->update();
    EXPECT_EQ(tableView.rectForRow({0, 1}).size.height, 130);
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 0}), 48);
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 1}), 130);
    // Section 1 has not been shown, so its estimate stays at the fallback even though section 0
    // now has measured heights.
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {1, 0}), 100);
    EXPECT_GT(table->maxContentOffsetY(), -568);

    // An update puts another message at (0, 1): its estimate is still the height seen there.
    table->messages = {message("a", t0 + 60, bot), message("x", t0 + 90, user), message("b", t0 + 120, bot)};
    table->heights["x"] = 75;
    // The steps of an update are taken one at a time here, so the estimate can be read after the
    // model has changed but before the table has laid out its new rows.
    table->model = table->buildModel();
    // The heights are remembered by index path and not by message. Position (0, 1) now belongs to
    // "x", which wants 75, but still reports the 130 measured for "b".
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 1}), 130);
    table->registerCells();
    tableView.reloadData();
    tableView.layoutIfNeeded();
    EXPECT_EQ(tableView.numberOfRows(0), 3);
    // Showing the new rows overwrites the remembered heights: "x" brings 75 to (0, 1), and "b"
    // takes its 130 along to (0, 2).
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 1}), 75);
    EXPECT_EQ(table->estimatedHeightForRowAt(tableView, {0, 2}), 130);
}

TEST_F(SectionsMessagesTableTest, cellNibsAreTheHostsFirstThenTheFrameworks) {
    // The host supplies the standard cell but no custom one, so a single table shows both the
    // host's precedence and the fallback to the framework.
    registerCell(host, "NKStandardBubbleCell", "host");
    table->messages = {message("a", t0 + 60, bot), message("b", t0 + 120, bot, true),
                       message("c", t0 + 180, bot)};
    table->update();
    // Three rows of 60 fit in the 568-point window, so the table has live cells to return for
    // these index paths.
    auto standard = std::dynamic_pointer_cast<HeightCell>(table->tableView->cellForRow({0, 0}));
    auto custom = std::dynamic_pointer_cast<HeightCell>(table->tableView->cellForRow({0, 1}));
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(standard->origin, "host");
    EXPECT_EQ(custom->origin, "framework");
    EXPECT_EQ(standard->reuseIdentifier(), "NKStandardBubbleCell");
    EXPECT_EQ(custom->reuseIdentifier(), "CustomCell");
}

TEST_F(SectionsMessagesTableTest, baseControllerLeavesGroupingAndCellsToItsSubclass) {
    auto base = std::make_shared<OVSectionsMessagesTableViewController>();
    EXPECT_EQ(base->tableView, nullptr);
    EXPECT_TRUE(base->model.empty());
    EXPECT_EQ(base->style, pf::UITableViewStyle::grouped);
    // Building the model and registering cells are left to subclasses, and calling them on the
    // base is reported as a programming error.
    EXPECT_THROW(base->buildModel(), pf::ProgrammingError);
    EXPECT_THROW(base->registerCells(), pf::ProgrammingError);
    // Loading the view needs neither a model nor registered cells, so it works on the base class.
    // The table it creates is needed for the next check.
    base->loadViewIfNeeded();
    EXPECT_THROW(base->cellForRowAt(*base->tableView, {0, 0}), pf::ProgrammingError);

    auto plain = std::make_shared<OVSectionsMessagesTableViewController>();
    // The style has to be chosen before the view loads, because the table view is created with it
    // at that point.
    plain->style = pf::UITableViewStyle::plain;
    plain->loadViewIfNeeded();
    EXPECT_EQ(plain->tableView->style(), pf::UITableViewStyle::plain);
}

}  // namespace
