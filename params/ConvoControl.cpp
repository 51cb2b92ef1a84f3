/*
 * Keeps the filter's parameter record and lets pages, presets and the engine share it under one
 * lock. A single-field setter limits or checks its input, compares it with the stored value and,
 * on a real change, calls MarkChanged, which raises the flags and notifies the registered windows.
 * The engine picks changes up with SnapshotParams and takes the rebuild request separately. Status
 * travels through the same notices but is no part of the record and raises no flag.
 */
#include "params/ConvoControl.h"

#include <algorithm>
#include <cstring>

using Lock = std::lock_guard<ParamsLock>;

ConvoControl::ConvoControl(IUnknown* outer) : outer_(outer) {}

// Interface queries and references go to the outer object, so a reference taken here counts for
// the whole filter and the control is never deleted by its own Release.
HRESULT STDMETHODCALLTYPE ConvoControl::QueryInterface(REFIID iid, void** object) {
    return outer_->QueryInterface(iid, object);
}
ULONG STDMETHODCALLTYPE ConvoControl::AddRef() { return outer_->AddRef(); }
ULONG STDMETHODCALLTYPE ConvoControl::Release() { return outer_->Release(); }

// The caller must hold lock_. The flags are cleared separately: paramsChanged_ by SnapshotParams,
// impulseRebuild_ by ExchangeImpulseRebuild, while dirty_ stays set until a SetDirty call.
void ConvoControl::MarkChanged(bool rebuild) {
    paramsChanged_ = 1;
    dirty_ = 1;
    if (rebuild) {
        impulseRebuild_.store(1);
    }
    if (changePoster_ != nullptr) {
        notify_.Notify(*changePoster_, kNotifyCodeParams);
    }
}

HRESULT ConvoControl::GetField(const int32_t ConvoParams::*field, int32_t* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    *out = params_.*field;
    return S_OK;
}

HRESULT ConvoControl::SetField(int32_t ConvoParams::*field, ParamRange range, bool rebuild, int32_t value) {
    // Clamped before the comparison, so a value that lands on the stored one is no change: with a
    // range of 1 to 5 and 5 stored, 9 becomes 5 and nothing is posted.
    const int32_t clamped = range.Clamp(value);
    Lock lock(lock_);
    if (params_.*field != clamped) {
        params_.*field = clamped;
        MarkChanged(rebuild);
    }
    return S_OK;
}

HRESULT ConvoControl::GetText(const char (ConvoParams::*field)[kConvoPathBytes], char* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    const char* stored = params_.*field;
    // A record set as a whole may hold a field with no terminator; the limit keeps the read inside
    // the field and leaves room for the terminator added below.
    const size_t length = strnlen(stored, kConvoPathBytes - 1);
    std::memcpy(out, stored, length);
    out[length] = '\0';
    return S_OK;
}

