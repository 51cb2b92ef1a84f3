// DllRegisterServer / DllUnregisterServer over a module's class table: the
// CLSID keys with InprocServer32 and ThreadingModel "Both", and, for every
// object that supports IAMovieSetup, its filter mapper entry.
#pragma once

#include "baseclasses/FactoryTemplate.h"

HRESULT RegisterServerTable(const FactoryTable& table);
HRESULT UnregisterServerTable(const FactoryTable& table);
