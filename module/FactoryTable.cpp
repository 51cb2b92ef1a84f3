#include "module/FactoryTable.h"

#include "filter/ConvoFilter.h"
#include "module/ClassIds.h"

namespace {

const CFactoryTemplate kTemplates[] = {
    {L"Veltrane Halvora", &CLSID_ConvoFilter, ConvoFilter::CreateInstance, nullptr},
};

const FactoryTable kTable = {kTemplates, static_cast<int>(sizeof kTemplates / sizeof kTemplates[0])};

}  // namespace

const FactoryTable& ModuleFactoryTable() { return kTable; }
