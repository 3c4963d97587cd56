#pragma once

// A bare virtual X display has no window manager, so the window-manager atoms that JUCE looks up
// (only if they exist) are missing and a top-level window fails with BadAtom. Creating them first,
// on a connection that stays open for the whole run, lets the editor tests open real windows there.
// Does nothing without a DISPLAY.
void internWindowManagerAtoms();
