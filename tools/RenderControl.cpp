#include "tools/RenderControl.h"

#include <filesystem>
#include <system_error>

bool ApplyRenderOptions(IConvoControl* control, const RenderOptions& options, std::string* message) {
    // The record keeps the absolute path, so that a saved preset finds the
    // impulse from any folder.
    std::string impulse = options.Impulse;
    if (!impulse.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(impulse, error);
        if (!error)
            impulse = absolute.lexically_normal().string();
    }
    // A cut path would name another file.
    if (impulse.size() >= static_cast<size_t>(kConvoPathBytes)) {
        *message = "--impulse: the path is longer than " + std::to_string(kConvoPathBytes - 1) + " characters";
        return false;
    }
    // Without --impulse a loaded preset's impulse stays; a new one replaces a
    // packaged impulse, as choosing one on the pages does.
    if (!impulse.empty()) {
        control->SetImpulseFile(impulse.c_str());
        control->SetImpulsePackaged(0);
    }
    using Setter = HRESULT (STDMETHODCALLTYPE IConvoControl::*)(int32_t);
    const std::pair<const std::optional<int32_t>&, Setter> settings[] = {
        {options.DryLevel, &IConvoControl::SetDryLevel},
        {options.WetLevel, &IConvoControl::SetWetLevel},
        {options.ResponseWidth, &IConvoControl::SetResponseWidth},
        {options.ResponseDelay, &IConvoControl::SetResponseDelay},
        {options.Quality, &IConvoControl::SetQuality},
        {options.ApplyEnvelope, &IConvoControl::SetApplyEnvelope},
        {options.DecayLimit, &IConvoControl::SetDecayLimit},
        {options.LowShelfOn, &IConvoControl::SetLowShelfOn},
        {options.LowShelfFreq, &IConvoControl::SetLowShelfFreq},
        {options.LowShelfGain, &IConvoControl::SetLowShelfGain},
        {options.HighShelfOn, &IConvoControl::SetHighShelfOn},
        {options.HighShelfFreq, &IConvoControl::SetHighShelfFreq},
        {options.HighShelfGain, &IConvoControl::SetHighShelfGain},
    };
    for (const auto& [value, setter] : settings) {
        if (value)
            (control->*setter)(*value);
    }
    return true;
}
