/*
 * Checks the two text parsers of the demo host without starting a host: command-line arguments
 * become options, and a script becomes a list of steps. A script parses either to steps that carry
 * their line number or to an error that begins with the line at fault. Most tests run a table of
 * one-line scripts through parseScript and compare the fields of the resulting step; some also
 * pass the step to describe, which turns it back into script text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/demo_host/DemoApp.hpp"
#include "apps/demo_host/DemoScript.hpp"

namespace demo_host {
namespace {

// The same error string goes into both failing calls and is compared whole each time, so a later
// failure has to replace the earlier message and not add to it. An empty value and a missing one
// are told apart: the first gets advice on what to give, the second only the option's name.
TEST(DemoHostArguments, refusesAnEmptyHomeAndAnOptionWithoutItsValue) {
    std::string error;
    auto options = parseArguments({"--headless", "--home", "kept", "--scale", "1"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->home, "kept");
    EXPECT_FALSE(parseArguments({"--home", ""}, error));
    EXPECT_EQ(
        error,
        "The option --home needs a folder, not an empty name: give the folder to keep the store and the "
        "bots in, or leave the option out for the default one.");
    EXPECT_FALSE(parseArguments({"--home"}, error));
    EXPECT_EQ(error, "The option --home needs a value.");
}

TEST(DemoScript, readsEveryKindOfStep) {
    struct Case {
        std::string line;
        Step::Kind kind;
        std::string text;
        // The meaning of dx depends on the kind of step: a distance for scroll and drag, the
        // seconds for wait, and the timeout for wait-until, which is Step::kDefaultTimeout when
        // the line gives none.
        double dx;
        double dy;
    };
    const Case cases[] = {
        {"tap \"Welcome\"", Step::Kind::tapText, "Welcome", 0, 0},
        {"tap \"say \\\"hi\\\" \\\\ bye\"", Step::Kind::tapText, "say \"hi\" \\ bye", 0, 0},
        {"tap #send", Step::Kind::tapIdentifier, "send", 0, 0},
        {"type \"Ada Lovelace\"", Step::Kind::type, "Ada Lovelace", 0, 0},
        {"scroll 0 -120.5", Step::Kind::scroll, "", 0, -120.5},
        {"wait 1.5", Step::Kind::wait, "", 1.5, 0},
        {"wait-until input", Step::Kind::waitUntil, "", Step::kDefaultTimeout, 0},
        {"wait-until idle 4", Step::Kind::waitUntil, "", 4, 0},
        {"wait-until text \"It's over\" 12", Step::Kind::waitUntil, "It's over", 12, 0},
        {"  shot launcher-1.b  ", Step::Kind::shot, "launcher-1.b", 0, 0},
        {"drag \"Year\" 0 -120", Step::Kind::drag, "Year", 0, -120},
        {"drag #wheel.0 -5.5 80 1.5", Step::Kind::drag, "wheel.0", -5.5, 80},
        {"move #list", Step::Kind::move, "list", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto steps = parseScript(c.line);
        ASSERT_TRUE(steps.ok()) << steps.error().localizedDescription;
        // This has to stop the test on a wrong count, since front() on an empty list is undefined.
        ASSERT_EQ(steps->size(), 1u);
        const Step& step = steps->front();
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.text, c.text);
        EXPECT_DOUBLE_EQ(step.dx, c.dx);
        EXPECT_DOUBLE_EQ(step.dy, c.dy);
        EXPECT_EQ(step.line, 1);
    }
}

// A target is a quoted text, #identifier or @X,Y; a drag's time is 0.3 s unless given.
TEST(DemoScript, readsTargetsAndDragTimes) {
    struct Case {
        std::string line;
        Step::Kind kind;
        Step::Target target;
        std::string text;
        double x;
        double y;
        // The default of 0.3 stands in tap and move steps too, though their lines cannot give a
        // time.
        double seconds;
        std::string described;
    };
    // The last column is what describe writes. It spells out a drag's time even when the script
    // left it out, so "drag #send 5 0" comes back as "drag #send 5 0 0.3", and it writes whole
    // numbers without decimals.
    const Case cases[] = {
        {"tap @187.5,400", Step::Kind::tapPoint, Step::Target::point, "", 187.5, 400, 0.3, "tap @187.5,400"},
        {"tap \"OK\"", Step::Kind::tapText, Step::Target::text, "OK", 0, 0, 0.3, "tap \"OK\""},
        {"drag @10,20 0 -50", Step::Kind::drag, Step::Target::point, "", 10, 20, 0.3,
         "drag @10,20 0 -50 0.3"},
        {"drag \"1990\" 0 30 2", Step::Kind::drag, Step::Target::text, "1990", 0, 0, 2,
         "drag \"1990\" 0 30 2"},
        {"drag #send 5 0", Step::Kind::drag, Step::Target::identifier, "send", 0, 0, 0.3,
         "drag #send 5 0 0.3"},
        {"move @0,0", Step::Kind::move, Step::Target::point, "", 0, 0, 0.3, "move @0,0"},
        {"move \"Test\"", Step::Kind::move, Step::Target::text, "Test", 0, 0, 0.3, "move \"Test\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto steps = parseScript(c.line);
        ASSERT_TRUE(steps.ok()) << steps.error().localizedDescription;
        ASSERT_EQ(steps->size(), 1u);
        const Step& step = steps->front();
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.target, c.target);
        EXPECT_EQ(step.text, c.text);
        EXPECT_DOUBLE_EQ(step.x, c.x);
        EXPECT_DOUBLE_EQ(step.y, c.y);
        EXPECT_DOUBLE_EQ(step.seconds, c.seconds);
        EXPECT_EQ(describe(step), c.described);
    }
}

TEST(DemoScript, readsKeysAndConditions) {
    auto steps = parseScript(
        "# answers\n\nkey return\nkey backspace\nkey escape\nwait-until end-of-bot 60\nwait-until input 3\n");
    ASSERT_TRUE(steps.ok()) << steps.error().localizedDescription;
    ASSERT_EQ(steps->size(), 5u);
    EXPECT_EQ((*steps)[0].key, Step::Key::returnKey);
    EXPECT_EQ((*steps)[0].line, 3);
    EXPECT_EQ((*steps)[1].key, Step::Key::backspace);
    EXPECT_EQ((*steps)[2].key, Step::Key::escape);
    EXPECT_EQ((*steps)[3].condition, Step::Condition::endOfBot);
    EXPECT_DOUBLE_EQ((*steps)[3].dx, 60);
    EXPECT_EQ((*steps)[4].condition, Step::Condition::input);
    // The timeout of 60 is kept in the step, yet describe leaves it out, unlike a drag's time.
    EXPECT_EQ(describe((*steps)[3]), "wait-until end-of-bot");
}

// Each name must survive the round trip from script to key and back through describe. In a script
// "delete" erases forward and is a different key from "backspace".
TEST(DemoScript, readsTheKeysThatMoveTheCaretAndErase) {
    const std::vector<std::pair<std::string, Step::Key>> keys = {{"delete", Step::Key::deleteForward},
                                                                 {"left", Step::Key::left},
                                                                 {"right", Step::Key::right},
                                                                 {"up", Step::Key::up},
                                                                 {"down", Step::Key::down},
                                                                 {"home", Step::Key::home},
                                                                 {"end", Step::Key::end}};
    for (const auto& [name, key] : keys) {
        auto steps = parseScript("key " + name + "\n");
        ASSERT_TRUE(steps.ok()) << name;
        ASSERT_EQ(steps->size(), 1u);
        EXPECT_EQ((*steps)[0].key, key);
        EXPECT_EQ(describe((*steps)[0]), "key " + name);
    }
    EXPECT_FALSE(parseScript("key \"left\"\n").ok()) << "a key is named, not quoted";
    EXPECT_FALSE(parseScript("key pageup\n").ok());
}

TEST(DemoScript, namesTheLineOfTheFirstFault) {
    struct Case {
        std::string script;
        std::string error;
    };
    // Several rows sit at or just past a limit: a drag of 0 or 61 seconds, a wait of -1 and a
    // timeout of 0 are all refused. A shot's name may hold neither a slash nor a leading dot,
    // while a dot further in, as in "launcher-1.b", is accepted by the test above.
    const Case cases[] = {
        {"tap \"a\"\nswipe left\n", "line 2: unknown step \"swipe\""},
        {"tap Welcome", "line 1: tap takes a quoted text, #identifier or @X,Y"},
        {"tap #", "line 1: tap takes a quoted text, #identifier or @X,Y"},
        {"tap @10", "line 1: tap takes a quoted text, #identifier or @X,Y"},
        {"tap @10,y", "line 1: tap takes a quoted text, #identifier or @X,Y"},
        {"tap @,10", "line 1: tap takes a quoted text, #identifier or @X,Y"},
        {"drag \"a\" 10", "line 1: drag takes a target"},
        {"drag a 10 10", "line 1: drag takes a target"},
        {"drag \"a\" 10 \"10\"", "line 1: drag takes a target"},
        {"drag \"a\" 10 10 0", "line 1: drag ends with a number of seconds above 0"},
        {"drag \"a\" 10 10 61", "line 1: drag ends with a number of seconds above 0"},
        {"drag \"a\" 10 10 1 2", "line 1: drag takes a target"},
        {"move", "line 1: move takes a quoted text, #identifier or @X,Y"},
        {"move @1,2 3", "line 1: move takes a quoted text, #identifier or @X,Y"},
        {"type \"open", "line 1: a quoted text is not closed"},
        {"key tab",
         "line 1: key takes return, backspace, escape, delete, left, right, up, down, home or end"},
        {"scroll 10", "line 1: scroll takes two numbers, DX DY"},
        {"wait soon", "line 1: wait takes a number of seconds from 0 to 3600"},
        {"wait -1", "line 1: wait takes a number of seconds from 0 to 3600"},
        {"wait-until dawn", "line 1: wait-until takes input, idle, end-of-bot or text"},
        {"wait-until text", "line 1: wait-until takes input, idle, end-of-bot or text"},
        {"wait-until idle 0", "line 1: wait-until ends with a timeout"},
        {"wait-until idle 5 6", "line 1: wait-until ends with a timeout"},
        {"\n\nshot ../escape", "line 3: shot takes a plain file name"},
        {"shot a/b", "line 1: shot takes a plain file name"},
        {"shot .hidden", "line 1: shot takes a plain file name"},
        {"\"tap\" x", "line 1: a step starts with a word"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto steps = parseScript(c.script);
        // The error may be read only from a failed result, so a script that parses after all ends
        // the test here.
        ASSERT_FALSE(steps.ok());
        // Searching backwards from position 0 can match only at the very start, so each expected
        // text is a prefix and the rest of the message, such as a hint, is left unchecked.
        EXPECT_EQ(steps.error().localizedDescription.rfind(c.error, 0), 0u)
            << steps.error().localizedDescription;
    }
}

}  // namespace
}  // namespace demo_host
