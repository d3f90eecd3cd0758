#pragma once

// Sends the window system whatever requests the program has queued for it.
// Qt's X11 connection writes its requests out only after it has handled
// incoming X events; a change made from a timer (a fade step) would wait in
// the buffer until the next mouse move, and several steps would reach the
// display at once. Elsewhere (Wayland, offscreen) it does nothing.
void FlushDisplay();
