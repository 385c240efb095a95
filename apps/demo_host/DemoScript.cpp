/*
 * Turns script text into a list of steps and steps back into readable text. Each line is first
 * split into words with a flag for the quoted ones, then its first word picks a branch that checks
 * the word count, the quoting and the number ranges while it fills one Step. The first line that
 * breaks a rule ends the parse with an error, so a caller gets either the whole script or no
 * steps. Key names come from one function that serves both directions, and nothing here keeps
 * state between calls.
 */
#include "apps/demo_host/DemoScript.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace demo_host {

namespace {

// The keys a script can name: parsing walks this table and compares each entry's keyName() with
// the word. A further key needs an entry here, a case in keyName() and a mention in the error text
// of the "key" step.
constexpr Step::Key kKeys[] = {
    Step::Key::returnKey, Step::Key::backspace, Step::Key::escape, Step::Key::deleteForward, Step::Key::left,
    Step::Key::right,     Step::Key::up,        Step::Key::down,   Step::Key::home,          Step::Key::end};

pf::Error lineError(int line, const std::string& what) {
    return pf::Error{"demo_host.script", line, "line " + std::to_string(line) + ": " + what};
}

// Reads the line's words: bare words, and quoted texts (with \" and \\) as one word each.
// `quoted` tells which words were quoted.
bool words(const std::string& line, std::vector<std::string>& out, std::vector<bool>& quoted,
           std::string& why) {
    // Both outputs grow together, so quoted[k] belongs to out[k]. A bare word is never empty,
    // while "" gives an empty quoted word; callers rely on this when they look at a word's first
    // character.
    std::size_t i = 0;
    while (i < line.size()) {
        // The cast matters: isspace is undefined for negative values, which bytes of non-ASCII
        // text can be where char is signed.
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                why = "a quoted text is not closed";
                return false;
            }
            out.push_back(word);
            quoted.push_back(true);
            continue;
        }
        // A bare word runs to the next white space, so a quote inside it is an ordinary character.
        // After a closing quote no space is needed: "a"b gives two words, the second one bare.
        std::size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) {
            ++end;
        }
        out.push_back(line.substr(i, end - i));
        quoted.push_back(false);
        i = end;
    }
    return true;
}

// Accepts the word only if strtod consumes all of it, so "12px" fails, and only if the result is
// finite, which turns away "inf", "nan" and overflowing values such as 1e999. The output is
// written even when the answer is false, so callers must drop it then.
bool number(const std::string& word, double& value) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(value);
}

// A target: a quoted text, #identifier or @X,Y.
bool target(const std::string& word, bool quoted, Step& step) {
    // Quoting is looked at first, so "#send" in quotes is a text to find and not an identifier.
    if (quoted) {
        step.target = Step::Target::text;
        step.text = word;
        return true;
    }
    if (word.size() > 1 && word[0] == '#') {
        step.target = Step::Target::identifier;
        step.text = word.substr(1);
        return true;
    }
    // For "@10,20" the comma is at index 3, so x is read from the two characters after the @ and y
    // from index 4 on. A missing coordinate fails as an empty number, and "@1,2,3" fails because
    // "2,3" is not one number.
    const auto comma = word.find(',');
    if (word.size() > 1 && word[0] == '@' && comma != std::string::npos &&
        number(word.substr(1, comma - 1), step.x) && number(word.substr(comma + 1), step.y)) {
        step.target = Step::Target::point;
        return true;
    }
    return false;
}

// The name becomes part of file names, so path separators and a leading dot are refused; that also
// rules out "..".
bool plainName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() > 100) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

