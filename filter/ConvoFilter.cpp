/*
 * Runs the convolution engine as a DirectShow transform filter with one audio input and one output
 * of the same format. Negotiation stores both pin formats, StartStreaming starts the engine with
 * them, and Receive passes a sample through ObserveSample and ProcessSample, which may deliver no,
 * one or several output samples. EndOfStream drains what the engine still holds. engineFormat_ is
 * the format the engine was started with, while inputFormat_ can change mid-stream; ObserveSample
 * notices the difference. The processing lock covers engine and timeline work and is let go before
 * a sample is delivered.
 */
#include "filter/ConvoFilter.h"

#include "engine/StreamNegotiation.h"
#include "platform/ComGuard.h"
#include "filter/ConvoInputPin.h"
#include "filter/ConvoOutputPin.h"
#include "params/ConvoNotify.h"
#include "filter/PackagedImpulse.h"
#include "params/ClassIds.h"
#include "soundfile/WaveFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Registration names just the audio major type; the exact sample formats are settled in
// CheckInputType.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};

const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, kPinTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, kPinTypes},
};

const AMOVIESETUP_FILTER kSetup = {&CLSID_ConvoFilter, L"Veltrane Halvora", 0x200000, 2, kPins};

// The first 16 bytes of a wave format block (tag to bits per sample), with
// cbSize 0; a shorter block leaves the missing fields 0.
WAVEFORMATEX FormatHead(const AM_MEDIA_TYPE& type) {
    WAVEFORMATEX format = {};
    if (type.pbFormat) {
        // At most 16 of the structure's 18 bytes are copied, so cbSize stays 0 and a short block
        // is not read past its end. A 14-byte block leaves wBitsPerSample at 0.
        std::memcpy(&format, type.pbFormat, std::min<ULONG>(type.cbFormat, 16));
    }
    return format;
}

// Block alignment and byte rate are left out because SetMediaType derives both from the fields
// compared here.
bool SameStreamFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// The length and pointer tests come before any reading of the format block; callers rely on them
// for a complete FormatHead.
bool BasicAudioType(const AM_MEDIA_TYPE& type) {
    return IsEqualGUID(type.majortype, MEDIATYPE_Audio) && !type.bTemporalCompression && type.cbFormat >= 16 &&
           type.pbFormat;
}

bool Extensible(const AM_MEDIA_TYPE& type) { return FormatHead(type).wFormatTag == WAVE_FORMAT_EXTENSIBLE; }

// The tag of the samples the type carries: 1 (16-bit PCM) or 3 (32-bit
// float), plain or as the subformat of an extensible block whose bits are
// all valid; 0 for anything else.
WORD SampleKind(const AM_MEDIA_TYPE& type) {
    WaveFormat format;
    if (!BasicAudioType(type) || !ParseWaveFormat(type.pbFormat, type.cbFormat, &format)) {
        return 0;
    }
    if (format.Tag == WAVE_FORMAT_EXTENSIBLE && format.ValidBits != format.Bits) {
        return 0;
    }
    const WORD tag = WaveSampleTag(format);
    const bool pcm16 = tag == WAVE_FORMAT_PCM && format.Bits == 16;
    const bool float32 = tag == WAVE_FORMAT_IEEE_FLOAT && format.Bits == 32;
    // Plain and extensible float both give 3, so callers can compare what the samples are without
    // regard to how the block describes them.
    return pcm16 || float32 ? tag : 0;
}

// Lets SetBufferProperties work on a DirectShow allocator. The pointer is borrowed without a
// reference, so an adapter must not outlive the call that made it.
class AllocatorAdapter final : public BufferAllocator {
public:
    explicit AllocatorAdapter(IMemAllocator* allocator) : allocator_(allocator) {}
    HRESULT SetProperties(const BufferProperties& request, BufferProperties* actual) override {
        ALLOCATOR_PROPERTIES wanted = {request.cBuffers, request.cbBuffer, request.cbAlign, request.cbPrefix};
        ALLOCATOR_PROPERTIES granted = {};
        const HRESULT hr = allocator_->SetProperties(&wanted, &granted);
        *actual = {granted.cBuffers, granted.cbBuffer, granted.cbAlign, granted.cbPrefix};
        return hr;
    }

private:
    IMemAllocator* allocator_;
};

