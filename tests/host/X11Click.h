#pragma once

// A left click at a point of the screen, made through the X server's test extension, so that it
// reaches whichever window is under the pointer exactly as a user's click would. False when there
// is no display or the server lacks the extension.
bool clickOnScreen (int x, int y);
