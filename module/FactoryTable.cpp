#include "module/FactoryTable.h"

#include "filter/ConvoFilter.h"
#include "module/ClassIds.h"
#include "pages/EnvelopePage.h"
#include "pages/GeneralPage.h"
#include "pages/RecoverPage.h"
#include "pages/SummaryPage.h"

namespace {

const CFactoryTemplate kTemplates[] = {
    {L"Veltrane Halvora", &CLSID_ConvoFilter, ConvoFilter::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page", &CLSID_GeneralPage, GeneralPage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 2", &CLSID_EnvelopePage, EnvelopePage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 3", &CLSID_RecoverPage, RecoverPage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 4", &CLSID_SummaryPage, SummaryPage::CreateInstance, nullptr},
};

const FactoryTable kTable = {kTemplates, static_cast<int>(sizeof kTemplates / sizeof kTemplates[0])};

}  // namespace

const FactoryTable& ModuleFactoryTable() { return kTable; }