// Tells the pages of every parameter change.
const WindowCommandPoster kChangePoster;

}  // namespace

CUnknown* ConvoFilter::CreateInstance(IUnknown* outer, HRESULT* hr, PresetMetricReader readMetric) {
    ConvoFilter* filter = nullptr;
    *hr = ComGuard([&] {
        // filter stays null until the constructor has finished, so a half-built object is never
        // handed out. The new object starts with no references; the caller takes the first one.
        filter = new (std::nothrow) ConvoFilter(outer, readMetric);
        return filter ? S_OK : E_OUTOFMEMORY;
    });
    return filter;
}

// The engine and its helpers are members that take the filter's owner as their outer unknown, so
// they share its identity and lifetime. The helpers also work on the one engine_.
ConvoFilter::ConvoFilter(IUnknown* outer, PresetMetricReader readMetric)
    : CTransformFilter(outer, CLSID_ConvoFilter),
      engine_(GetOwner()),
      presets_(GetOwner(), engine_),
      packaging_(GetOwner(), engine_),
      persist_(GetOwner(), engine_, readMetric),
      latency_(GetOwner(), engine_) {
    engine_.SetModuleFolder(OwnModuleFolder());
    engine_.SetChangePoster(&kChangePoster);
    presets_.ApplyPreset(0);
    // Set last, so that it replaces any status that applying preset 0 may have left.
    engine_.SetStatus(StatusIdle);
}

// Hands out interfaces implemented by the filter's members as well as its own. GetInterface adds
// the reference the caller must release; identifiers not listed here go to the base class.
HRESULT STDMETHODCALLTYPE ConvoFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IConvoControl)) {
        return GetInterface(static_cast<IConvoControl*>(&engine_), object);
    }
    if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) {
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
    }
    if (IsEqualIID(iid, IID_IPersistStream)) {
        return GetInterface(static_cast<IPersistStream*>(&persist_), object);
    }
    if (IsEqualIID(iid, IID_IConvoPresets)) {
        return GetInterface(static_cast<IConvoPresets*>(&presets_), object);
    }
    if (IsEqualIID(iid, IID_IConvoPackaging)) {
        return GetInterface(static_cast<IConvoPackaging*>(&packaging_), object);
    }
    if (IsEqualIID(iid, IID_IConvoLatency)) {
        return GetInterface(static_cast<IConvoLatency*>(&latency_), object);
    }
    return CTransformFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE ConvoFilter::GetPages(CAUUID* pages) {
    if (!pages) {
        return E_POINTER;
    }
    static const GUID kPages[] = {CLSID_GeneralPage, CLSID_EnvelopePage, CLSID_SummaryPage, CLSID_RecoverPage};
    // The count is 0 until the array is filled, so a failed allocation leaves the caller an empty
    // list. On success the caller owns the array and frees it with CoTaskMemFree.
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof kPages));
    if (!pages->pElems) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(pages->pElems, kPages, sizeof kPages);
    // Must equal the number of entries in kPages.
    pages->cElems = 4;
    return S_OK;
}

CBasePin* ConvoFilter::GetPin(int n) {
    // A pin that could not be made is tried again on the next call; the
    // output pin seeks through the input pin, so it comes second.
    if (!m_pInput) {
        m_pInput = new (std::nothrow) ConvoInputPin(this);
    }
    if (m_pInput && !m_pOutput) {
        m_pOutput = new (std::nothrow) ConvoOutputPin(this);
    }
    // Position 0 is the input and 1 the output. Either can be null when its allocation failed, and
    // any other position gives null.
    if (n == 0) {
        return m_pInput;
    }
    return n == 1 ? m_pOutput : nullptr;
}

const AMOVIESETUP_FILTER* ConvoFilter::GetSetupData() { return &kSetup; }

// Receive drives the engine itself, because one input sample need not give exactly one output
// sample; the base class's one-to-one hook therefore refuses every call.
HRESULT ConvoFilter::Transform(IMediaSample*, IMediaSample*) { return E_INVALIDARG; }

