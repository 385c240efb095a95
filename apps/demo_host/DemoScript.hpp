// The demo host's script language: one step a line, run against the window as a person would
// use it.
//
//   tap "text"            the centre of the first visible view showing that text
//   tap #identifier       the centre of the first visible view with that accessibility identifier
//   type "text"           types the text into the first responder
//   key return|backspace|escape
//   scroll DX DY          the mouse wheel where the pointer rests (the last tap, at first
//                         the window's centre), by DX, DY points
//   wait SECONDS          lets the clock run
//   wait-until input|idle|end-of-bot [TIMEOUT]
//   wait-until text "…" [TIMEOUT]
//                         lets the clock run until the condition holds, for at most TIMEOUT
//                         seconds (default kDefaultTimeout); longer is a failure
//   shot NAME             writes NAME.png and the view-tree dump NAME.txt
//
// Empty lines and lines starting with "#" are skipped. In quoted text, \" stands for a quote
// and \\ for a backslash. Parsing is pure; the runner (ScriptRunner) plays the steps.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Result.hpp"

namespace demo_host {

struct Step {
    enum class Kind { tapText, tapIdentifier, type, key, scroll, wait, waitUntil, shot };
    enum class Condition { input, idle, endOfBot, text };
    enum class Key { returnKey, backspace, escape };

    static constexpr double kDefaultTimeout = 30;

    Kind kind = Kind::wait;
    // The line in the script, from 1.
    int line = 0;
    // tap/type/wait-until text: the text; tap #: the identifier; shot: the name.
    std::string text;
    Key key = Key::returnKey;
    Condition condition = Condition::idle;
    // scroll: the wheel's movement; wait: seconds in dx; wait-until: the timeout in dx.
    double dx = 0;
    double dy = 0;
};

// The steps of a script; the first faulty line gives an error "line N: …".
pf::Result<std::vector<Step>> parseScript(const std::string& text);

// How a step reads in a script (for messages).
std::string describe(const Step& step);

}  // namespace demo_host
