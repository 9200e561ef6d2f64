#pragma once
// Losing the X server (it ended, or its connection broke). GDK's own handler ends the program
// at once from inside Xlib, so nothing could be saved. Instead Xlib is left to refuse every later
// request on the dead connection, and `onLost` runs once from the main loop, where the page (in
// its own process) may still hand over its data.

#include "glib_glue.hpp"

#include <functional>

namespace zandrel {

// Watches the display of the window; does nothing on a display that is not X11.
void watchDisplayLoss(GdkDisplay* display, std::function<void()> onLost);

}  // namespace zandrel