// Accepts 16-bit PCM or 32-bit float with one or two channels. BasicAudioType has to come first,
// since it guarantees the 16 bytes the later tests read.
HRESULT ConvoFilter::CheckInputType(const CMediaType* type) {
    if (!BasicAudioType(*type)) {
        return E_INVALIDARG;
    }
    const WAVEFORMATEX format = FormatHead(*type);
    if (format.nChannels != 1 && format.nChannels != 2) {
        return E_INVALIDARG;
    }
    return SampleKind(*type) != 0 ? S_OK : E_INVALIDARG;
}

// Requires equal formats on both sides, as the engine converts neither rate, sample type nor
// channel count.
HRESULT ConvoFilter::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!BasicAudioType(*in) || !BasicAudioType(*out)) {
        return E_INVALIDARG;
    }
    const WAVEFORMATEX a = FormatHead(*in);
    const WAVEFORMATEX b = FormatHead(*out);
    // Tag and kind are both compared. Two extensible types share the same tag, so 32-bit float
    // against 32-bit integer PCM differs only in kind, 3 against 0.
    if (a.wFormatTag != b.wFormatTag || SampleKind(*in) != SampleKind(*out) || a.wBitsPerSample != b.wBitsPerSample ||
        a.nSamplesPerSec != b.nSamplesPerSec || OutputChannelsDiffer(a, b)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT ConvoFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!allocator || !request) {
        return E_POINTER;
    }
    // Output buffers match what upstream sends: same count, size, alignment
    // and prefix.
    if (m_pInput && m_pInput->IsConnected()) {
        // GetAllocator returns a counted reference, which is released below whether or not the
        // allocator's properties could be used.
        IMemAllocator* upstream = nullptr;
        if (SUCCEEDED(m_pInput->GetAllocator(&upstream))) {
            ALLOCATOR_PROPERTIES props = {};
            // An upstream allocator not sized yet (the output reconnected
            // while the input's connection completes) leaves the request.
            if (SUCCEEDED(upstream->GetProperties(&props)) && props.cBuffers > 0) {
                *request = props;
            }
            upstream->Release();
        }
    }
    // A low-latency source's small buffers would make the engine refuse the
    // connection: the output takes buffers of a size that works instead.
    if (request->cbBuffer < kMinBufferBytes) {
        // For example, 10 ms of 16-bit mono at 8000 Hz is 160 bytes, below the minimum of 512, so
        // 4096 is requested.
        request->cbBuffer = kRaisedBufferBytes;
    }
    if (request->cBuffers < 1) {
        request->cBuffers = kDefaultBufferCount;
    }
    AllocatorAdapter adapter(allocator);
    BufferProperties props = {request->cBuffers, request->cbBuffer, request->cbAlign, request->cbPrefix};
    // The allocator may still grant less than was asked. props then holds the granted values,
    // which go back to the caller along with E_FAIL; if the allocator itself fails, props still
    // holds the request.
    const HRESULT hr = SetBufferProperties(adapter, &props);
    *request = {props.cBuffers, props.cbBuffer, props.cbAlign, props.cbPrefix};
    return hr;
}

// Offers a single type, the input's current one, so the output can be negotiated only after the
// input is connected.
HRESULT ConvoFilter::GetMediaType(int position, CMediaType* type) {
    if (!m_pInput || !m_pInput->IsConnected()) {
        return E_UNEXPECTED;
    }
    if (position < 0) {
        return E_INVALIDARG;
    }
    if (position > 0) {
        return VFW_S_NO_MORE_ITEMS;
    }
    HRESULT hr = type->Set(m_pInput->CurrentMediaType());
    if (FAILED(hr)) {
        return hr;
    }
    // A plain block longer than 16 bytes gets its cbSize cleared: one byte of it when the block
    // has 17 bytes, both from 18 on.
    if (type->cbFormat > 16 && !Extensible(*type)) {
        // cbSize, as far as the block holds it; an extensible block keeps its
        // extension, which says what the samples are.
        std::memset(type->pbFormat + 16, 0, std::min<ULONG>(type->cbFormat - 16, sizeof(WORD)));
    }
    // S_FALSE still hands over the type but marks its channel count as unusable; ReconnectOutput
    // and FollowInputFormat treat anything but S_OK as a refusal.
    return ChannelCountUnsupported(FormatHead(*type)) ? S_FALSE : S_OK;
}