HRESULT ConvoControl::SetText(char (ConvoParams::*field)[kConvoPathBytes], const char* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    // A path cut to fit would name another file: a text that does not fit
    // is refused and the field keeps its value.
    const size_t length = strnlen(text, kConvoPathBytes);
    if (length >= kConvoPathBytes) {
        return E_INVALIDARG;
    }
    Lock lock(lock_);
    char* stored = params_.*field;
    if (strncmp(stored, text, kConvoPathBytes) != 0) {
        std::memcpy(stored, text, length + 1);
        MarkChanged(true);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::GetParams(ConvoParams* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    *out = params_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::SetParams(const ConvoParams* in) {
    if (in == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    params_ = *in;
    // Unlike the single setters, this marks a change even for an identical record. The lock is
    // held past the clamps below, so another thread that sees the flags still snapshots the
    // clamped values.
    MarkChanged(true);
    // Shelf fields, switches, strings and points are taken as given.
    ConvoParams& p = params_;
    p.DecayLimit = kDecayLimitRange.Clamp(p.DecayLimit);
    p.ResponseDelay = kDelayRange.Clamp(p.ResponseDelay);
    p.ResponseWidth = kWidthRange.Clamp(p.ResponseWidth);
    p.ApplyEnvelope = kSwitchRange.Clamp(p.ApplyEnvelope);
    p.EnvelopePointCount = kEnvelopePointCountRange.Clamp(p.EnvelopePointCount);
    p.DryLevel = kLevelRange.Clamp(p.DryLevel);
    p.WetLevel = kLevelRange.Clamp(p.WetLevel);
    p.Quality = kQualityRange.Clamp(p.Quality);
    p.RecoveryMode = kRecoveryModeRange.Clamp(p.RecoveryMode);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::GetPinFormat(WAVEFORMATEX* out, int32_t pin) {
    if (out == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    if (pin < 0 || pin > 1 || pinFormats_[pin] == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    *out = *pinFormats_[pin];
    // Only the fixed structure is copied, so the count of extra format bytes must read 0, or the
    // caller would look for data that does not follow.
    out->cbSize = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::SetNotifyWindow(HWND window, uint32_t id) {
    Lock lock(lock_);
    return notify_.Register(window, id);
}

void ConvoControl::NotifyWindows(const NotifyPoster& poster, uint32_t code) {
    Lock lock(lock_);
    notify_.Notify(poster, code);
}

void ConvoControl::SetChangePoster(const NotifyPoster* poster) {
    Lock lock(lock_);
    changePoster_ = poster;
}

void ConvoControl::NotifyParamsChanged() {
    Lock lock(lock_);
    if (changePoster_ != nullptr) {
        notify_.Notify(*changePoster_, kNotifyCodeParams);
    }
}

void ConvoControl::StorePinFormat(int32_t pin, WAVEFORMATEX* record, const WAVEFORMATEX& format) {
    if (pin < 0 || pin > 1 || record == nullptr) {
        return;
    }
    Lock lock(lock_);
    *record = format;
    // The pointer is kept, not a copy, so the record must stay valid as long as GetPinFormat can
    // be called.
    pinFormats_[pin] = record;
}

// The last argument says whether a change also requests a new impulse: Quality does, while
// DryLevel only marks the parameters as changed.
#define KV_INT_FIELD(Name, range, rebuild)                                                                        \
    HRESULT STDMETHODCALLTYPE ConvoControl::Get##Name(int32_t* out) { return GetField(&ConvoParams::Name, out); } \
    HRESULT STDMETHODCALLTYPE ConvoControl::Set##Name(int32_t value) {                                            \
        return SetField(&ConvoParams::Name, range, rebuild, value);                                               \
    }

KV_INT_FIELD(DryLevel, kLevelRange, false)
KV_INT_FIELD(WetLevel, kLevelRange, false)
KV_INT_FIELD(ResponseDelay, kDelayRange, false)
KV_INT_FIELD(ResponseWidth, kWidthRange, false)
KV_INT_FIELD(ApplyEnvelope, kSwitchRange, true)
KV_INT_FIELD(EnvelopePointCount, kEnvelopePointCountRange, true)
KV_INT_FIELD(DecayLimit, kDecayLimitRange, true)
KV_INT_FIELD(Quality, kQualityRange, true)
KV_INT_FIELD(ImpulsePackaged, kSwitchRange, false)
KV_INT_FIELD(LowShelfOn, kSwitchRange, false)
KV_INT_FIELD(HighShelfOn, kSwitchRange, false)
KV_INT_FIELD(LowShelfFreq, kLowShelfFreqRange, false)
KV_INT_FIELD(HighShelfFreq, kHighShelfFreqRange, false)
KV_INT_FIELD(LowShelfGain, kShelfGainRange, false)
KV_INT_FIELD(HighShelfGain, kShelfGainRange, false)
KV_INT_FIELD(RecoveryMode, kRecoveryModeRange, true)
KV_INT_FIELD(RemoveLowFreqs, kSwitchRange, false)
#undef KV_INT_FIELD

#define KV_TEXT_FIELD(Name)                                                                                   \
    HRESULT STDMETHODCALLTYPE ConvoControl::Get##Name(char* out) { return GetText(&ConvoParams::Name, out); } \
    HRESULT STDMETHODCALLTYPE ConvoControl::Set##Name(const char* text) { return SetText(&ConvoParams::Name, text); }

KV_TEXT_FIELD(ImpulseFile)
KV_TEXT_FIELD(TestFile)
KV_TEXT_FIELD(RecordedFile)
KV_TEXT_FIELD(ImpulseOutputFile)
#undef KV_TEXT_FIELD

HRESULT STDMETHODCALLTYPE ConvoControl::SetEnvelopePoints(const EnvelopePoint* points, int32_t count) {
    count = std::clamp<int32_t>(count, 0, kMaxEnvelopePoints);
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    Lock lock(lock_);
    // An unchanged table posts nothing. The counts are compared first, so memcmp runs on equal
    // lengths, and a count of 0 lets points be null.
    if (count == params_.EnvelopePointCount &&
        (count == 0 || std::memcmp(params_.EnvelopePoints, points, count * sizeof(EnvelopePoint)) == 0)) {
        return S_OK;
    }
    std::copy(points, points + count, params_.EnvelopePoints);
    params_.EnvelopePointCount = count;
    MarkChanged(true);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::GetEnvelopePoints(EnvelopePoint* out, int32_t max) {
    Lock lock(lock_);
    // A record loaded from a preset may hold any count: never read past the table.
    const int32_t stored = std::clamp<int32_t>(params_.EnvelopePointCount, 0, kMaxEnvelopePoints);
    // The smaller of max and the stored count is copied: with 4 stored, a max of 10 gives 4 and a
    // max of -1 gives 0. The number copied is not returned.
    const int32_t count = std::clamp<int32_t>(max, 0, stored);
    if (out == nullptr && count > 0) {
        return E_POINTER;
    }
    std::copy(params_.EnvelopePoints, params_.EnvelopePoints + count, out);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::GetStatus(int32_t* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    Lock lock(lock_);
    *out = status_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConvoControl::SetStatus(int32_t value) {
    Lock lock(lock_);
    // The pages show a new status at once instead of at their next poll.
    if (value != status_ && changePoster_ != nullptr) {
        // Only the bits of value inside kNotifyStatusMask travel with the notice, while status_
        // keeps the whole value for GetStatus.
        notify_.Notify(*changePoster_, kNotifyCodeStatus | (static_cast<uint32_t>(value) & kNotifyStatusMask));
    }
    status_ = value;
    return S_OK;
}

int32_t ConvoControl::SnapshotParams(ConvoParams* out) {
    Lock lock(lock_);
    *out = params_;
    // The copy and the clearing share one hold of the lock, so a setter that runs later raises the
    // flag again and its change is not lost.
    const int32_t changed = paramsChanged_;
    paramsChanged_ = 0;
    return changed;
}

int32_t ConvoControl::Dirty() {
    Lock lock(lock_);
    return dirty_;
}

void ConvoControl::SetDirty(int32_t dirty) {
    Lock lock(lock_);
    dirty_ = dirty;
}
