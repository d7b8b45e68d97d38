// events.h - keyboard polling for the window.
#ifndef BATCH2D_EVENTS_H
#define BATCH2D_EVENTS_H

#include <batch2d/init.h>

// Requests that the window close while Escape is held; call once per frame.
void process_input(Window window);

#endif
