/*
 * Plays a bot conversation in a terminal, driven by the store and the main loop. run() sets up the
 * sandbox, opens the store, registers the bots and starts or resumes the conversation, then runs
 * loop items until an exit status is set. A change in the store posts render(), which prints the
 * messages whose status changed and, when the last one is an unanswered question, posts ask().
 * That reads a line and hands it to writeAnswer(), which checks it and stores it as a user
 * message; this change starts the next round.
 */
#include "apps/console_host/ConsoleHost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/engine/OVWorkflowManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatInputCustomController.hpp"
#include "Merrow/storemodel/OVChatInputDate.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"
#include "Merrow/storemodel/OVChatInputNumber.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatInputPicture.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/OVChoiceInputType.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/console_host/SampleHostAnswers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/store/StoreError.hpp"
#include "platform/values/Text.hpp"

namespace console_host {

namespace {

// Fixed, so that a later run on the same sandbox finds the conversation stored by an earlier one.
constexpr const char* kConversationId = "console";

// Takes the string under "value" out of a message's content. Text that is not JSON, JSON that is
// not an object, and a value that is absent or not a string all give an empty string.
std::string valueText(const std::string& contentJson) {
    auto parsed = pf::parseJson(contentJson);
    if (!parsed.ok() || !parsed->isObject()) {
        return {};
    }
    const pf::Value* value = parsed->find("value");
    auto text = value ? value->asString() : std::nullopt;
    return text.value_or("");
}

std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    // A character to keep was found above, so this search cannot fail. For " ab " begin is 1 and
    // end is 2, which gives a length of 2.
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day falls at its end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are shifted first to round down: year -1
    // gives (-1 - 399) / 400 = -1, and the year within the era becomes 399 instead of a negative
    // number.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0 to February as 11, and (153 * month + 2) / 5 is the number of
    // days before that month: 0 for March, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4, the year in it 369 and doe 135080, so 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool isLeapYear(long long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(long long y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table; parseDate() refuses other months
    // before a TypedDate is made.
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// The furthest year from 1970 whose days a stored date can hold: 2^63 milliseconds are about
// 292 277 026 years. Years further away are refused before any arithmetic is done with them.
constexpr std::int64_t kFurthestYear = 300'000'000;

// A date typed as "YYYY-MM-DD".
struct TypedDate {
    // Stays 0 when the year had too many digits to be read, so yearOutOfRange has to be tested
    // before exists() or date() is used.
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // A year no stored date reaches, however many digits it was typed with.
    bool yearOutOfRange = false;
    // A day the calendar has (not 1990-02-30).
    bool exists() const { return day <= daysInMonth(year, month); }
    // Midnight UTC of that day.
    pf::Date date() const { return pf::Date(static_cast<double>(daysFromCivil(year, month, day)) * 86400.0); }
};

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field of at most two digits, as a number.
std::optional<unsigned> smallField(std::string_view text) {
    // Leading zeros do not count toward the two digits: "007" is 7. For a text of zeros alone the
    // search finds nothing, min() takes the whole length, and the value is 0, which the caller's
    // range test refuses.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (text.size() > 2) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// "YYYY-MM-DD", with a year of digits after an optional sign, a month of 1 to 12 and a day of 1
// to 31. A year beyond kFurthestYear is read as out of range, never cut to fewer bits.
std::optional<TypedDate> parseDate(std::string_view text) {
    // The year may carry a "-" of its own, so the fields are found from the end.
    const std::size_t dayDash = text.rfind('-');
    // A dash at position 0 is refused here because dayDash - 1 would wrap to the largest index,
    // and the next search would find the same dash again.
    if (dayDash == std::string_view::npos || dayDash == 0) {
        return std::nullopt;
    }
    // In "-44-03-15" the last dash is at 6 and this one at 3, which leaves "-44", "03" and "15". A
    // text with a single dash, such as "03-15", has no year and is refused.
    const std::size_t monthDash = text.rfind('-', dayDash - 1);
    if (monthDash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view year = text.substr(0, monthDash);
    const std::string_view monthText = text.substr(monthDash + 1, dayDash - monthDash - 1);
    const std::string_view dayText = text.substr(dayDash + 1);
    const bool negative = !year.empty() && year.front() == '-';
    // One sign at most is taken off; a second one stays in the text and fails the digit test
    // below. An empty year fails that test too.
    if (!year.empty() && (year.front() == '-' || year.front() == '+')) {
        year.remove_prefix(1);
    }
    if (!allDigits(year) || !allDigits(monthText) || !allDigits(dayText)) {
        return std::nullopt;
    }
    const auto month = smallField(monthText);
    const auto day = smallField(dayText);
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    TypedDate typed;
    typed.month = *month;
    typed.day = *day;
    // Without leading zeros the number of digits tells the size of the year: "0000001990" counts
    // as four digits, not ten.
    year.remove_prefix(std::min(year.find_first_not_of('0'), year.size()));
    // Nine digits hold every year up to kFurthestYear; more is out of range whatever they are.
    if (year.size() > 9) {
        typed.yearOutOfRange = true;
        return typed;
    }
    for (char c : year) {
        typed.year = typed.year * 10 + (c - '0');
    }
    typed.year = negative ? -typed.year : typed.year;
    // Nine digits can still go past the limit: 999999999 is read in full and marked here, while a
    // tenth digit was already caught above.
    typed.yearOutOfRange = typed.year > kFurthestYear || typed.year < -kFurthestYear;
    return typed;
}

// How reading an answer line went.
enum class LineRead { line, end, tooLong };

// The next line of `in`, without its end, into `line`: at most `most` bytes are kept, and a
// longer line is not read further.
LineRead readLine(std::istream& in, std::string& line, std::size_t most) {
    line.clear();
    bool read = false;
    char c = 0;
    // Bytes are taken one at a time so that the limit holds while reading, instead of after an
    // endless line has filled the memory.
    while (in.get(c)) {
        read = true;
        if (c == '\n') {
            return LineRead::line;
        }
        // Tested after the newline and before the byte is kept, so a line of exactly `most` bytes
        // is accepted. With a limit of 3, "abc" and its newline are a line and "abcd" is too long.
        if (line.size() == most) {
            return LineRead::tooLong;
        }
        line.push_back(c);
    }
    // A last line without a newline still counts as a line; the end is reported when not a single
    // byte was left.
    return read ? LineRead::line : LineRead::end;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be used up, so "12abc" is refused, and so is a figure that is not
    // finite, such as "1e999" or "nan". Whatever else strtod reads is accepted, for example "1e3"
    // as 1000.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "2" or "1,3" as zero-based indices below `count`.
std::optional<std::vector<std::size_t>> parseChoices(const std::string& text, std::size_t count) {
    std::vector<std::size_t> out;
    std::stringstream stream(text);
    std::string part;
    // "1,3" gives the indices 0 and 2. An empty part, as in "1,,3", refuses the whole answer, but
    // a comma at the end adds no part, so "1," is read as "1". Repeated numbers are kept.
    while (std::getline(stream, part, ',')) {
        auto number = parseNumber(trim(part));
        // The range is checked on the double, before the cast below, because casting a value that
        // does not fit an unsigned type is undefined. The floor test refuses "1.5".
        if (!number || *number < 1 || *number > static_cast<double>(count) ||
            std::floor(*number) != *number) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::size_t>(*number) - 1);
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

// What the transcript shows of a user's answer ("you: ..."), read from the answer's content, so
// that an answer shows the same when it is given and when a resumed run shows it again: the
// chosen options' titles, the typed text or figure, a skipped question's text.
std::string answerText(const OVMessageContent& content) {
    // An option without an object or a title shows as "?", so that it still takes its place in a
    // list of chosen titles.
    auto title = [](const std::shared_ptr<OVSimpleObject>& item) {
        return item && item->title ? *item->title : std::string("?");
    };
    if (const auto* text = content.as<OVMessageContent::Text>()) {
        return text->text;
    }
    if (const auto* date = content.as<OVMessageContent::Date>()) {
        return date->formattedValue;
    }
    if (const auto* number = content.as<OVMessageContent::Number>()) {
        return number->formattedValue;
    }
    if (const auto* distance = content.as<OVMessageContent::Distance>()) {
        return distance->formattedValue;
    }
    if (const auto* duration = content.as<OVMessageContent::Duration>()) {
        return duration->formattedValue;
    }
    if (const auto* yesNo = content.as<OVMessageContent::Boolean>()) {
        return title(yesNo->object);
    }
    if (const auto* chosen = content.as<OVMessageContent::MultipleObject>()) {
        std::string titles;
        for (const auto& item : chosen->objects) {
            titles += (titles.empty() ? "" : ", ") + title(item);
        }
        return titles;
    }
    if (const auto* skipped = content.as<OVMessageContent::Skip>()) {
        return skipped->text;
    }
    // writeAnswer() stores the typed result under "value". Custom content without a string there
    // falls through to the general description at the end.
    if (const auto* custom = content.as<OVMessageContent::Custom>()) {
        auto value = custom->userInfo.find("value");
        if (value != custom->userInfo.end() && value->second.isString()) {
            return *value->second.stringPtr();
        }
    }
    return content.logDescription();
}

std::string seconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f s", value);
    return buffer;
}

}  // namespace

// This text has to be kept in step by hand with the options parseArguments() reads, the bots run()
// registers and the kinds of answer writeAnswer() accepts.
std::string usage() {
    return "Usage: merrow_console_host [options]\n"
           "\n"
           "Plays the sample bots (the welcome bot, then the survey it hands over to) in the\n"
           "terminal, through the framework's entry point as an application would. Each bot\n"
           "message is shown after its typing phase; when it asks something, the kind of answer\n"
           "is described (numbered options, placeholder) and the answer is read from standard\n"
           "input: a text, an option number (\"1\", or \"1,3\" where several may be chosen), a\n"
           "date as YYYY-MM-DD, a number, \"skip\" for a photo.\n"
           "\n"
           "Options:\n"
           "  --answers FILE   read the answers from FILE, one a line, without waiting: time is\n"
           "                   virtual and the transcript is the same at every run\n"
           "  --bot UUID       the bot to start with: welcome (the default), survey, or tour,\n"
           "                   which asks for every kind of answer in turn\n"
           "  --sandbox DIR    keep the store and the bots directory in DIR, so that a later run\n"
           "                   resumes the conversation (default: a new temporary folder)\n"
           "  --logs           write the framework's logs and trace lines to standard error\n"
           "  --help           show this text\n"
           "\n"
           "Analytics events go to the event-log server named by MERROW_EVENT_LOG_URL; without\n"
           "it, analytics are off. MERROW_LOG_LEVEL (off, error, warning, info, debug, verbose)\n"
           "sets how much the framework writes to standard error.\n";
}

std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the argument after the current one and moves i onto it, so that the loop does not
        // read it again as an option. Whatever follows is taken: "--answers --logs" names a file
        // called "--logs". With nothing left, error is set and the caller gives up.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = "The option " + argument + " needs a value.";
                return std::nullopt;
            }
            return arguments[++i];
        };
        // Parsing goes on after this, so an unknown option later in the list is still an error.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--logs") {
            options.logs = true;
        } else if (argument == "--answers") {
            options.answersFile = value();
            if (!options.answersFile) {
                return std::nullopt;
            }
        } else if (argument == "--bot") {
            auto bot = value();
            if (!bot) {
                return std::nullopt;
            }
            options.botUuid = *bot;
        } else if (argument == "--sandbox") {
            options.sandbox = value();
            if (!options.sandbox) {
                return std::nullopt;
            }
            // An empty path joined with "Documents" is just "Documents", which would put the data
            // in the current working directory.
            if (options.sandbox->empty()) {
                error =
                    "The option --sandbox needs a folder, not an empty name: give the folder to keep the "
                    "data in, or leave the option out for a new temporary one.";
                return std::nullopt;
            }
        } else {
            error = "Unknown option: " + argument + ". See --help.";
            return std::nullopt;
        }
    }
    return options;
}