// An empty script, or one of comments alone, succeeds with no steps.
pf::Result<std::vector<Step>> parseScript(const std::string& text) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        // Skipped lines count too, so the numbers in errors match what an editor shows.
        ++lineNumber;
        // getline takes off only the line feed; this drops the carriage return of a CR LF ending.
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        std::vector<std::string> w;
        std::vector<bool> q;
        std::string why;
        if (!words(raw, w, q, why)) {
            return lineError(lineNumber, why);
        }
        // The order protects front(): there must be a first word, and it must be bare, since a
        // quoted one may be empty. A # counts as a comment only at the first word; later in a line
        // it starts an identifier.
        if (w.empty() || (!q[0] && w[0].front() == '#')) {
            continue;
        }
        Step step;
        step.line = lineNumber;
        const std::string& verb = w[0];
        const std::size_t n = w.size();
        auto fail = [&](const std::string& what) { return lineError(lineNumber, what); };
        if (q[0]) {
            return fail("a step starts with a word, not a quoted text");
        }
        if (verb == "tap") {
            if (n != 2 || !target(w[1], q[1], step)) {
                return fail("tap takes a quoted text, #identifier or @X,Y");
            }
            // target() has just set step.target, and a tap's kind follows from it. Drag and move
            // keep one kind each and leave the distinction in step.target.
            step.kind = step.target == Step::Target::text         ? Step::Kind::tapText
                        : step.target == Step::Target::identifier ? Step::Kind::tapIdentifier
                                                                  : Step::Kind::tapPoint;
        } else if (verb == "drag") {
            step.kind = Step::Kind::drag;
            // The count is tested first, so the indexes after it are in range. In drag "Send" 0
            // -200 0.5 there are five words: target, dx 0, dy -200 and the seconds checked below.
            if ((n != 4 && n != 5) || !target(w[1], q[1], step) || q[2] || q[3] || !number(w[2], step.dx) ||
                !number(w[3], step.dy)) {
                return fail(
                    "drag takes a target (\"text\", #identifier or @X,Y), DX DY and SECONDS if wanted");
            }
            // With four words step.seconds keeps its default. number() has to run before the range
            // tests, as they read the value it stores.
            if (n == 5 && (q[4] || !number(w[4], step.seconds) || step.seconds <= 0 || step.seconds > 60)) {
                return fail("drag ends with a number of seconds above 0, at most 60");
            }
        } else if (verb == "move") {
            step.kind = Step::Kind::move;
            if (n != 2 || !target(w[1], q[1], step)) {
                return fail("move takes a quoted text, #identifier or @X,Y");
            }
        } else if (verb == "type") {
            if (n != 2 || !q[1]) {
                return fail("type takes one quoted text");
            }
            step.kind = Step::Kind::type;
            step.text = w[1];
        } else if (verb == "key") {
            step.kind = Step::Kind::key;
            // The count and quoting are checked inside the predicate, so a malformed line matches
            // no key and ends in the same error as an unknown name.
            const auto named = std::find_if(std::begin(kKeys), std::end(kKeys), [&](Step::Key key) {
                return n == 2 && !q[1] && w[1] == keyName(key);
            });
            if (named == std::end(kKeys)) {
                return fail(
                    "key takes return, backspace, escape, delete, left, right, up, down, home or end");
            }
            step.key = *named;
        } else if (verb == "scroll") {
            step.kind = Step::Kind::scroll;
            if (n != 3 || q[1] || q[2] || !number(w[1], step.dx) || !number(w[2], step.dy)) {
                return fail("scroll takes two numbers, DX DY");
            }
        } else if (verb == "wait") {
            step.kind = Step::Kind::wait;
            // Zero is allowed here, unlike the timeout of wait-until, which must be above 0.
            if (n != 2 || q[1] || !number(w[1], step.dx) || step.dx < 0 || step.dx > 3600) {
                return fail("wait takes a number of seconds from 0 to 3600");
            }
        } else if (verb == "wait-until") {
            step.kind = Step::Kind::waitUntil;
            step.dx = Step::kDefaultTimeout;
            // Index of the word where a timeout may stand: 2 after a one-word condition, 3 after
            // text and its quoted string.
            std::size_t next = 2;
            if (n >= 2 && !q[1] && w[1] == "input") {
                step.condition = Step::Condition::input;
            } else if (n >= 2 && !q[1] && w[1] == "idle") {
                step.condition = Step::Condition::idle;
            } else if (n >= 2 && !q[1] && w[1] == "end-of-bot") {
                step.condition = Step::Condition::endOfBot;
            } else if (n >= 3 && !q[1] && w[1] == "text" && q[2]) {
                step.condition = Step::Condition::text;
                step.text = w[2];
                next = 3;
            } else {
                return fail("wait-until takes input, idle, end-of-bot or text \"...\"");
            }
            // For wait-until text "Hi" 5 there are four words and next is 3, so w[3] replaces the
            // default timeout in dx. With n equal to next the default stays, and anything beyond
            // one extra word is an error.
            if (n > next + 1 ||
                (n == next + 1 && (q[next] || !number(w[next], step.dx) || step.dx <= 0 || step.dx > 3600))) {
                return fail("wait-until ends with a timeout in seconds, from 0 to 3600");
            }
        } else if (verb == "shot") {
            step.kind = Step::Kind::shot;
            if (n != 2 || q[1] || !plainName(w[1])) {
                return fail("shot takes a plain file name (letters, digits, - _ .)");
            }
            step.text = w[1];
        } else {
            return fail("unknown step \"" + verb + "\"");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// The text is meant for reading: a drag shows its seconds even when they are the default, a
// wait-until leaves its timeout out, and numbers have the stream's usual six significant digits.
std::string describe(const Step& step) {
    std::ostringstream out;
    // Used by drag and move only; inside this function it hides the parsing function of the same
    // name.
    auto target = [&] {
        switch (step.target) {
            case Step::Target::text:
                out << "\"" << step.text << "\"";
                break;
            case Step::Target::identifier:
                out << "#" << step.text;
                break;
            case Step::Target::point:
                out << "@" << step.x << "," << step.y;
                break;
        }
    };
    switch (step.kind) {
        case Step::Kind::tapText:
            out << "tap \"" << step.text << "\"";
            break;
        case Step::Kind::tapIdentifier:
            out << "tap #" << step.text;
            break;
        case Step::Kind::tapPoint:
            out << "tap @" << step.x << "," << step.y;
            break;
        case Step::Kind::drag:
            out << "drag ";
            target();
            out << " " << step.dx << " " << step.dy << " " << step.seconds;
            break;
        case Step::Kind::move:
            out << "move ";
            target();
            break;
        case Step::Kind::type:
            out << "type \"" << step.text << "\"";
            break;
        case Step::Kind::key:
            out << "key " << keyName(step.key);
            break;
        case Step::Kind::scroll:
            out << "scroll " << step.dx << " " << step.dy;
            break;
        case Step::Kind::wait:
            out << "wait " << step.dx;
            break;
        case Step::Kind::waitUntil:
            out << "wait-until ";
            switch (step.condition) {
                case Step::Condition::input:
                    out << "input";
                    break;
                case Step::Condition::idle:
                    out << "idle";
                    break;
                case Step::Condition::endOfBot:
                    out << "end-of-bot";
                    break;
                case Step::Condition::text:
                    out << "text \"" << step.text << "\"";
                    break;
            }
            break;
        case Step::Kind::shot:
            out << "shot " << step.text;
            break;
    }
    return out.str();
}

// parseScript() matches script words against these strings, so changing one changes the script
// language as well as the messages.
const char* keyName(Step::Key key) {
    switch (key) {
        case Step::Key::returnKey:
            return "return";
        case Step::Key::backspace:
            return "backspace";
        case Step::Key::escape:
            return "escape";
        case Step::Key::deleteForward:
            return "delete";
        case Step::Key::left:
            return "left";
        case Step::Key::right:
            return "right";
        case Step::Key::up:
            return "up";
        case Step::Key::down:
            return "down";
        case Step::Key::home:
            return "home";
        case Step::Key::end:
            return "end";
    }
    // Reached only for a value without a case above. The empty name cannot match a script word,
    // because bare words are never empty.
    return "";
}

}  // namespace demo_host
