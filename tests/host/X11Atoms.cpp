/*
 * Creates a fixed list of window-manager atoms on the X server, over a connection kept for the
 * rest of the process. Without a usable display it returns and changes nothing.
 */
#include "X11Atoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

void internWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    // Opened on the first call only and never closed here: an X server may reset when its last
    // client leaves, and a reset forgets the atoms.
    static ::Display* keepOpen = XOpenDisplay (nullptr);
    if (keepOpen == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR", "_XEMBED",
                              "_XEMBED_INFO", "XdndAware", "CLIPBOARD", "TARGETS" })
        XInternAtom (keepOpen, name, False);
}