// Both pins must be connected. Types are checked again here because either may have changed since
// it was negotiated.
HRESULT ConvoFilter::StartStreaming() {
    // The engine writes the input's format into the output's buffers.
    if (FAILED(CheckTransform(&m_pInput->CurrentMediaType(), &m_pOutput->CurrentMediaType()))) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    RestartTimeline();
    attachOutputType_ = false;
    statusBeforeEnd_ = 0;
    // Taken as a copy because inputFormat_ can change while the engine runs. Frame sizes,
    // timestamps and the choice of processing call follow this copy until the engine is restarted.
    engineFormat_ = inputFormat_;
    latency_.ChooseForStream(IsLiveSourcePin(m_pInput->GetConnected()));
    return engine_.StartEngine(&inputFormat_, &outputFormat_);
}

// When the input is reconnected with a type that no longer fits the connected output, the output
// is renegotiated at once; if that fails, the failure goes back as the result of the input's
// connection.
HRESULT ConvoFilter::CompleteConnect(PIN_DIRECTION direction, IPin*) {
    if (direction == PINDIR_INPUT && m_pOutput && m_pOutput->IsConnected() &&
        FAILED(CheckTransform(&m_pInput->CurrentMediaType(), &m_pOutput->CurrentMediaType()))) {
        return ReconnectOutput();
    }
    return S_OK;
}

HRESULT ConvoFilter::ReconnectOutput() {
    CMediaType type;
    if (GetMediaType(0, &type) != S_OK) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Copied before disconnecting, so the old connection can be restored if the new type is
    // refused.
    const CMediaType previous = m_pOutput->CurrentMediaType();
    IPin* peer = m_pOutput->GetConnected();
    // Disconnecting drops the pin's own reference to its peer, so one is held here until the
    // reconnection is over.
    peer->AddRef();
    m_pOutput->Disconnect();
    // Each pin keeps its own connection state, so both ends have to be disconnected before they
    // can connect again.
    peer->Disconnect();
    HRESULT hr = m_pOutput->Connect(peer, &type);
    if (FAILED(hr)) {
        // The result of restoring is ignored; the caller is told why the new type failed.
        m_pOutput->Connect(peer, &previous);
    }
    peer->Release();
    return hr;
}

// Restarts the engine for an input format that changed while streaming. ObserveSample calls it
// with the processing lock held. The output is not reconnected: its type is replaced in place and
// announced on the next output sample.
HRESULT ConvoFilter::FollowInputFormat() {
    if (FAILED(CheckTransform(&m_pInput->CurrentMediaType(), &m_pOutput->CurrentMediaType()))) {
        CMediaType type;
        HRESULT hr = GetMediaType(0, &type);
        if (hr != S_OK) {
            return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
        }
        hr = m_pOutput->SetMediaType(&type);
        if (FAILED(hr)) {
            return hr;
        }
        // StampFrames attaches the new type to an output sample, which is how downstream learns of
        // the change.
        attachOutputType_ = true;
    }
    engine_.StopEngine();
    engineFormat_ = inputFormat_;
    RestartTimeline();
    // Has to follow RestartTimeline, which clears the flag. The restarted engine's output does not
    // continue what was sent before.
    discontinuityPending_ = true;
    return engine_.StartEngine(&inputFormat_, &outputFormat_);
}

// Also forgets a pending discontinuity, so a caller that wants the next output marked must set the
// flag afterwards.
void ConvoFilter::RestartTimeline() {
    timeline_.Restart();
    discontinuityPending_ = false;
}

