// Sends a window the close request that a window manager's close button
// sends (WM_DELETE_WINDOW). Kept apart: Xlib's macros clash with GL names.
#ifndef BATCH2D_TESTS_X11_CLOSE_H
#define BATCH2D_TESTS_X11_CLOSE_H

// False if the display could not be opened.
bool send_close_request(unsigned long window);

#endif
