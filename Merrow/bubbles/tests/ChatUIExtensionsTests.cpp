/*
 * Checks the free helper functions behind the chat screens: grouping a sequence by key, titling a
 * section by its date, fetching a typed controller from a storyboard, and working out the
 * keyboard's height. Most tests walk a table of cases and print the case on failure. Several
 * helpers read process-wide state such as the clock, time zone, locale, main bundle, system
 * version or key window. Each such test therefore puts that state in place first and calls the
 * helper afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVChatUIExtensions.hpp"
#include "platform/runtime/Clock.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

class ChatUIExtensionsTest : public pf::test::VirtualClockTest {};

// The day serves as the group key and the minute as the sort order, while the name identifies the
// element in the result.
struct Item {
    std::string name;
    int day;
    int minute;
};

// Groups the items by day, sorts each group by minute and keeps only the names. The result is a
// std::map so that it compares with the expected tables whatever container groupArrayBy returns.
std::map<int, std::vector<std::string>> namesByDay(const std::vector<Item>& items) {
    auto groups = ov::groupArrayBy(
        items, [](const Item& item) { return item.day; },
        [](const Item& a, const Item& b) { return a.minute < b.minute; });
    std::map<int, std::vector<std::string>> names;
    for (const auto& [day, group] : groups) {
        for (const auto& item : group) {
            names[day].push_back(item.name);
        }
    }
    return names;
}

TEST_F(ChatUIExtensionsTest, groupingPutsEveryElementInTheGroupOfItsKeyInSortOrder) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        std::map<int, std::vector<std::string>> expected;
    };
    // The last case fixes that sorting is stable. The comparison is a strict less-than, so equal
    // minutes rank neither way: b and d (5) come first, then a, c and f (10), then e (20), with
    // ties in input order.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one key, reversed input", {{"c", 1, 30}, {"b", 1, 20}, {"a", 1, 10}}, {{1, {"a", "b", "c"}}}},
        {"one key, mixed input", {{"b", 1, 20}, {"c", 1, 30}, {"a", 1, 10}}, {{1, {"a", "b", "c"}}}},
        {"two days in mixed order",
         {{"day2-late", 2, 50}, {"day1", 1, 40}, {"day2-early", 2, 5}},
         {{1, {"day1"}}, {2, {"day2-early", "day2-late"}}}},
        {"single elements", {{"x", 7, 0}, {"y", 3, 0}}, {{3, {"y"}}, {7, {"x"}}}},
        {"equal minutes keep their input order",
         {{"a", 1, 10}, {"b", 1, 5}, {"c", 1, 10}, {"d", 1, 5}, {"e", 1, 20}, {"f", 1, 10}},
         {{1, {"b", "d", "a", "c", "f", "e"}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesByDay(c.items), c.expected) << c.what;
    }
}

TEST_F(ChatUIExtensionsTest, groupingWorksOnAnySequenceAndKeyType) {
    const std::vector<std::string> words{"pear", "apple", "plum", "avocado", "banana"};
    auto groups = ov::groupArrayBy(
        words, [](const std::string& word) { return word.substr(0, 1); },
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // Checked before the lookups below, because indexing a map with a missing key would add it and
    // change the count.
    ASSERT_EQ(groups.size(), 3u);
    // Both words have four letters, so this group again relies on ties keeping their input order.
    EXPECT_EQ(groups["p"], (std::vector<std::string>{"pear", "plum"}));
    EXPECT_EQ(groups["a"], (std::vector<std::string>{"apple", "avocado"}));
    EXPECT_EQ(groups["b"], (std::vector<std::string>{"banana"}));
}

// Seconds since 1970 of a UTC date and time.
double utc(int year, int month, int day, int hour, int minute) {
    // Days from 1970-01-01 to the given civil date (proleptic Gregorian).
    const int y = month <= 2 ? year - 1 : year;
    // The calendar repeats every 400 years, which is 146097 days. Plain division rounds toward
    // zero, so this holds for years from 0 on.
    const int era = y / 400;
    const int yoe = y - era * 400;
    // Day of a year that starts on 1 March, which puts the leap day last, where it shifts no other
    // month. January counts as month 10: for 6 January, (153 * 10 + 2) / 5 is 306, plus 6 less 1
    // gives 311.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // Adds a leap day for every fourth year of the era but not for the hundreds. For January 2021,
    // y is 2020 and yoe is 20, so 7300 + 5 - 0 + 311 gives 7616.
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970. For 6 January 2021: 5
    // * 146097 + 7616 - 719468 = 18633.
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    return static_cast<double>(days) * 86400 + hour * 3600 + minute * 60;
}

TEST_F(ChatUIExtensionsTest, sectionTitleDependsOnTheDayOfTheDateInTheLocalZoneAndLocale) {
    // Now: Wednesday 6 January 2021, 15:00 UTC.
    clock.advance(utc(2021, 1, 6, 15, 0) - pf::Clock::kDefaultVirtualEpoch);
    // Every expected title below is relative to this moment, so the test stops here if the clock
    // did not land on it.
    ASSERT_DOUBLE_EQ(pf::Date::now().timeIntervalSince1970(), utc(2021, 1, 6, 15, 0));
    // A narrow no-break space, which the English times carry before AM and PM. It is named because
    // it looks like an ordinary blank in an editor.
    const std::string nb = "\u202f";
    struct Case {
        const char* zone;
        const char* locale;
        double date;
        std::string expected;
    };
    // The calendar day decides, not the distance from now: 23:59 on the 6th is still ahead and
    // counts as today. The week's edge is tested to the minute, with Sunday the 3rd at 0:00 inside
    // the US week and 23:59 the day before outside it. In French the same Sunday falls before a
    // week that starts on Monday the 4th.
    const std::vector<Case> cases = {
        // Today: the time alone.
        {"UTC", "en_US", utc(2021, 1, 6, 9, 30), "9:30" + nb + "AM"},
        {"UTC", "en_US", utc(2021, 1, 6, 23, 59), "11:59" + nb + "PM"},
        // Yesterday: the relative text, a blank, the time.
        {"UTC", "en_US", utc(2021, 1, 5, 9, 30), "Yesterday 9:30" + nb + "AM"},
        // Earlier this week (Sunday to Saturday in the US): weekday and time, no blank.
        {"UTC", "en_US", utc(2021, 1, 4, 9, 30), "Monday9:30" + nb + "AM"},
        {"UTC", "en_US", utc(2021, 1, 3, 0, 0), "Sunday12:00" + nb + "AM"},
        // Before this week: weekday, month and day, a blank, the time.
        {"UTC", "en_US", utc(2021, 1, 2, 23, 59), "Sat, January 2 11:59" + nb + "PM"},
        {"UTC", "en_US", utc(2020, 12, 25, 18, 5), "Fri, December 25 6:05" + nb + "PM"},
        // New York is at 10:00 on the 6th: 03:30 UTC is 22:30 on the 5th there.
        {"America/New_York", "en_US", utc(2021, 1, 6, 3, 30), "Yesterday 10:30" + nb + "PM"},
        {"America/New_York", "en_US", utc(2021, 1, 6, 14, 0), "9:00" + nb + "AM"},
        // Tokyo is already at 00:00 on the 7th: 14:30 UTC on the 6th was yesterday there.
        {"Asia/Tokyo", "en_US", utc(2021, 1, 6, 14, 30), "Yesterday 11:30" + nb + "PM"},
        {"Asia/Tokyo", "en_US", utc(2021, 1, 6, 15, 0), "12:00" + nb + "AM"},
        // French: 24-hour times, weeks from Monday, French day and month names.
        {"UTC", "fr_FR", utc(2021, 1, 6, 9, 30), "09:30"},
        {"UTC", "fr_FR", utc(2021, 1, 4, 9, 30), "lundi09:30"},
        {"UTC", "fr_FR", utc(2021, 1, 3, 9, 30), "dim. 3 janvier 09:30"},
    };
    for (const auto& c : cases) {
        // formatted() takes nothing but the date, so zone and locale have to be made current
        // before each call.
        pf::TimeZone::setCurrent(pf::TimeZone(c.zone));
        pf::Locale::setCurrent(pf::Locale(c.locale));
        EXPECT_EQ(ov::formatted(pf::Date(c.date)), c.expected) << c.zone << " " << c.locale;
    }
}

// The mark records which storyboard and which scene built the controller, so a test can tell where
// it came from.
class MarkedController : public pf::UIViewController {
public:
    explicit MarkedController(std::string mark) : mark(std::move(mark)) {}
    std::string mark;
};
// Unrelated to MarkedController, so that asking for a MarkedController in the "Other" scene meets
// the wrong class.
class OtherController : public pf::UIViewController {};

class TypedStoryboardTest : public ChatUIExtensionsTest {
protected:
    // Registers a storyboard called "Screens" for both host and library, differing only in the
    // marks. The empty bundle is registered without one, which is what forces the fallback to the
    // main bundle.
    TypedStoryboardTest() {
        pf::Bundle::setMain(host);
        pf::Bundle::registerBundle(library);
        pf::Bundle::registerBundle(empty);
        pf::UIStoryboard::registerStoryboard(host->name(), "Screens", definition("host"));
        pf::UIStoryboard::registerStoryboard(library->name(), "Screens", definition("library"));
    }

    static pf::UIStoryboard::Definition definition(const std::string& mark) {
        pf::UIStoryboard::Definition definition;
        // The lambda copies the mark, because it runs long after this function and its argument
        // are gone.
        definition.scenes["First"] = {
            [mark] { return std::make_shared<MarkedController>(mark + " first"); }, {}, {}};
        definition.scenes["Second"] = {
            [mark] { return std::make_shared<MarkedController>(mark + " second"); }, {}, {}};
        definition.scenes["Other"] = {[] { return std::make_shared<OtherController>(); }, {}, {}};
        definition.initialScene = "First";
        return definition;
    }

    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<pf::Bundle> library = pf::Bundle::inMemory("Library", "com.example.library");
    std::shared_ptr<pf::Bundle> empty = pf::Bundle::inMemory("Empty", "com.example.empty");
};

TEST_F(TypedStoryboardTest, typedControllerComesFromTheGivenBundleElseFromTheMainBundle) {
    struct Case {
        std::shared_ptr<pf::Bundle> bundle;
        std::optional<std::string> scene;
        std::string expected;
    };
    // Without a scene name the storyboard's initial scene "First" is used. The empty bundle has no
    // "Screens", so its case ends at the host, as does the one with no bundle at all.
    for (const auto& c :
         {Case{library, std::nullopt, "library first"}, Case{library, "Second", "library second"},
          Case{empty, "Second", "host second"}, Case{nullptr, std::nullopt, "host first"}}) {
        auto controller = ov::controller<MarkedController>("Screens", c.scene, c.bundle);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->mark, c.expected);
        // Fetching a controller must not load its view yet.
        EXPECT_FALSE(controller->isViewLoaded());
    }
}

TEST_F(TypedStoryboardTest, typedControllerStopsOnPackagingErrors) {
    // The scene exists here but builds an OtherController; in the next check the storyboard exists
    // but has no such scene.
    EXPECT_THROW(ov::controller<MarkedController>("Screens", std::string("Other"), library),
                 pf::ProgrammingError);
    EXPECT_THROW(ov::controller<MarkedController>("Screens", std::string("Missing"), library),
                 pf::ProgrammingError);
    // Neither the library nor the host has this storyboard, so the fallback finds nothing either.
    EXPECT_THROW(ov::controller<MarkedController>("Nowhere", std::nullopt, library), pf::ProgrammingError);
    pf::UIStoryboard::Definition noInitial = definition("bare");
    // Without an initial scene, a call that names no scene has nothing to pick.
    noInitial.initialScene.reset();
    pf::UIStoryboard::registerStoryboard(library->name(), "Bare", noInitial);
    EXPECT_THROW(ov::controller<MarkedController>("Bare", std::nullopt, library), pf::ProgrammingError);
}

TEST_F(ChatUIExtensionsTest, keyboardHeightIsTheEndFrameLessTheKeyWindowsBottomInset) {
    // Builds a keyboard notification around the given info, so the cases below differ in nothing
    // else.
    const auto keyboard = [](pf::UserInfo info) {
        pf::Notification notification;
        notification.name = pf::kUIKeyboardWillShowNotification;
        notification.userInfo = std::move(info);
        return notification;
    };
    const pf::Rect frame{0, 180, 320, 300};
    // Unusable info gives a height of 0 and no error. The three cases are empty info, info without
    // the end frame key, and that key holding a plain number where a rectangle is expected.
    EXPECT_DOUBLE_EQ(ov::keyboardHeight(keyboard({})), 0);
    EXPECT_DOUBLE_EQ(ov::keyboardHeight(keyboard({{"other", frame}})), 0);
    EXPECT_DOUBLE_EQ(ov::keyboardHeight(keyboard({{pf::kUIKeyboardFrameEndUserInfoKey, 300.0}})), 0);

    struct Case {
        int osMajor;
        bool keyWindow;
        double expected;
    };
    // With a key window the bottom inset of 34 comes off the 300: 300 - 34 = 266, and the top
    // inset of 44 plays no part. Safe areas exist from iOS 11 on, so on 10 the full height stays.
    for (const auto& c :
         {Case{13, false, 300}, Case{13, true, 266}, Case{11, true, 266}, Case{10, true, 300}}) {
        SCOPED_TRACE(testing::Message() << "os " << c.osMajor << " key window " << c.keyWindow);
        pf::PlatformInfo::current().osMajor = c.osMajor;
        // Declared outside the if so that the window is still alive when the height is computed.
        std::shared_ptr<pf::UIWindow> window;
        if (c.keyWindow) {
            window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
            window->setSafeAreaInsets(pf::EdgeInsets{44, 0, 34, 0});
            window->makeKeyAndVisible();
        }
        EXPECT_DOUBLE_EQ(ov::keyboardHeight(keyboard({{pf::kUIKeyboardFrameEndUserInfoKey, frame}})),
                         c.expected);
        if (window) {
            // Clears the key window so that it does not carry over into the next case or a later
            // test.
            pf::UIApplication::shared().setKeyWindow(nullptr);
        }
    }
}

}  // namespace