// Prepares an output sample for delivery from the frames the engine wrote. The processing lock
// must be held, since the timeline and both pending flags are shared with the flush and segment
// calls.
void ConvoFilter::StampFrames(IMediaSample* out, uint32_t frames, bool preroll) {
    if (attachOutputType_) {
        CMediaType type = m_pOutput->CurrentMediaType();
        // The flag is cleared only on success, so a refused type is tried again on the next output
        // sample.
        if (SUCCEEDED(out->SetMediaType(&type))) {
            attachOutputType_ = false;
        }
    }
    OutputTimeline::Stamp stamp = timeline_.Next(frames, engineFormat_.nSamplesPerSec);
    // For example, 480 frames of stereo float at 8 bytes each give a length of 3840.
    out->SetActualDataLength(static_cast<long>(frames) * engineFormat_.nBlockAlign);
    // Null pointers clear the times, which matters because buffers are reused and may still carry
    // old ones.
    out->SetTime(stamp.Timed ? &stamp.Start : nullptr, stamp.Timed ? &stamp.Stop : nullptr);
    out->SetMediaTime(stamp.MediaTimed ? &stamp.MediaStart : nullptr, stamp.MediaTimed ? &stamp.MediaStop : nullptr);
    // Every frame of uncompressed audio starts a decodable stretch.
    out->SetSyncPoint(TRUE);
    out->SetDiscontinuity(discontinuityPending_);
    out->SetPreroll(preroll);
    // When one input gives several output samples, the first alone carries the mark.
    discontinuityPending_ = false;
}

HRESULT ConvoFilter::StopStreaming() { return engine_.StopEngine(); }

// Turns an accepted type into the format record for its pin. A running engine is not touched:
// ObserveSample compares the records at the next sample and restarts the engine if needed.
HRESULT ConvoFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
    WAVEFORMATEX format = FormatHead(*type);
    // The record says what the samples are: an extensible type's subformat.
    if (const WORD kind = SampleKind(*type)) {
        format.wFormatTag = kind;
    }
    // Derived instead of taken from the block, since buffer sizes and positions depend on it.
    // 16-bit stereo at 44100 Hz gives 4 bytes per frame and 176400 bytes per second.
    format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;
    const int32_t pin = direction == PINDIR_INPUT ? 0 : 1;
    engine_.StorePinFormat(pin, pin == 0 ? &inputFormat_ : &outputFormat_, format);
    engine_.NotifyWindows(WindowCommandPoster(), static_cast<uint32_t>(pin));
    return S_OK;
}

// The frame counts work both ways: on entry the input available and the room in the target, on
// return the frames consumed and written. A drain passes null for source and inFrames.
HRESULT ConvoFilter::RunEngine(int32_t mode, const BYTE* source, uint32_t* inFrames, BYTE* target,
                               uint32_t* outFrames) {
    // Chosen by the format the engine was started with, not by the pin's current record, which may
    // already be newer.
    if (engineFormat_.wFormatTag == WAVE_FORMAT_PCM) {
        return engine_.ProcessBlockPcm16(mode, reinterpret_cast<const int16_t*>(source), inFrames,
                                         reinterpret_cast<int16_t*>(target), outFrames);
    }
    return engine_.ProcessBlock(mode, reinterpret_cast<const float*>(source), inFrames,
                                reinterpret_cast<float*>(target), outFrames);
}

HRESULT ConvoFilter::Receive(IMediaSample* sample) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    const bool timed = sample->GetTime(&start, &stop) == S_OK;
    const bool mediaTimed = sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK;
    // Compared with S_OK because the answer no is S_FALSE, which is also a success code.
    const bool discontinuity = sample->IsDiscontinuity() == S_OK;
    const bool preroll = sample->IsPreroll() == S_OK;
    bool channelsDiffer = false;
    long frameBytes = 0;
    // Anything but S_OK ends the call before sample data is touched, S_FALSE included.
    const HRESULT observed = ObserveSample(timed ? &start : nullptr, mediaTimed ? &mediaStart : nullptr, discontinuity,
                                           &channelsDiffer, &frameBytes);
    if (observed != S_OK) {
        return observed;
    }

    BYTE* source = nullptr;
    sample->GetPointer(&source);
    long remaining = sample->GetActualDataLength();
    // The discontinuity applies to the first engine call for this sample; ProcessSample continues
    // with ProcessContinuous.
    int32_t mode = discontinuity ? ProcessDiscontinuity : ProcessContinuous;
    return ProcessSample(source, remaining, mode, preroll, channelsDiffer, frameBytes);
}

