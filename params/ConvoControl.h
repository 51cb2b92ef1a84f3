// The filter's private control interfaces and their implementation over the
// parameter record: one getter and one setter per field, whole-record
// operations, the change flags, the processing status and the notify table,
// all behind one re-entrant lock per filter.
#pragma once

#include "params/ConvoNotify.h"
#include "params/ConvoParams.h"
#include "params/ParamsLock.h"
#include "platform/PlatformTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Fixed for ever: the control identifier is also the preset stream's FormatId.
// {3D0BA6E8-1D3A-45CB-8151-3F1661041587}
inline constexpr IID IID_IConvoControl = {0x3d0ba6e8, 0x1d3a, 0x45cb, {0x81, 0x51, 0x3f, 0x16, 0x61, 0x04, 0x15, 0x87}};
// {666D0FF9-E38E-49DF-B060-E2827117084D}
inline constexpr IID IID_IConvoPresets = {0x666d0ff9, 0xe38e, 0x49df, {0xb0, 0x60, 0xe2, 0x82, 0x71, 0x17, 0x08, 0x4d}};

struct IConvoControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParams(ConvoParams* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParams(const ConvoParams* in) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPinFormat(WAVEFORMATEX* out, int32_t pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND window, uint32_t id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDryLevel(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDryLevel(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWetLevel(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWetLevel(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResponseDelay(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResponseDelay(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResponseWidth(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResponseWidth(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetApplyEnvelope(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetApplyEnvelope(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnvelopePointCount(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnvelopePointCount(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDecayLimit(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDecayLimit(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuality(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuality(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImpulsePackaged(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImpulsePackaged(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLowShelfOn(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLowShelfOn(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHighShelfOn(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHighShelfOn(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLowShelfFreq(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLowShelfFreq(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHighShelfFreq(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHighShelfFreq(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLowShelfGain(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLowShelfGain(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHighShelfGain(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHighShelfGain(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecoveryMode(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecoveryMode(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRemoveLowFreqs(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRemoveLowFreqs(int32_t value) = 0;
    // String operations use 260-byte buffers.
    virtual HRESULT STDMETHODCALLTYPE GetImpulseFile(char* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImpulseFile(const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTestFile(char* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTestFile(const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordedFile(char* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecordedFile(const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImpulseOutputFile(char* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImpulseOutputFile(const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEnvelopePoints(const EnvelopePoint* points, int32_t count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnvelopePoints(EnvelopePoint* out, int32_t max) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStatus(int32_t value) = 0;
};

struct IConvoPresets : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPresetCount(int32_t* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPresetName(int32_t index, wchar_t* buffer, int32_t length) = 0;
    virtual HRESULT STDMETHODCALLTYPE ApplyPreset(int32_t index) = 0;
};

// The outer unknown of a control object that no COM object holds (an engine
// on the stack of a tool, a test or a benchmark): it counts no references and
// answers no interface.
struct StandaloneOwner final : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// IConvoControl over the record. Its IUnknown methods forward to the owner's
// outer unknown (the filter), so the object lives exactly as long as it.
class ConvoControl : public IConvoControl {
public:
    explicit ConvoControl(IUnknown* outer);
    virtual ~ConvoControl() = default;
    ConvoControl(const ConvoControl&) = delete;
    ConvoControl& operator=(const ConvoControl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetParams(ConvoParams* out) override;
    HRESULT STDMETHODCALLTYPE SetParams(const ConvoParams* in) override;
    HRESULT STDMETHODCALLTYPE GetPinFormat(WAVEFORMATEX* out, int32_t pin) override;
    HRESULT STDMETHODCALLTYPE SetNotifyWindow(HWND window, uint32_t id) override;
    HRESULT STDMETHODCALLTYPE GetDryLevel(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetDryLevel(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetWetLevel(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetWetLevel(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetResponseDelay(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetResponseDelay(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetResponseWidth(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetResponseWidth(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetApplyEnvelope(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetApplyEnvelope(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetEnvelopePointCount(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetEnvelopePointCount(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetDecayLimit(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetDecayLimit(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetQuality(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetQuality(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetImpulsePackaged(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetImpulsePackaged(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetLowShelfOn(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetLowShelfOn(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetHighShelfOn(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetHighShelfOn(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetLowShelfFreq(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetLowShelfFreq(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetHighShelfFreq(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetHighShelfFreq(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetLowShelfGain(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetLowShelfGain(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetHighShelfGain(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetHighShelfGain(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetRecoveryMode(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetRecoveryMode(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetRemoveLowFreqs(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetRemoveLowFreqs(int32_t value) override;
    HRESULT STDMETHODCALLTYPE GetImpulseFile(char* out) override;
    HRESULT STDMETHODCALLTYPE SetImpulseFile(const char* text) override;
    HRESULT STDMETHODCALLTYPE GetTestFile(char* out) override;
    HRESULT STDMETHODCALLTYPE SetTestFile(const char* text) override;
    HRESULT STDMETHODCALLTYPE GetRecordedFile(char* out) override;
    HRESULT STDMETHODCALLTYPE SetRecordedFile(const char* text) override;
    HRESULT STDMETHODCALLTYPE GetImpulseOutputFile(char* out) override;
    HRESULT STDMETHODCALLTYPE SetImpulseOutputFile(const char* text) override;
    HRESULT STDMETHODCALLTYPE SetEnvelopePoints(const EnvelopePoint* points, int32_t count) override;
    HRESULT STDMETHODCALLTYPE GetEnvelopePoints(EnvelopePoint* out, int32_t max) override;
    HRESULT STDMETHODCALLTYPE GetStatus(int32_t* out) override;
    HRESULT STDMETHODCALLTYPE SetStatus(int32_t value) override;

    // Engine side. Copies the record under the lock, clears ParamsChanged and
    // returns its previous value.
    int32_t SnapshotParams(ConvoParams* out);
    // Reads and clears ImpulseRebuild in one atomic step, so a request raised
    // during a preparation survives for the next one.
    int32_t ExchangeImpulseRebuild() { return impulseRebuild_.exchange(0); }
    // Whether a snapshot would find a change or a rebuild request, without
    // the lock: the engine's calls skip the snapshot when nothing changed.
    bool ChangePending() const { return paramsChanged_.load() != 0 || impulseRebuild_.load() != 0; }

    // Filter side: stores a pin's normalised format into the filter's record
    // (pin 0 input, 1 output) and points the pin's format pointer at it.
    void StorePinFormat(int32_t pin, WAVEFORMATEX* record, const WAVEFORMATEX& format);
    // Walks the notify table under the lock.
    void NotifyWindows(const NotifyPoster& poster, uint32_t code);
    // Filter side: every effective change of the record is then posted to the
    // registered windows with kNotifyCodeParams, so that open pages follow
    // changes made anywhere, and every new status with kNotifyCodeStatus. The
    // poster must outlive the object.
    void SetChangePoster(const NotifyPoster* poster);
    // Tells the registered windows that the record changed behind the
    // setters (a preset loaded).
    void NotifyParamsChanged();

    int32_t Dirty();
    void SetDirty(int32_t dirty);

private:
    friend class ConvoParamsHold;

    HRESULT GetField(const int32_t ConvoParams::*field, int32_t* out);
    HRESULT SetField(int32_t ConvoParams::*field, ParamRange range, bool rebuild, int32_t value);
    HRESULT GetText(const char (ConvoParams::*field)[kConvoPathBytes], char* out);
    HRESULT SetText(char (ConvoParams::*field)[kConvoPathBytes], const char* text);
    // With the lock held: records an effective change.
    void MarkChanged(bool rebuild);

    IUnknown* const outer_;
    ParamsLock lock_;
    ConvoParams params_{};
    std::atomic<int32_t> paramsChanged_{1};  // written under the lock
    std::atomic<int32_t> impulseRebuild_{1};
    int32_t dirty_ = 0;
    int32_t status_ = StatusIdle;
    NotifyTable notify_;
    const NotifyPoster* changePoster_ = nullptr;
    const WAVEFORMATEX* pinFormats_[2] = {nullptr, nullptr};
};

// Holds the parameter lock for a whole operation (preset Load and Save) and
// gives raw access to the record and Dirty meanwhile. The lock is
// re-entrant: the control's own operations may be called while it is held.
class ConvoParamsHold {
public:
    explicit ConvoParamsHold(ConvoControl& control) : control_(control), guard_(control.lock_) {}
    ConvoParamsHold(const ConvoParamsHold&) = delete;
    ConvoParamsHold& operator=(const ConvoParamsHold&) = delete;

    ConvoParams& Params() { return control_.params_; }
    int32_t Dirty() const { return control_.dirty_; }
    void SetDirty(int32_t dirty) { control_.dirty_ = dirty; }

private:
    ConvoControl& control_;
    std::lock_guard<ParamsLock> guard_;
};
