// Halvora, the convolution filter: a transform filter whose Receive hands
// each input sample's frames to the engine and delivers whatever it
// produces, and whose end of stream drains the reverberation tail.
#pragma once

#include "baseclasses/TransformFilter.h"
#include "engine/ConvoEngine.h"
#include "filter/LatencyControl.h"
#include "filter/OutputTimeline.h"
#include "filter/PackagedImpulseControl.h"
#include "filter/PresetStreamCom.h"
#include "params/ConvoPresets.h"
#include "soundfile/InfoFieldTable.h"

#include <ocidl.h>

class ConvoFilter : public CTransformFilter, public ISpecifyPropertyPages {
public:
    // The class factory's creation function, given how the filter reads the
    // host's metric settings.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr, PresetMetricReader readMetric);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

    CBasePin* GetPin(int n) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pin) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    ConvoEngine& Engine() { return engine_; }

private:
    ConvoFilter(IUnknown* outer, PresetMetricReader readMetric);

    // The steps of Receive: the sample's times, flags and format taken in
    // under the processing lock, then its frames through the engine into as
    // many output samples as they make, each delivered outside the lock.
    HRESULT ObserveSample(const REFERENCE_TIME* start, const LONGLONG* mediaStart, bool discontinuity,
                          bool* channelsDiffer, long* frameBytes);
    HRESULT ProcessSample(BYTE* source, long remaining, int32_t mode, bool preroll, bool channelsDiffer,
                          long frameBytes);
    HRESULT RunEngine(int32_t mode, const BYTE* source, uint32_t* inFrames, BYTE* target, uint32_t* outFrames);
    // Stamps `out` (times from the timeline, the pending discontinuity, the
    // preroll flag) and gives it `frames` frames, under the processing lock;
    // it is delivered after the lock is released.
    void StampFrames(IMediaSample* out, uint32_t frames, bool preroll);
    // A new segment of output: times start again from the next input's.
    void RestartTimeline();
    // The input was connected in a format the output's type does not match:
    // the output is connected again with the input's type, or the input's
    // connection fails (the output keeps its type).
    HRESULT ReconnectOutput();
    // An input sample brought a new format (the input pin took it only when
    // it matches the output or downstream accepts it): the output takes the
    // input's type, attached to its next sample, and the engine starts again
    // in the new format.
    HRESULT FollowInputFormat();

    ConvoEngine engine_;
    ConvoPresets presets_;
    ConvoPackaging packaging_;
    ConvoPersistStream persist_;
    ConvoLatencyControl latency_;
    InfoFieldTableHold infoFields_;
    WAVEFORMATEX inputFormat_ = {};
    WAVEFORMATEX outputFormat_ = {};
    // Under the processing lock: the streaming path's own state.
    OutputTimeline timeline_;
    bool discontinuityPending_ = false;
    // The format the engine runs in: what it reads and writes, whatever the
    // pins' records say meanwhile.
    WAVEFORMATEX engineFormat_ = {};
    bool attachOutputType_ = false;
    // After end of stream the status reads idle; the status the stream had,
    // until a sample after a seek resumes it (0 while streaming).
    int32_t statusBeforeEnd_ = 0;
};
