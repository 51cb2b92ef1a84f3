/*
 * Stores the module's instance handle and installs two hooks: one starts the control library and
 * registers the envelope editor's class, the other undoes both in reverse order.
 */
#include "module/ModuleLifetime.h"

#include "baseclasses/ModuleState.h"
#include "controls/CtlLib.h"
#include "controls/EnvelopeEditor.h"

namespace {

void StartWindowClasses() {
    CtlLib_Startup(ModuleState::Instance());
    EnvelopeEditor_RegisterClass(ModuleState::Instance(), CTL_CONVO_ENVELOPE_CLASS);
}

void StopWindowClasses() {
    EnvelopeEditor_UnregisterClass(ModuleState::Instance(), CTL_CONVO_ENVELOPE_CLASS);
    CtlLib_Shutdown();
}

}  // namespace

void AttachModule(HINSTANCE instance) {
    ModuleState::Attach(instance);
    ModuleState::SetLifetimeHooks(StartWindowClasses, StopWindowClasses);
}
