// The texts the framework looks up by key are in the tables it ships: every key that the
// three libraries' sources hand to their look-up (MerrowLocalizedString,
// NKExtensionsLocalizedString, DORavuZuzodadLocalizedString), and every key they keep in a
// name first, is in every language of that library's table under resources/. A key missing
// from a table shows as the raw key on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/Json.hpp"

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
    const char* dir = std::getenv("MERROW_SOURCE_DIR");
    return dir && *dir ? fs::path(dir) : fs::current_path();
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The library's sources, its tests left out.
std::vector<fs::path> sources(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto& path = entry.path();
        const auto ext = path.extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp") &&
            path.string().find("/tests/") == std::string::npos) {
            files.push_back(path);
        }
    }
    return files;
}

struct Library {
    std::string folder;  // also the bundle's folder under resources/
    std::string table;
    std::string lookUp;
    // Keys the sources keep in a name (a constant, a helper's argument) before looking them up.
    std::set<std::string> keysByName;
};

const std::vector<Library>& libraries() {
    static const std::vector<Library> all = {
        {"Merrow", "MerrowLocalizable", "MerrowLocalizedString", {}},
        {"NKExtensions",
         "NKExtensionsLocalizable",
         "NKExtensionsLocalizedString",
         {"NKExtensions.common.actions.ok", "NKExtensions.common.actions.cancel",
          "NKExtensions.alert.action.retry", "NKExtensions.alert.action.abort",
          "NKExtensions.featureNotImplementedYet", "bytes", "KB", "MB", "GB"}},
        {"DORavuZuzodad",
         "DORavuZuzodadLocalizable",
         "DORavuZuzodadLocalizedString",
         {"nfb.common.validation.error", "nfb.validation.toolBar.nextButton",
          "nfb.validation.toolBar.doneButton", "nfb.validation.toolBar.closeButton",
          "nfb.validation.emailIsNotValide", "nfb.validation.isEmpty", "nfb.validation.phoneIsNotValide"}},
    };
    return all;
}

// language → the keys of that language's table.
std::map<std::string, std::set<std::string>> tables(const Library& library) {
    std::map<std::string, std::set<std::string>> out;
    const fs::path folder = sourceDir() / "resources" / library.folder / "strings";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = library.table + ".";
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".json") {
            continue;
        }
        const std::string language = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        auto parsed = pf::parseJson(readText(entry.path()));
        EXPECT_TRUE(parsed.ok() && parsed->isObject()) << entry.path();
        auto& keys = out[language];
        if (parsed.ok() && parsed->asObject()) {
            for (const auto& [key, value] : *parsed->asObject()) {
                EXPECT_TRUE(value.asString().has_value()) << name << ": " << key;
                keys.insert(key);
            }
        }
    }
    return out;
}

TEST(LocalizationKeys, everyKeyTheFrameworkLooksUpIsInEveryLanguageOfItsTable) {
    for (const auto& library : libraries()) {
        SCOPED_TRACE(library.folder);
        const auto languages = tables(library);
        ASSERT_GE(languages.size(), 2u) << "the tables of " << library.table;

        std::map<std::string, std::string> used;  // key → where it is looked up
        std::string allSources;
        const std::regex call(library.lookUp + R"(\(\s*"([^"\\]*)\")");
        for (const auto& file : sources(sourceDir() / library.folder)) {
            const std::string text = readText(file);
            allSources += text;
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                used.emplace((*it)[1].str(), file.filename().string());
            }
        }
        EXPECT_GE(used.size(), 5u) << "the look-ups were found";
        for (const auto& key : library.keysByName) {
            // A listed key the sources no longer name is a stale entry of this list.
            EXPECT_NE(allSources.find("\"" + key + "\""), std::string::npos) << key;
            used.emplace(key, "(named)");
        }
        for (const auto& [key, where] : used) {
            for (const auto& [language, keys] : languages) {
                EXPECT_TRUE(keys.count(key)) << "\"" << key << "\" (" << where << ") is not in "
                                             << library.table << "." << language << ".json";
            }
        }
    }
}

TEST(LocalizationKeys, theLanguagesOfATableHoldTheSameKeys) {
    for (const auto& library : libraries()) {
        SCOPED_TRACE(library.folder);
        const auto languages = tables(library);
        ASSERT_FALSE(languages.empty());
        const auto& [firstLanguage, firstKeys] = *languages.begin();
        for (const auto& [language, keys] : languages) {
            EXPECT_EQ(keys, firstKeys) << language << " against " << firstLanguage;
        }
    }
}

// The host's table alone (nk::localized) holds no text of the framework: a framework text
// looked up there would show its key in every host that does not translate it.
TEST(LocalizationKeys, theFrameworkLooksUpNoTextInTheHostsTableAlone) {
    const std::regex hostOnly(R"(\blocalized\(\s*")");
    for (const auto& library : libraries()) {
        for (const auto& file : sources(sourceDir() / library.folder)) {
            const std::string text = readText(file);
            EXPECT_FALSE(std::regex_search(text, hostOnly)) << file;
        }
    }
}

}  // namespace
