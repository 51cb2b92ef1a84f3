// Halvora, the convolution filter: a transform filter whose Receive hands
// each input sample's frames to the engine and delivers whatever it
// produces, and whose end of stream drains the reverberation tail.
#pragma once

#include "baseclasses/TransformFilter.h"
#include "engine/ConvoEngine.h"
#include "filter/ConvoPresets.h"
#include "filter/PackagedImpulseControl.h"
#include "filter/PresetStreamCom.h"
#include "soundfile/InfoFieldTable.h"

#include <ocidl.h>

class ConvoFilter : public CTransformFilter, public ISpecifyPropertyPages {
public:
    // The class factory's creation function.
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);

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
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

    ConvoEngine& Engine() { return m_engine; }

private:
    explicit ConvoFilter(IUnknown* outer);
    ~ConvoFilter() override;

    // Feeds the engine from `source` into `out` and further output samples
    // until the input is used up; `out` is the held sample on return, if any.
    HRESULT ProcessInput(IMediaSample*& out, const BYTE* source, long bytes, int32_t mode);
    HRESULT RunEngine(int32_t mode, const BYTE* source, uint32_t* inFrames, BYTE* target, uint32_t* outFrames);

    ConvoEngine m_engine;
    ConvoPresets m_presets;
    ConvoPackaging m_packaging;
    ConvoPersistStream m_persist;
    InfoFieldTableHold m_infoFields;
    WAVEFORMATEX m_inputFormat = {};
    WAVEFORMATEX m_outputFormat = {};
};
