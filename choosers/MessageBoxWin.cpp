/*
 * Loads a message from the string table and shows it in a style chosen by its id. Id 0 is replaced
 * first, so that text and style belong to the same message.
 */
#include "choosers/MessageBox.h"

#include "choosers/ChooserModule.h"
#include "choosers/ChooserResourceIds.h"

#include <cstdio>
#include <cstring>

UINT MessageStyle(UINT id) {
    switch (id) {
    case IDS_SECOND_SPIKE_LOW:
    case IDS_SPIKES_MISALIGNED:
    case IDS_FIRST_SPIKE_LOW:
        return MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
    case IDS_RECOVERY_DONE:
        return MB_OK;
    default:
        return MB_OK | MB_ICONINFORMATION;
    }
}

int ShowMessage(HWND owner, UINT id, const char* details) {
    if (id == 0) {
        id = IDS_RECOVERY_DONE;
    }
    char text[2048] = "";
    // The limit of 512 leaves at least 1537 bytes for the details, which snprintf cuts to fit.
    LoadStringA(ChooserModule(), id, text, 512);
    if (details && *details) {
        const size_t used = strlen(text);
        snprintf(text + used, sizeof text - used, "\n\n%s", details);
    }
    return MessageBoxA(owner, text, "Halvora", MessageStyle(id));
}
