/*
 * Queues notifications as WM_COMMAND messages without waiting for the window to handle them.
 */
#include "params/ConvoNotify.h"

bool WindowCommandPoster::Post(HWND window, uint32_t id, uint32_t code) const {
    if (!IsWindow(window)) {
        return false;
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), 0);
    return true;
}