// Brings the filter's state up to date for a new input sample under the processing lock. The lock
// ends with this method, so ProcessSample can wait for an output buffer without holding it.
HRESULT ConvoFilter::ObserveSample(const REFERENCE_TIME* start, const LONGLONG* mediaStart, bool discontinuity,
                                   bool* channelsDiffer, long* frameBytes) {
    CAutoLock processing(ProcessingLock());
    const HRESULT goesOn = StreamGoesOn();
    if (goesOn != S_OK) {
        return goesOn;
    }
    // Input arriving after EndOfStream set the status to idle brings the earlier status back.
    if (statusBeforeEnd_ != 0) {
        engine_.SetStatus(statusBeforeEnd_);
        statusBeforeEnd_ = 0;
    }
    if (!SameStreamFormat(inputFormat_, engineFormat_)) {
        const HRESULT followed = FollowInputFormat();
        if (FAILED(followed)) {
            return followed;
        }
    }
    // Must come after FollowInputFormat, which restarts the timeline and would discard this
    // sample's times.
    timeline_.Observe(start, mediaStart);
    // Kept until an output sample is delivered: the input that carried
    // it may produce none.
    discontinuityPending_ = discontinuityPending_ || discontinuity;
    *channelsDiffer = OutputChannelsDiffer(inputFormat_, outputFormat_);
    // Input and output frames are both in the engine's format.
    *frameBytes = engineFormat_.nBlockAlign;
    return S_OK;
}

// Feeds one input sample to the engine in as many rounds as it takes, fetching a fresh output
// buffer after each delivery. A reference to the current buffer is held in out and released on the
// way out.
HRESULT ConvoFilter::ProcessSample(BYTE* source, long remaining, int32_t mode, bool preroll, bool channelsDiffer,
                                   long frameBytes) {
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) {
        return hr;
    }
    if (channelsDiffer) {
        CMediaType type;
        if (SUCCEEDED(GetMediaType(0, &type))) {
            out->SetMediaType(&type);
        }
    }
    for (;;) {
        // Whole frames only: a partial frame at the end of the sample cannot
        // be processed and is dropped.
        const uint32_t available = static_cast<uint32_t>(remaining / frameBytes);
        // RunEngine overwrites this with the frames consumed; available keeps the original count
        // for the comparison after the call.
        uint32_t inFrames = available;
        uint32_t outFrames = static_cast<uint32_t>(out->GetSize() / frameBytes);
        {
            CAutoLock processing(ProcessingLock());
            // Asked again in each round, because the lock was free during delivery and the stream
            // may have been stopped or flushed meanwhile.
            const HRESULT goesOn = StreamGoesOn();
            if (goesOn != S_OK) {
                hr = goesOn;
                break;
            }
            BYTE* target = nullptr;
            out->GetPointer(&target);
            const HRESULT processed = RunEngine(mode, source, &inFrames, target, &outFrames);
            if (FAILED(processed)) {
                hr = processed;
                break;
            }
            if (outFrames > 0) {
                StampFrames(out, outFrames, preroll);
            }
        }
        if (outFrames > 0) {
            // Outside the lock: downstream can block here, and EndFlush needs the same lock.
            hr = DeliverOutput(out);
            if (FAILED(hr)) {
                break;
            }
        }
        // An empty input sample gives 0 on both sides, so it makes one engine call and ends here
        // without reaching the progress test.
        if (inFrames >= available) {
            break;
        }
        // A round without progress would repeat for ever (an output sample
        // too small for one block position, for instance).
        if (inFrames == 0 && outFrames == 0) {
            hr = E_FAIL;
            break;
        }
        // With 1000 frames available and 600 consumed, the next round starts 600 frames further on
        // with 400 left.
        source += static_cast<long>(inFrames) * frameBytes;
        remaining -= static_cast<long>(inFrames) * frameBytes;
        mode = ProcessContinuous;
        // A delivered buffer may still be in use downstream and must not be written again. One
        // that received no frames is kept for the next round.
        if (outFrames > 0) {
            out->Release();
            out = nullptr;
            const HRESULT got = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
            if (FAILED(got)) {
                // Keeps the release after the loop from touching a buffer that was never obtained.
                out = nullptr;
                hr = got;
                break;
            }
        }
    }
    if (out) {
        out->Release();
    }
    return hr;
}

