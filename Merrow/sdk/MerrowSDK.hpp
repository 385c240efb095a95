// The library a host links to get the framework with its screens.
//
// The layers below the screens reach them through hooks that start out empty: the input
// descriptions of the store make their keyboards and drawer pickers through the input-object
// factory, the entry point builds a conversation screen through the screen factory, and the
// demo launcher shows that screen through its screen-view hook. installScreens() installs the
// pango text metrics the renderer draws with (unless metrics were installed first), fills all
// three hooks, and lets the extension library's appearance manager start from the tint of the
// host's key window. A host calls it once at start-up, before it asks the entry point for a conversation
// screen; calling it again changes nothing. The registrations live in the service context.
// Main thread.
#pragma once

namespace ov {

void installScreens();

}  // namespace ov
