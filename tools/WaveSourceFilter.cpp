/*
 * A DirectShow source that pushes the samples of a wave reader into the filter graph from a thread
 * of its own. Activating the pin starts the thread, which takes a buffer from the allocator, fills
 * it from the reader, stamps it with times and delivers it, until the data end, downstream
 * declines, an error occurs or a stop is asked for. A stop needs both the flag and the decommit,
 * since the thread may be waiting for a buffer. Error and shortfall texts cross to other threads
 * under errorLock_.
 */
#include "tools/WaveSourceFilter.h"

#include "tools/RenderMain.h"

#include <cstring>
#include <utility>

namespace {

// {390FF953-A6C4-4CC7-8D01-A9D6E4AD5E13}
constexpr CLSID CLSID_WaveSource = {0x390ff953, 0xa6c4, 0x4cc7, {0x8d, 0x01, 0xa9, 0xd6, 0xe4, 0xad, 0x5e, 0x13}};

// A minimum: DecideBufferSize keeps a larger count asked for downstream.
constexpr int kBufferCount = 4;

}  // namespace

WaveSourcePin::WaveSourcePin(WaveSourceFilter* filter, CCritSec* lock)
    : CBaseOutputPin(filter, lock, L"Output"), source_(filter) {}

// Offers one type, the reader's own format, at position 0.
HRESULT WaveSourcePin::GetMediaType(int position, CMediaType* type) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    const WAVEFORMATEX& format = source_->reader_.Format();
    type->Clear();
    type->majortype = MEDIATYPE_Audio;
    type->subtype = format.wFormatTag == WAVE_FORMAT_PCM ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = TRUE;
    type->bTemporalCompression = FALSE;
    type->lSampleSize = format.nBlockAlign;
    BYTE* block = type->AllocFormatBuffer(sizeof(WAVEFORMATEX));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, &format, sizeof format);
    return S_OK;
}

HRESULT WaveSourcePin::CheckMediaType(const CMediaType* type) {
    CMediaType ours;
    const HRESULT hr = GetMediaType(0, &ours);
    if (FAILED(hr))
        return hr;
    // Only an exact match connects, because Stream copies the reader's bytes without converting
    // them.
    return MediaTypesEqual(*type, ours) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT WaveSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    const WORD blockAlign = source_->reader_.Format().nBlockAlign;
    request->cBuffers = request->cBuffers > kBufferCount ? request->cBuffers : kBufferCount;
    // Stereo float has 8 bytes a frame, so a buffer takes 2097152 bytes.
    request->cbBuffer = static_cast<long>(kRenderChunkFrames * blockAlign);
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // A smaller buffer than requested will do if it holds one frame, since Stream sizes each read
    // by the buffer it gets.
    return actual.cbBuffer < blockAlign ? E_FAIL : S_OK;
}

HRESULT WaveSourcePin::Active() {
    // The base class commits the allocator; the thread must not ask for buffers before that.
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    stop_ = false;
    thread_ = std::thread(&WaveSourcePin::Stream, this);
    return S_OK;
}

// Destroying a thread object that is still joinable would end the process. After Inactive this
// finds nothing to do.
WaveSourcePin::~WaveSourcePin() { EndThread(); }

HRESULT WaveSourcePin::Inactive() {
    stop_ = true;  // before the decommit, which the thread sees as an error
    const HRESULT hr = CBaseOutputPin::Inactive();
    EndThread();
    return hr;
}

void WaveSourcePin::EndThread() {
    if (!thread_.joinable())
        return;
    stop_ = true;
    // A decommitted allocator releases the thread from a wait for a buffer.
    if (m_pAllocator)
        m_pAllocator->Decommit();
    thread_.join();
}

void WaveSourcePin::Stream() {
    RenderWaveReader& reader = source_->reader_;
    const WAVEFORMATEX& format = reader.Format();
    bool first = true;
    while (!stop_) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            // A decommitted allocator is how a stop reaches this thread.
            if (!stop_)
                source_->Abort(hr, "no buffer from the allocator: " + HResultText(hr));
            return;
        }
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const uint64_t start = reader.FramesRead();
        const uint32_t frames = reader.Read(data, static_cast<uint32_t>(sample->GetSize() / format.nBlockAlign));
        // Zero stands for the end of the data and for a read failure; Failed() tells them apart
        // after the loop.
        if (frames == 0) {
            sample->Release();
            break;
        }
        // In units of 100 ns, from the running frame count instead of summed durations, so
        // rounding does not build up and each buffer starts where the last one ended. At 44100 Hz
        // the first 262144 frames end at 59443083.
        REFERENCE_TIME times[2] = {static_cast<REFERENCE_TIME>(start * 10000000 / format.nSamplesPerSec),
                                   static_cast<REFERENCE_TIME>((start + frames) * 10000000 / format.nSamplesPerSec)};
        sample->SetTime(&times[0], &times[1]);
        sample->SetActualDataLength(static_cast<long>(frames * format.nBlockAlign));
        sample->SetSyncPoint(TRUE);
        sample->SetDiscontinuity(first ? TRUE : FALSE);
        first = false;
        hr = Deliver(sample);
        sample->Release();
        source_->delivered_ += frames;
        if (hr != S_OK) {
            // S_FALSE: downstream wants no more; a failure while not stopping
            // is the render's failure.
            if (FAILED(hr) && !stop_) {
                source_->Abort(hr, "the filter graph refused the audio: " + HResultText(hr));
                return;
            }
            // Ending here on S_FALSE still sends the end of stream below, but the reader is not at
            // its end then and stays open.
            break;
        }
    }
    if (reader.Failed()) {
        source_->Abort(E_FAIL, "reading the input failed");
    } else if (!stop_) {
        // The file is let go and the shortfall stored before the end of stream goes out, so both
        // are settled for whoever acts on it.
        if (reader.AtEnd())
            reader.Close();
        {
            CAutoLock hold(&source_->errorLock_);
            source_->shortfall_ = reader.Shortfall();
        }
        DeliverEndOfStream();
    }
}

WaveSourceFilter* WaveSourceFilter::Create(RenderWaveReader reader) {
    auto* filter = new WaveSourceFilter(std::move(reader));
    // The object starts with a count of zero; this reference belongs to the caller, who must
    // release it.
    filter->NonDelegatingAddRef();
    return filter;
}

// The frame count comes from the member, as the parameter has been moved from by then. That needs
// reader_ declared ahead of frameCount_.
WaveSourceFilter::WaveSourceFilter(RenderWaveReader reader)
    : CBaseFilter(nullptr, &lock_, CLSID_WaveSource),
      reader_(std::move(reader)),
      frameCount_(reader_.FrameCount()),
      pin_(this, &lock_) {}

std::string WaveSourceFilter::Error() const {
    CAutoLock hold(&errorLock_);
    return error_;
}

// The text is stored before the event is sent, so a handler of EC_ERRORABORT finds it, and the
// lock is released first, so that handler can call Error().
void WaveSourceFilter::Abort(HRESULT hr, const std::string& error) {
    {
        CAutoLock hold(&errorLock_);
        error_ = error;
    }
    NotifyEvent(EC_ERRORABORT, hr, 0);
}

std::string WaveSourceFilter::Shortfall() const {
    CAutoLock hold(&errorLock_);
    return shortfall_;
}