// The streams are kept by reference and must outlive the host. The host itself has to be owned by
// a shared_ptr before run(): the posted work goes through weak_from_this(), and without an owner
// it would find nobody to call.
ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {}

// The stamp is the main loop's time, not the wall clock, which is why a run on virtual time prints
// the same transcript again. At 1.5 seconds a line starts with "[   1.50] ".
void ConsoleHost::line(const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%7.2f] ", pf::MainLoop::shared().now());
    m_out << stamp << text << '\n';
    m_out.flush();
}

// The first status wins: once an error has set 1, a later 0 for a finished conversation changes
// nothing. Nothing stops here by itself; the loops in run() and the posted steps test
// m_exitStatus.
void ConsoleHost::finish(int status) {
    if (!m_exitStatus) {
        m_exitStatus = status;
    }
}

int ConsoleHost::run(const Options& options) {
    // An answers file is what selects virtual time. The state of an earlier run is cleared below
    // so that its messages and question are not taken for this run's.
    m_virtualTime = options.answersFile.has_value();
    m_exitStatus.reset();
    m_shown.clear();
    m_echoed.clear();
    m_askedId.clear();
    m_conversationId = kConversationId;

    // The sandbox: the given folder, or a temporary one removed at the end.
    std::filesystem::path home;
    bool temporary = false;
    if (options.sandbox) {
        home = *options.sandbox;
    } else {
        auto made = makeTemporaryFolder("merrow-console", "--sandbox");
        if (!made) {
            m_out << made.error().localizedDescription << '\n';
            m_out.flush();
            return 1;
        }
        home = *made;
        temporary = true;
    }
    // Passing an error code keeps remove_all from throwing, so a temporary folder that cannot be
    // removed does not change how the run ends. A folder given with --sandbox is left in place.
    std::error_code ignored;
    auto removeTemporary = [&] {
        if (temporary) {
            std::filesystem::remove_all(home, ignored);
        }
    };
    // The folders the data is kept in: one that cannot be made (a home that cannot be
    // written) is said at once.
    for (const char* folder : {"Documents", "Library"}) {
        std::error_code made;
        std::filesystem::create_directories(home / folder, made);
        if (made) {
            m_out << folderProblem(home, "data folder", "--sandbox", home / folder, made) << '\n';
            m_out.flush();
            removeTemporary();
            return 1;
        }
    }
    // Kept so that it can be put back, both when the run ends early and at its normal end.
    auto previousSandbox = pf::Sandbox::current();
    pf::Sandbox::setCurrent(std::make_shared<pf::Sandbox>(home));
    // The sample bots are the application's shipped files.
    pf::Bundle::setMain(
        pf::Bundle::fromDirectory("main", "com.example.console-host", pf::Bundle::resourcesRoot() / "bots"));
    // The framework's logs and trace lines go to standard error, apart from the conversation:
    // warnings and errors only, unless --logs or MERROW_LOG_LEVEL asks for more.
    const auto previousLevel = pf::Logger::shared().level();
    // A level named in the environment takes precedence: --logs then leaves the logger's level
    // alone.
    if (!pf::Logger::levelFromEnvironment()) {
        pf::Logger::shared().setLevel(options.logs ? pf::LogLevel::Verbose : pf::LogLevel::Warning);
    }
    // A run that cannot play says why and leaves everything as it found it.
    auto endBeforePlaying = [&](const std::string& why) {
        m_out << why << '\n';
        m_out.flush();
        pf::Logger::shared().setLevel(previousLevel);
        pf::Sandbox::setCurrent(previousSandbox);
        removeTemporary();
        return 1;
    };

    // The store first: a data folder that another program uses, or that cannot be written,
    // is said at once, before anything plays.
    ov::workflowManagerConfiguration();
    if (auto opened = ov::openWorkflowManager(); !opened) {
        return endBeforePlaying(storeOpenProblem(home, "data folder", "--sandbox", opened.error()));
    }

    std::unique_ptr<pf::RealTimeDriver> driver;
    if (!m_virtualTime) {
        // Whether a driver exists also decides below which of the two loops runs. A main loop
        // already on virtual time is left as it is rather than reset.
        driver = std::make_unique<pf::RealTimeDriver>();
    } else if (pf::MainLoop::shared().clock() != pf::MainLoop::Clock::Virtual) {
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
    }

    // The bots are registered before the start: a registration copies the shipped file into
    // the bots library (Library/bots), and the start reads that library before it takes up
    // the stored conversation, so that a conversation left waiting goes on in this run even
    // when the library was removed since the last one. A bot file that cannot be played is
    // said and left out; a bot that cannot be copied into the library ends the run.
    auto manager = OVManager::shared();
    std::vector<std::string> missing;
    for (const char* uuid : {"welcome", "survey", "tour"}) {
        auto registered =
            manager->registerBot(uuid, OVBotFetchingStrategy::offline(std::string(uuid) + ".json"));
        // A failure other than an unwritable library is printed and the bot is left out. When the
        // library cannot be written, a bot it already holds can still be played, so only one it
        // lacks counts as missing.
        if (!registered && !OVBotImportManager::isLibraryNotWritable(registered.error())) {
            m_out << registered.error().localizedDescription << '\n';
        } else if (!manager->getLastestBot(uuid)) {
            missing.push_back(uuid);
        }
    }
    // A copy in the library that no longer reads is named, rather than the folder blamed.
    for (const std::string& uuid : missing) {
        // Returns at the first damaged copy, so one file is named even when several are damaged.
        for (const auto& damaged : OVBotImportManager::shared()->damagedCopiesOf(uuid)) {
            return endBeforePlaying("The bots library holds a copy of the bot \"" + uuid +
                                    "\" that cannot be read: " + damaged.file.string() + " (" +
                                    damaged.reason +
                                    "). Delete that file, or choose another folder with --sandbox.");
        }
    }
    if (!missing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            // Two names read "a" and "b"; three read "a", "b" and "c", with the comma only between
            // names before the last.
            names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + ("\"" + missing[i] + "\"");
        }
        return endBeforePlaying("The bots library " + OVBotImportManager::shared()->botsDirectory().string() +
                                " lacks the bot" + (missing.size() > 1 ? "s " : " ") + names +
                                ": the application's files cannot be copied into it. Choose a folder "
                                "that can be written with --sandbox.");
    }
    // The store is open (above), so the start cannot fail on it.
    if (auto started = manager->initialize(weak_from_this(), options.logs); !started) {
        m_out << started.error().localizedDescription << '\n';
    }

    std::weak_ptr<ConsoleHost> weakSelf = weak_from_this();
    // The render is posted instead of run inside the notification, so it starts as a loop item of
    // its own. The weak pointer keeps the observation from holding the host alive. Several posts
    // for one change do no harm, because render() skips messages whose status it has shown.
    m_token = OVManager::defaultStore()->objects<OVChatConversation>().observe(
        [weakSelf](const pf::CollectionChange&) {
            pf::post([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->render();
                }
            });
        });

    // With a stored conversation nothing is created, so the bot chosen in the options has no
    // effect, and a first render is posted by hand because no change needs to happen in the store.
    if (auto stored = manager->getChatConversation(m_conversationId)) {
        // A conversation that is over is only shown again: its end is said after its lines.
        line(stored->botRunning() ? "(the stored conversation goes on)"
                                  : "(the stored conversation is shown again)");
        pf::post([weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->render();
            }
        });
    } else {
        manager->createNewChatConversation(
            options.botUuid, m_conversationId, {},
            [this](std::optional<std::string>, std::optional<pf::Error> error) {
                if (error) {
                    line("The conversation could not be created: " + error->localizedDescription);
                    finish(1);
                }
            });
    }

    auto& loop = pf::MainLoop::shared();
    if (driver) {
        // Sleeps until there is work, then runs the items that are due. The status is tested
        // before each item, so an item that ends the run is the last one to be run.
        while (!m_exitStatus) {
            loop.waitForWork();
            while (!m_exitStatus && loop.runNextUntil(loop.nowNanos())) {
                checkWrites();
            }
        }
    } else {
        // Virtual time: run each item at its deadline without waiting; posts from other
        // threads (the event-log server's answers) are waited for briefly.
        int idleRounds = 0;
        while (!m_exitStatus) {
            // No deadline limits the call, so timers far ahead run at once in their order, without
            // waiting.
            if (loop.runNextUntil(INT64_MAX)) {
                idleRounds = 0;
                checkWrites();
                continue;
            }
            // The run gives up with status 3 when a wait brings no post, or on the 21st round in a
            // row in which no item ran. A single item that runs sets the count back to zero.
            if (++idleRounds > 20 || !loop.waitForPost(0.1)) {
                line("(the conversation stopped without an end)");
                finish(3);
            }
        }
    }

    // The manager is stopped and the observations are ended before the sandbox is put back and a
    // temporary folder removed, so that no change is reported to the host during the clean-up.
    manager->stop();
    m_token.invalidate();
    m_messagesToken.invalidate();
    pf::Logger::shared().setLevel(previousLevel);
    pf::Sandbox::setCurrent(previousSandbox);
    removeTemporary();
    // Both loops end only when a status is set, so there is a value to read.
    return *m_exitStatus;
}

