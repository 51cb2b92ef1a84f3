// Halvora's latency interface: how a host chooses how much of the stream the
// filter holds back. The filter's own choice, unless a host sets a mode, is
// low latency behind a live source and block mode otherwise.
#pragma once

#include "engine/ConvoEngine.h"
#include "platform/PlatformTypes.h"

#include <atomic>
#include <cstdint>

// Fixed for ever, like the control interface's.
// {6EE88D03-E6CC-436E-92B0-45C859DD3751}
inline constexpr IID IID_IConvoLatency = {0x6ee88d03, 0xe6cc, 0x436e, {0x92, 0xb0, 0x45, 0xc8, 0x59, 0xdd, 0x37, 0x51}};

// The filter's own choice, as SetLatencyMode takes and GetLatencyMode gives it.
constexpr int32_t kConvoLatencyAuto = -1;

struct IConvoLatency : public IUnknown {
    // The mode of the streams started from now on: 0 block, 1 low latency
    // (64 frames), 2 zero latency, or kConvoLatencyAuto (the default). A
    // running stream keeps its mode until it stops. E_INVALIDARG for any
    // other value.
    virtual HRESULT STDMETHODCALLTYPE SetLatencyMode(int32_t mode) = 0;
    // The mode set (kConvoLatencyAuto when the filter chooses) and the mode of
    // the running or last stream (block mode before the first); either
    // pointer may be null.
    virtual HRESULT STDMETHODCALLTYPE GetLatencyMode(int32_t* requested, int32_t* streaming) = 0;
    // Frames by which the output trails the input in the running stream,
    // the figure the output pin's IAMLatency gives in time.
    virtual HRESULT STDMETHODCALLTYPE GetLatencyFrames(uint32_t* frames) = 0;
};

// IConvoLatency over the filter's engine; its IUnknown forwards to the filter.
class ConvoLatencyControl final : public IConvoLatency {
public:
    ConvoLatencyControl(IUnknown* outer, ConvoEngine& engine) : outer_(outer), engine_(engine) {}
    ConvoLatencyControl(const ConvoLatencyControl&) = delete;
    ConvoLatencyControl& operator=(const ConvoLatencyControl&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return outer_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

    HRESULT STDMETHODCALLTYPE SetLatencyMode(int32_t mode) override;
    HRESULT STDMETHODCALLTYPE GetLatencyMode(int32_t* requested, int32_t* streaming) override;
    HRESULT STDMETHODCALLTYPE GetLatencyFrames(uint32_t* frames) override;

    // Hands the engine the mode of the stream about to start.
    void ChooseForStream(bool liveSource);

private:
    IUnknown* const outer_;
    ConvoEngine& engine_;
    std::atomic<int32_t> requested_{kConvoLatencyAuto};
    std::atomic<int32_t> streaming_{LatencyBlock};
};
