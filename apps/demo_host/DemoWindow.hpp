// The demo host in a window (SDL2): the main loop and SDL's events share the main thread.
//
// In real time the loop waits for the earlier of its next deadline and the next event; work
// posted from other threads wakes it through an SDL user event. With --virtual-clock the
// clock moves by one step (1/30 s) per turn instead, as headless, and a frame that only an
// animation asks for is drawn at most every 0.1 s of that clock. Mouse buttons become
// touches, the wheel scrolls what is under the pointer, typed text and the Return, Backspace
// and Escape keys go to the window. A frame is drawn only when the view tree changed, an
// event came in or work is due soon (something animates), at most 60 a second, at the
// display's scale unless --scale says otherwise, straight into the window's texture
// (WindowScreen). Shots of a script are the frames the window presents, read back from it.
#pragma once

#include <ostream>

#include "apps/demo_host/DemoApp.hpp"

namespace demo_host {

// Runs until the window is closed or the script ends; the exit status as runHeadless's.
int runWindow(const Options& options, std::ostream& log);

}  // namespace demo_host