// Called after each loop item. A few failed writes are tolerated; from kFailedWritesBeforeStopping
// on the run ends with status 1, instead of waiting for messages that cannot be stored.
void ConsoleHost::checkWrites() {
    if (m_exitStatus) {
        return;
    }
    auto failures = OVWorkflowManager::shared()->writeFailures(m_conversationId);
    if (!failures || failures->count < kFailedWritesBeforeStopping) {
        return;
    }
    line("The store cannot be written" +
         (failures->lastError ? " (" + failures->lastError->localizedDescription + ")" : std::string()) +
         ": the conversation cannot go on.");
    finish(1);
}

void ConsoleHost::render() {
    if (m_exitStatus) {
        return;
    }
    auto conversation = OVManager::shared()->getChatConversation(m_conversationId);
    // A render can be posted before the conversation is in the store; the change that adds it
    // posts another.
    if (!conversation) {
        return;
    }
    const auto messages = conversation->messages();
    // The messages can be observed only once the conversation exists, so the first render that
    // finds it subscribes, and then goes through the messages from the start.
    if (!m_messagesToken.isValid()) {
        std::weak_ptr<ConsoleHost> weakSelf = weak_from_this();
        m_messagesToken = messages.observe([weakSelf](const pf::CollectionChange& change) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // Keeps the lowest index touched since the last render, relying on front() being the
            // smallest of each list. After a render of 5 messages m_renderFrom is 5; a change of
            // status at index 3 brings it down to 3, and the next render starts there.
            for (const auto* indices : {&change.deletions, &change.insertions, &change.modifications}) {
                if (!indices->empty()) {
                    self->m_renderFrom = std::min(self->m_renderFrom, indices->front());
                }
            }
            pf::post([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->render();
                }
            });
        });
        m_renderFrom = 0;
    }
    const auto& timing = OVManager::shared()->timingConfiguration();
    const std::size_t count = messages.count();
    // Deletions can leave fewer messages than the index remembered.
    const std::size_t from = std::min(m_renderFrom, count);
    m_renderFrom = count;
    for (std::size_t i = from; i < count; ++i) {
        const auto stored = messages.at(i);
        const auto& message = *stored;
        // The slots run parallel to the messages. The first render starts at index 0 and later
        // ones at or below the count already reached, so adding one slot at a time leaves no gap.
        if (m_shown.size() <= i) {
            m_shown.push_back({message.id(), ""});
        }
        Shown& shown = m_shown[i];
        // After a deletion another message may stand at this index. The slot then starts over with
        // an empty status, so that the message is printed.
        if (shown.id != message.id()) {
            shown = {message.id(), ""};
        }
        const std::string status = message.status();
        if (shown.status == status) {
            continue;
        }
        shown.status = status;
        // A message without a node id is taken as the user's: writeAnswer() sets none.
        if (!message.nodeId()) {
            // The user's answers of this run are shown when they are written; those stored
            // before it (a resumed conversation) are shown here, in their place.
            if (m_echoed.insert(message.id()).second) {
                line("you: " + answerText(message.messageContent()));
            }
            continue;
        }
        const std::string text = valueText(message.content());
        if (status == "typing") {
            // The length is counted in graphemes, so an accented letter or an emoji weighs as one
            // character, whatever its number of bytes.
            line("bot is typing... (" + seconds(timing.typingDuration(pf::text::graphemeCount(text))) + ")");
        } else if (status == "sent") {
            line("bot: " + text);
        } else if (status == "error") {
            line("bot: (this message failed: " + message.errorMessage().value_or("") + ")");
            // Leaves before the part below, so that no question is put after a failed message.
            finish(1);
            return;
        }
    }
    auto last = conversation->messages().last();
    // The question must be the bot's, fully sent and not yet handled. m_askedId stops a second
    // reading of input when another change renders the same question again. Once an answer is
    // appended, the last message has no node id and the test fails.
    if (last && last->nodeId() && last->status() == "sent" && last->doesContainAChatInput() &&
        !last->isTreatedByServer() && last->id() != m_askedId) {
        m_askedId = last->id();
        describeQuestion(*last);
        // Only the id is carried into the posted work; the message is looked up again when it
        // runs, and nothing is asked if it is gone by then.
        const std::string questionId = last->id();
        std::weak_ptr<ConsoleHost> weakSelf = weak_from_this();
        pf::post([weakSelf, questionId] {
            auto self = weakSelf.lock();
            auto question = OVManager::defaultStore()->object<OVChatMessage>(questionId);
            if (self && question) {
                self->ask(*question);
            }
        });
        // Skips the check for the end, so a question just put is still answered even if the bot is
        // no longer running.
        return;
    }
    if (!conversation->botRunning()) {
        line("(the conversation is over)");
        finish(0);
    }
}

