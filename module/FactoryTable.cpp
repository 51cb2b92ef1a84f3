/*
 * Lists the filter and its four property pages as class templates, each with its name, class ID
 * and creation function, and gives the rest of the module one constant table of them.
 */
#include "module/FactoryTable.h"

#include "controls/CtlLibMetrics.h"
#include "filter/ConvoFilter.h"
#include "params/ClassIds.h"
#include "pages/EnvelopePage.h"
#include "pages/GeneralPage.h"
#include "pages/RecoverPage.h"
#include "pages/SummaryPage.h"

namespace {

// The filter reads its metric settings where the pages read theirs.
CUnknown* CreateConvoFilter(IUnknown* outer, HRESULT* hr) {
    // The wrapper is needed because the filter's own creation function takes a third argument.
    return ConvoFilter::CreateInstance(outer, hr, CtlLib_ReadMetricClamped);
}

const CFactoryTemplate kTemplates[] = {
    {L"Veltrane Halvora", &CLSID_ConvoFilter, CreateConvoFilter, nullptr},
    {L"Veltrane Halvora Property Page", &CLSID_GeneralPage, GeneralPage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 2", &CLSID_EnvelopePage, EnvelopePage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 3", &CLSID_RecoverPage, RecoverPage::CreateInstance, nullptr},
    {L"Veltrane Halvora Property Page 4", &CLSID_SummaryPage, SummaryPage::CreateInstance, nullptr},
};

// The count follows the array, so a new class needs only a new row.
const FactoryTable kTable = {kTemplates, static_cast<int>(sizeof kTemplates / sizeof kTemplates[0])};

}  // namespace

const FactoryTable& ModuleFactoryTable() { return kTable; }
