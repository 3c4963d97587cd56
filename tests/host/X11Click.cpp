/*
 * Injects pointer motion, a press and a release over an X connection opened and closed within the
 * one call. The result says whether the events could be sent, not whether a window reacted.
 */
#include "X11Click.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

bool clickOnScreen (int x, int y)
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool canClick = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (canClick)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XFlush (display);
        // Gives the window under the new position time to see the pointer arrive before the press.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }
    XCloseDisplay (display);
    return canClick;
}