// Only prints. The kinds are tested in the same order as in writeAnswer(), so the hint matches the
// check the answer will meet.
void ConsoleHost::describeQuestion(const OVChatMessage& question) {
    if (auto choice = question.inputChoice()) {
        const std::string type = choice->type();
        const bool several = type == "tags" || type == "list";
        line("  asks: " + type + (several ? ", one or several numbers (1,3)" : ", one number"));
        auto options = choice->options().toVector();
        for (std::size_t i = 0; i < options.size(); ++i) {
            // Options are numbered from 1 for the user; parseChoices() turns the number back into
            // an index from 0.
            line("    " + std::to_string(i + 1) + ". " + options[i]->title().value_or("?"));
        }
        // writeAnswer() passes over a choice without options and takes the line as plain text.
        if (options.empty()) {
            line("    (no options: type a text)");
        }
    } else if (auto keyboard = question.inputKeyboard()) {
        line("  asks: a text (" + keyboard->type() + ")" +
             (keyboard->placeholder() ? ", e.g. \"" + *keyboard->placeholder() + "\"" : std::string()));
    } else if (auto date = question.inputDate()) {
        line("  asks: a date, as YYYY-MM-DD");
    } else if (auto number = question.inputNumber()) {
        line("  asks: a number (" + number->type() +
             (number->unit() ? ", in " + *number->unit() : std::string()) + ")");
    } else if (question.inputPicture()) {
        line("  asks: a photo; no camera here, type \"skip\"");
    } else if (auto custom = question.inputCustomController()) {
        line("  asks: the host screen \"" + custom->controllerId() + "\"; type its result");
    }
}

