// Lets the impulse resampler report to a progress dialog opened over 0..100.
#pragma once

#include <windows.h>

#include "soundfile/ImpulseResampler.h"

class ResampleProgressDialog final : public ResampleProgress {
public:
    explicit ResampleProgressDialog(HWND dialog) : dialog_(dialog) {}
    bool Step(int percent) override;

private:
    HWND dialog_;
};
