#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "apps/gallery/GalleryPicture.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Calendar.hpp"
#include "platform/values/Date.hpp"

namespace demo_host::test {
namespace {

// The source tree (the test main sets it when the environment does not).
std::filesystem::path sourceDir() {
    const char* dir = std::getenv("MERROW_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

std::set<std::string> shotNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            names.insert(entry.path().stem().string());
        }
    }
    return names;
}

// Every tour of apps/demo_host/tours (one per sample bot: the tour, the welcome bot with the
// survey it hands over to, a bot of the store) plays to its end on a fresh home; every shot
// matches its committed reference in references/<tour> within the gallery's tolerance, and a
// second run draws the same pixels. After a deliberate change of a screen, write a tour's
// references afresh with
//   merrow_demo_host --headless --script apps/demo_host/tours/NAME.txt --out apps/demo_host/references/NAME
// and delete the .txt dumps it writes beside them (look at each picture before committing it).
class TourTest : public HeadlessTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TourTest, playsToItsEndAndMatchesItsReferencesTwice) {
    const auto root = sourceDir();
    const auto script = root / "apps/demo_host/tours" / (GetParam() + ".txt");
    const auto references = root / "apps/demo_host/references" / GetParam();
    ASSERT_TRUE(std::filesystem::exists(script)) << script;
    std::ostringstream text;
    text << std::ifstream(script).rdbuf();

    ASSERT_EQ(run(text.str(), "first"), 0) << log.str();
    ASSERT_EQ(run(text.str(), "second"), 0) << log.str();

    const auto shots = shotNames(dir / "first");
    EXPECT_EQ(shots, shotNames(references)) << "every shot has a reference and every reference a shot";
    EXPECT_GE(shots.size(), 5u);
    for (const auto& name : shots) {
        SCOPED_TRACE(name);
        auto first = gallery::readPNG(dir / "first" / (name + ".png"));
        auto second = gallery::readPNG(dir / "second" / (name + ".png"));
        ASSERT_TRUE(first.ok() && second.ok());
        ASSERT_TRUE(first->pixels() && second->pixels());
        EXPECT_EQ(first->pixels()->rgba, second->pixels()->rgba) << "two runs drew different pictures";
        auto reference = gallery::readPNG(references / (name + ".png"));
        if (!reference.ok()) {
            continue;
        }
        const auto comparison = gallery::compare(*first, *reference);
        EXPECT_TRUE(comparison.matches()) << comparison.summary();
    }
}

// Every tour in the folder is played, so that a new one cannot be left out.
std::vector<std::string> tourNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sourceDir() / "apps/demo_host/tours")) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Tours, TourTest, ::testing::ValuesIn(tourNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(TourFolderTest, holdsATourForEachSampleBotPlayedInTheWindow) {
    const auto names = tourNames();
    for (const char* name : {"tour", "welcome", "weather"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

// The answers a person turned on the wheels are the ones stored, as the bars showed them: the
// welcome tour's birth date in 1990, 5 km, 1 h 30 min and a rating of 4.
TEST_F(HeadlessTest, theWelcomeToursTurnedAnswersAreStoredAsShown) {
    std::ostringstream text;
    text << std::ifstream(sourceDir() / "apps/demo_host/tours/welcome.txt").rdbuf();
    ASSERT_EQ(run(text.str(), "out", "home"), 0) << log.str();

    const std::string path = (dir / "home" / "Documents" / ov::kWorkflowManagerFileName).string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::map<std::string, std::vector<pf::Value>> answers;  // by content type
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT \"content\" FROM \"OVChatMessage\"", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        auto content = pf::parseJson(bytes ? bytes : "");
        if (content.ok() && content->find("formattedValue") != nullptr) {
            answers[content->find("type")->asString().value_or("")].push_back(*content);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    ASSERT_EQ(answers["date"].size(), 2u);
    EXPECT_EQ(answers["date"][0].find("formattedValue")->asString().value_or(""), "Saturday, March 3, 1990");
    const auto born = pf::Date::fromMillis(answers["date"][0].find("value")->asNumber().value_or(0));
    EXPECT_EQ(pf::Calendar::current().year(born), 1990);
    ASSERT_EQ(answers["distance"].size(), 2u);
    EXPECT_EQ(answers["distance"][0].find("value")->asNumber().value_or(0), 5000);
    ASSERT_EQ(answers["duration"].size(), 1u);
    EXPECT_EQ(answers["duration"][0].find("value")->asNumber().value_or(0), 5400);
    ASSERT_EQ(answers["number"].size(), 1u);
    EXPECT_EQ(answers["number"][0].find("value")->asNumber().value_or(0), 4);
}

}  // namespace
}  // namespace demo_host::test