void ConsoleHost::ask(const OVChatMessage& question) {
    if (m_exitStatus) {
        return;
    }
    // The prompt is for someone typing; with an answers file it would only clutter the transcript.
    if (!m_virtualTime) {
        m_out << "> ";
        m_out.flush();
    }
    std::string answer;
    // The read blocks the main loop until a line has come. Running out of input and a line over
    // the limit both end the run with status 2, which tells them apart from a failure of the
    // store.
    switch (readLine(m_in, answer, kMaxAnswerBytes)) {
        case LineRead::line:
            break;
        case LineRead::end:
            line("(no more answers)");
            finish(2);
            return;
        case LineRead::tooLong:
            line("An answer is longer than " + std::to_string(kMaxAnswerBytes) +
                 " bytes: answers are one a line; the run ends.");
            finish(2);
            return;
    }
    // Bytes that are not UTF-8 (a terminal in Latin-1) show as U+FFFD, as a text field would
    // show them, and are stored as shown.
    answer = trim(pf::text::validUtf8(answer));
    // A refused answer has to post ask() itself, because m_askedId keeps render() from putting the
    // same question twice. Posting rather than calling keeps the stack flat however many answers
    // are refused. With an answers file, the next line is tried for the same question.
    if (!writeAnswer(question, answer)) {
        const std::string questionId = question.id();
        std::weak_ptr<ConsoleHost> weakSelf = weak_from_this();
        pf::post([weakSelf, questionId] {
            auto self = weakSelf.lock();
            auto again = OVManager::defaultStore()->object<OVChatMessage>(questionId);
            if (self && again) {
                self->ask(*again);
            }
        });
    }
}