// The passes from before the flush have ended, and the processing lock
// waits out their work: what came before the flush (collected input, the
// tail, a drain) is dropped, so the output from the new position is that of
// a fresh run from there.
HRESULT ConvoFilter::EndFlush() {
    {
        CAutoLock processing(ProcessingLock());
        engine_.ResetStream();
        RestartTimeline();
    }
    // Called after the reset and outside the lock, so the engine is already fresh when downstream
    // hears that the flush is over.
    return CTransformFilter::EndFlush();
}

// Restarts the timestamps only; unlike EndFlush it leaves the engine's collected input and tail in
// place.
HRESULT ConvoFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    {
        CAutoLock processing(ProcessingLock());
        RestartTimeline();
    }
    return CTransformFilter::NewSegment(start, stop, rate);
}

// Drains the engine into output samples before passing the end of the stream on. Each round takes
// a new buffer and runs the engine under the lock, then delivers without it.
HRESULT ConvoFilter::EndOfStream() {
    if (!m_pOutput) {
        return S_OK;
    }
    // Holds a failure from delivering the last samples, so the status is still updated and the end
    // still announced before it is returned.
    HRESULT deliveryError = S_OK;
    int emptyRounds = 0;
    for (;;) {
        IMediaSample* out = nullptr;
        HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            return hr;
        }
        bool deliver = false;
        {
            CAutoLock processing(ProcessingLock());
            const HRESULT goesOn = StreamGoesOn();
            if (goesOn != S_OK) {
                out->Release();
                return goesOn;
            }
            BYTE* target = nullptr;
            out->GetPointer(&target);
            uint32_t outFrames = static_cast<uint32_t>(out->GetSize() / engineFormat_.nBlockAlign);
            hr = RunEngine(ProcessDrain, nullptr, nullptr, target, &outFrames);
            // S_FALSE marks the final round, which may still have written frames; any other
            // success means more rounds follow.
            if (hr == S_FALSE) {
                deliver = outFrames > 0;
            } else {
                // A drain that twice in a row writes nothing cannot progress
                // into these buffers.
                emptyRounds = outFrames == 0 ? emptyRounds + 1 : 0;
                // If rounds write 512, 0 and 0 frames, the first two samples are delivered, the
                // second with length 0, and the third ends the drain with E_FAIL.
                deliver = SUCCEEDED(hr) && emptyRounds < 2;
            }
            if (deliver) {
                StampFrames(out, outFrames, false);
            }
        }
        if (hr == S_FALSE) {
            if (deliver) {
                const HRESULT delivered = DeliverOutput(out);
                if (FAILED(delivered)) {
                    deliveryError = delivered;
                }
            }
            out->Release();
            break;
        }
        // A failed or stuck drain ends as a failed delivery does: downstream
        // still learns that the stream has ended.
        if (!deliver) {
            out->Release();
            DeliverEndOfStream();
            return FAILED(hr) ? hr : E_FAIL;
        }
        hr = DeliverOutput(out);
        out->Release();
        if (FAILED(hr)) {
            DeliverEndOfStream();
            return hr;
        }
    }
    {
        // Nothing is processed any more: the pages stop showing
        // "[Processing]". A verdict on the impulse stays for the host and
        // the pages to read.
        CAutoLock processing(ProcessingLock());
        int32_t status = StatusIdle;
        engine_.GetStatus(&status);
        if (status == StatusProcessing) {
            // Remembered so that ObserveSample can restore it if more input arrives without a
            // restart.
            statusBeforeEnd_ = status;
            engine_.SetStatus(StatusIdle);
        }
    }
    const HRESULT ended = DeliverEndOfStream();
    // A failed final delivery takes precedence over the result of announcing the end.
    return FAILED(deliveryError) ? deliveryError : ended;
}
