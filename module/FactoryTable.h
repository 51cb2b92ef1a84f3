// The library's class factory table: what DllGetClassObject creates and
// DllRegisterServer registers, in table order.
#pragma once

#include "baseclasses/FactoryTemplate.h"

const FactoryTable& ModuleFactoryTable();