// Returns false only when the answer is to be typed again. A store failure ends the run and
// returns true, so that ask() does not repeat the question.
bool ConsoleHost::writeAnswer(const OVChatMessage& question, const std::string& answer) {
    auto reject = [this](const std::string& why) {
        line("  " + why + " Please answer again.");
        return false;
    };
    std::optional<OVMessageContent> content;
    if (auto choice = question.inputChoice(); choice && !choice->options().toVector().empty()) {
        auto options = choice->options().toVector();
        auto picked = parseChoices(answer, options.size());
        const bool several = choice->type() == "tags" || choice->type() == "list";
        // parseChoices() never returns an empty list, so front() can be used on it below.
        if (!picked || (!several && picked->size() != 1)) {
            return reject(several ? "Type option numbers, e.g. 1,3." : "Type one option number.");
        }
        std::vector<std::shared_ptr<OVSimpleObject>> items;
        for (std::size_t index : *picked) {
            items.push_back(options[index]->toSimpleObject());
        }
        // A yes/no answer only to a yes/no question: the options of a "boolean" that are not one
        // valued true and one valued false are buttons, each answering itself.
        const auto kind = choice->choiceInputType();
        if (kind && kind->as<OVChoiceInputType::Boolean>()) {
            // The option's own value decides between yes and no; a value that is absent or not a
            // boolean counts as no.
            auto value = options[picked->front()]->associatedValueValue();
            content = OVMessageContent::Boolean{value && value->asBool().value_or(false), items.front()};
        } else {
            content = OVMessageContent::MultipleObject{items};
        }
    } else if (question.inputDate()) {
        // Shape, range, calendar and storage are tested in that order. "1990-02-30" has the right
        // shape and is refused by exists(), which must come after the range test because an unread
        // year stands at 0.
        auto typed = parseDate(answer);
        if (!typed) {
            return reject("Type a date as YYYY-MM-DD.");
        }
        if (typed->yearOutOfRange) {
            return reject("The date is outside the range that can be stored.");
        }
        if (!typed->exists()) {
            return reject("There is no such day.");
        }
        const pf::Date date = typed->date();
        // kFurthestYear is a little wider than what milliseconds in 64 bits can hold, so a year
        // such as 295000000 passes the first range test and is refused here.
        if (!date.toMillis()) {
            return reject("The date is outside the range that can be stored.");
        }
        content = OVMessageContent::Date{date, answer};
    } else if (auto number = question.inputNumber()) {
        auto value = parseNumber(answer);
        if (!value) {
            return reject("Type a number.");
        }
        const std::string type = number->type();
        if (type == "distance" || type == "altitude") {
            content = OVMessageContent::Distance{*value, answer};
        } else if (type == "duration") {
            content = OVMessageContent::Duration{*value, answer};
        } else {
            content = OVMessageContent::Number{*value, answer};
        }
    } else if (question.inputPicture()) {
        if (answer != "skip") {
            return reject("No photo can be taken here: type skip.");
        }
        content = OVMessageContent::Skip{"No photo"};
    } else if (question.inputCustomController()) {
        if (answer.empty()) {
            return reject("Type the screen's result.");
        }
        content = OVMessageContent::Custom{pf::Object{{"value", answer}}, "console"};
    } else {
        // Reached by keyboard questions and by choices without options.
        if (answer.empty()) {
            return reject("Type a text.");
        }
        content = OVMessageContent::text(answer);
    }

    // As the conversation screen does: a new user message appended in one write.
    auto store = OVManager::defaultStore();
    auto conversation = OVManager::shared()->getChatConversation(m_conversationId);
    if (!conversation) {
        // Without the conversation there is nothing to append to, so the run ends instead of
        // asking again.
        finish(1);
        return true;
    }
    auto message = std::make_shared<OVChatMessage>();
    message->setIsFromServer(false);
    const pf::Date now = pf::Date::now();
    message->setUpdatedAt(now);
    message->setSendingDate(now);
    auto written = store->write([&] {
        // Content that cannot be saved fails the whole write: the message is not appended, and the
        // error comes out through `written` below.
        if (auto saved = message->trySetContent(*content); !saved) {
            store->failWrite(saved.error());
            return;
        }
        conversation->messages().append(message);
        conversation->setUpdatedAt(now);
    });
    if (!written.ok()) {
        line("The answer could not be stored: " + written.error().localizedDescription);
        finish(1);
        return true;
    }
    // Marks the message as already shown, so that the render caused by this write does not print
    // the answer a second time.
    m_echoed.insert(message->id());
    line("you: " + answerText(message->messageContent()));
    return true;
}

