#include "choosers/MessageBox.h"

#include "choosers/ChooserModule.h"
#include "choosers/ChooserResourceIds.h"

UINT MessageStyle(UINT id)
{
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

int ShowMessage(HWND owner, UINT id)
{
    if (id == 0) {
        id = IDS_RECOVERY_DONE;
    }
    char text[512] = "";
    LoadStringA(ChooserModule(), id, text, sizeof text);
    return MessageBoxA(owner, text, "Halvora", MessageStyle(id));
}
