// Connects the extension library's appearance manager to the window layer: a manager made
// afterwards starts from the tint colour set on the application's key window (pure blue
// without a key window or without a tint of its own). Called once at start-up by the entry
// point. Main thread.
#pragma once

namespace nk {

void installKeyWindowTintProvider();

}  // namespace nk
