/*
 * Reads pixels back from the root window and restacks windows, each call over its own short-lived
 * X connection, which is closed again before the call returns.
 */
#include "X11Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

std::vector<std::uint32_t> screenPixels (int x, int y, int width, int height)
{
    if (std::getenv ("DISPLAY") == nullptr)
        return {};
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // An area off the screen is an X error, which ends the process by default.
    const int screenWidth = DisplayWidth (display, DefaultScreen (display));
    const int screenHeight = DisplayHeight (display, DefaultScreen (display));
    std::vector<std::uint32_t> pixels;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth || y + height > screenHeight)
    {
        XCloseDisplay (display);
        return pixels;
    }
    // A null image leaves the vector empty, so callers see a failed read just as they see a bad
    // area.
    if (XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width,
                                   (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) width * (size_t) height);
        // The pixel at (column, row) lands at index row * width + column; the mask keeps the low
        // 24 bits.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back ((std::uint32_t) (XGetPixel (image, column, row) & 0xffffffu));
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return pixels;
}

void raiseWindow (unsigned long window)
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    if (::Display* display = XOpenDisplay (nullptr))
    {
        XRaiseWindow (display, (::Window) window);
        // Waits until the server has handled the raise, so a screenPixels call that follows finds
        // the new stacking order.
        XSync (display, False);
        XCloseDisplay (display);
    }
}
