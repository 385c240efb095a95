// The demo host's script language: one step a line, run against the window as a person would
// use it.
//
//   tap TARGET            a finger down and up at the target, where TARGET is
//                           "text"       the centre of the first visible view showing that text
//                           #identifier  the centre of the first visible view with that
//                                        accessibility identifier
//                           @X,Y         that point of the window (points)
//   drag TARGET DX DY [SECONDS]
//                         a finger down at the target, moved by DX, DY points over SECONDS
//                         (default kDefaultDragTime, at most 60), then lifted
//   move TARGET           puts the mouse pointer there (for scroll)
//   type "text"           types the text into the first responder
//   key return|backspace|escape|delete|left|right|up|down|home|end
//                         a key press (delete erases after the caret, the others move it)
//   scroll DX DY          the mouse wheel where the pointer rests (the last tap, drag or move, at
//                         first the window's centre), by DX, DY points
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
#include "platform/ui/core/UIWindow.hpp"

namespace demo_host {

struct Step {
    enum class Kind {
        tapText,
        tapIdentifier,
        tapPoint,
        drag,
        move,
        type,
        key,
        scroll,
        wait,
        waitUntil,
        shot
    };
    enum class Condition { input, idle, endOfBot, text };
    // The window's own keys: a step presses one as the window receives it.
    using Key = pf::UIKey;
    // How a drag or a move names its target.
    enum class Target { text, identifier, point };

    static constexpr double kDefaultTimeout = 30;
    static constexpr double kDefaultDragTime = 0.3;

    Kind kind = Kind::wait;
    // The line in the script, from 1.
    int line = 0;
    // tap/drag/move/type/wait-until text: the text; tap/drag/move #: the identifier; shot: the
    // name.
    std::string text;
    Key key = Key::returnKey;
    Condition condition = Condition::idle;
    // drag, move: how the target is named.
    Target target = Target::text;
    // tap/drag/move @X,Y: the window point.
    double x = 0;
    double y = 0;
    // scroll, drag: the movement; wait: seconds in dx; wait-until: the timeout in dx.
    double dx = 0;
    double dy = 0;
    // drag: how long the finger moves.
    double seconds = kDefaultDragTime;
};

// The steps of a script; the first faulty line gives an error "line N: …".
pf::Result<std::vector<Step>> parseScript(const std::string& text);

// A key's name in a script ("return", "delete", "left"…).
const char* keyName(Step::Key key);

// How a step reads in a script (for messages).
std::string describe(const Step& step);

}  // namespace demo_host
