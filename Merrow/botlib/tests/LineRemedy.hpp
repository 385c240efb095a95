// What a line of the bot library says to write ("Write it …", "write the address …") and the
// origin it says to name, as a reader of the line takes them, so that a test can follow the
// remedy a line gives.
#pragma once

#include <optional>
#include <regex>
#include <string>

namespace botlib_test {

struct LineRemedy {
    std::optional<std::string> write;
    std::optional<std::string> origin;
};

inline LineRemedy remedyOfLine(const std::string& line) {
    LineRemedy remedy;
    std::smatch match;
    if (std::regex_search(line, match, std::regex(R"([Ww]rite (?:it|the address) (\S+))"))) {
        std::string form = match[1];
        while (!form.empty() && (form.back() == '.' || form.back() == ',' || form.back() == ')')) {
            form.pop_back();
        }
        if (form != "without") {
            remedy.write = form;
        }
    }
    if (std::regex_search(line, match, std::regex(R"([Nn]ame (?:the|its) origin (\S+) in)"))) {
        remedy.origin = match[1];
    }
    return remedy;
}

}  // namespace botlib_test