// ---- the host's delegate ----

void ConsoleHost::managerFetchExternalInputOptions(const std::string& contextKey, const std::string&,
                                                   OptionsCompletion completion) {
    line("[host] supplies the options of \"" + contextKey + "\"");
    // Completed within the call, so the conversation does not wait for the options.
    completion(sampleInputOptions());
}

// Left empty because render() already shows messages from the changes in the store.
void ConsoleHost::managerChatConversationDidReceiveMessage(const std::string&) {}

// Reports added and changed entries by key, without their values; the last list is not shown.
void ConsoleHost::managerChatConversationContextDidChange(const std::string&,
                                                          const std::vector<OVContextObject>& inserts,
                                                          const std::vector<OVContextObject>& updates,
                                                          const std::vector<OVContextObject>&) {
    for (const auto& entry : inserts) {
        line("[host] context \"" + entry.key() + "\" saved");
    }
    for (const auto& entry : updates) {
        line("[host] context \"" + entry.key() + "\" updated");
    }
}

void ConsoleHost::managerRunAsyncTask(const std::string& asyncTaskId, AsyncTaskCompletion completion) {
    line("[host] runs the task \"" + asyncTaskId + "\"");
    // The sample response is given at once, as if the task had already finished.
    completion(sampleTaskResponse());
}

}  // namespace console_host
