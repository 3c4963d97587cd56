#pragma once

#include <cstdint>
#include <vector>

// The pixels the X server shows in an area of the screen (0x00RRGGBB, row by row), read from the
// root window as a screenshot tool would: what a user sees, not what the plug-in believes it drew.
// Empty when there is no display or the area is not wholly on the screen.
std::vector<std::uint32_t> screenPixels (int x, int y, int width, int height);

// Puts a top-level window above its siblings (a bare virtual display has no window manager to ask).
void raiseWindow (unsigned long window);
