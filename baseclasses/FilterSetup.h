// Registration data of a filter, in the shape IFilterMapper2 takes it: the
// pin and media type records are the mapper's own REGFILTERPINS/REGPINTYPES.
#pragma once

#include <windows.h>
#include <dshow.h>

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

// Enters the filter and its pins with the system's filter mapper, or removes
// them (register false).
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool registerIt);
