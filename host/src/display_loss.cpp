#include "display_loss.hpp"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace zandrel {

namespace {

// Xlib's handlers are plain functions: the one watched display's state lives here.
std::function<void()> lostHandler;
bool lost = false;

int onConnectionError(Display*) noexcept {
    if (!lost) g_warning("the connection to the display was lost");
    // Returning hands over to the display's exit handler below instead of ending the process.
    return 0;
}

void onConnectionErrorExit(Display*, void*) noexcept {
    if (lost) return;
    lost = true;
    // Inside an Xlib call of GDK's: the work waits for the main loop.
    g_idle_add(
        [](gpointer) noexcept -> gboolean {
            lostHandler();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

}  // namespace

void watchDisplayLoss(GdkDisplay* display, std::function<void()> onLost) {
    if (!GDK_IS_X11_DISPLAY(display)) return;
    lostHandler = std::move(onLost);
    XSetIOErrorHandler(onConnectionError);
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), onConnectionErrorExit, nullptr);
}

}  // namespace zandrel
