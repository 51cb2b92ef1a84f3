/*
 * Writes incoming audio samples to a WAVE file and tells the graph manager when the stream is
 * over. The pin's Active resets the shared state and opens the file, Receive appends frames,
 * EndOfStream finishes the file, and Inactive discards one that was not finished. The pin keeps
 * its state in the filter, where streamLock_ guards it between the streaming thread and the calls
 * that start, stop or query the filter. EC_COMPLETE comes from EndOfStream if the filter is
 * running by then, otherwise from the next Run.
 */
#include "tools/WaveWriterFilter.h"

#include <cstring>

namespace {

// {8FF80EF0-0EAB-42E5-B77A-D7066310F755}
constexpr CLSID CLSID_WaveWriter = {0x8ff80ef0, 0x0eab, 0x42e5, {0xb7, 0x7a, 0xd7, 0x06, 0x63, 0x10, 0xf7, 0x55}};

// The wave format of an audio type, or false for another kind of type.
bool WaveFormatOf(const AM_MEDIA_TYPE& type, WAVEFORMATEX* format) {
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Audio) || !IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) ||
        type.cbFormat < 16 || !type.pbFormat) {
        return false;
    }
    *format = WAVEFORMATEX{};
    // The first 16 bytes are all fields before cbSize, so a plain PCM block without cbSize is
    // accepted too; cbSize stays 0.
    std::memcpy(format, type.pbFormat, 16);
    return true;
}

}  // namespace

WaveWriterPin::WaveWriterPin(WaveWriterFilter* filter, CCritSec* lock)
    : CBaseInputPin(filter, lock, L"Input"), writer_(filter) {}

HRESULT WaveWriterPin::CheckMediaType(const CMediaType* type) {
    WAVEFORMATEX format;
    return WaveFormatOf(*type, &format) && IsRenderFormat(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT WaveWriterPin::Active() {
    HRESULT hr = CBaseInputPin::Active();
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX format;
    WaveFormatOf(m_mt, &format);
    CAutoLock hold(&writer_->streamLock_);
    // Cleared on each activation, so a graph that was stopped can stream again from a fresh state.
    writer_->ended_ = writer_->reported_ = false;
    writer_->result_ = S_OK;
    writer_->error_.clear();
    writer_->framesWritten_ = 0;
    // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4. Receive divides by this.
    writer_->blockAlign_ = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    // The requested file format is used only if its stream format matches the connection in tag,
    // channels and rate; otherwise the file takes the connection's own format, without the
    // expected length.
    const WAVEFORMATEX carried = StreamFormatOf(writer_->fileFormat_);
    const bool asFile = carried.wFormatTag == format.wFormatTag && carried.nChannels == format.nChannels &&
                        carried.nSamplesPerSec == format.nSamplesPerSec;
    if (!(asFile ? writer_->file_.Create(writer_->path_.c_str(), writer_->fileFormat_, &writer_->error_,
                                         writer_->expectedFrames_)
                 : writer_->file_.Create(writer_->path_.c_str(), format, &writer_->error_))) {
        writer_->result_ = E_FAIL;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT WaveWriterPin::Inactive() {
    const HRESULT hr = CBaseInputPin::Inactive();
    CAutoLock hold(&writer_->streamLock_);
    writer_->file_.Discard();  // a finished file is in place already
    return hr;
}

HRESULT STDMETHODCALLTYPE WaveWriterPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE, which the base class returns while flushing, must also go back upstream without
    // writing.
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    {
        CAutoLock hold(&writer_->streamLock_);
        if (writer_->ended_)
            return S_FALSE;
        // Whole frames only: 4096 bytes at 4 bytes a frame are 1024 frames.
        const auto frames = static_cast<uint32_t>(sample->GetActualDataLength() / writer_->blockAlign_);
        if (writer_->file_.Write(data, frames, &writer_->error_)) {
            writer_->framesWritten_ += frames;
            return S_OK;
        }
        writer_->result_ = E_FAIL;
        // Makes later samples return S_FALSE and keeps EndOfStream from finishing a file whose
        // write failed.
        writer_->ended_ = true;
    }
    writer_->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE WaveWriterPin::EndOfStream() {
    const HRESULT hr = CBaseInputPin::EndOfStream();
    if (hr != S_OK)
        return hr;
    bool report = false;
    HRESULT result = S_OK;
    {
        CAutoLock hold(&writer_->streamLock_);
        if (writer_->ended_)
            return S_OK;
        writer_->ended_ = true;
        if (!writer_->file_.Finish(&writer_->error_))
            writer_->result_ = E_FAIL;
        // Decided under the same lock as the check in Run, which takes it after the state has
        // changed, so only one of the two reports completion.
        report = writer_->m_State == State_Running;
        writer_->reported_ = report;
        result = writer_->result_;
    }
    // The graph manager is told without the stream lock held: it may be
    // calling Run, which takes that lock, at this very moment.
    if (report)
        writer_->NotifyEvent(EC_COMPLETE, result, 0);
    return S_OK;
}

WaveWriterFilter* WaveWriterFilter::Create(const std::string& path, const RenderFileFormat& fileFormat,
                                           uint64_t expectedFrames) {
    auto* filter = new WaveWriterFilter(path, fileFormat, expectedFrames);
    // The base object starts with a count of zero; this is the caller's reference.
    filter->NonDelegatingAddRef();
    return filter;
}

WaveWriterFilter::WaveWriterFilter(const std::string& path, const RenderFileFormat& fileFormat, uint64_t expectedFrames)
    : CBaseFilter(nullptr, &lock_, CLSID_WaveWriter),
      path_(path),
      fileFormat_(fileFormat),
      expectedFrames_(expectedFrames),
      pin_(this, &lock_) {}

HRESULT STDMETHODCALLTYPE WaveWriterFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags)) {
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

// A stream that ended while the graph was only paused completes when it runs.
HRESULT STDMETHODCALLTYPE WaveWriterFilter::Run(REFERENCE_TIME start) {
    const HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr))
        return hr;
    bool report = false;
    HRESULT result = S_OK;
    {
        CAutoLock hold(&streamLock_);
        report = ended_ && !reported_;
        reported_ = reported_ || report;
        result = result_;
    }
    if (report)
        NotifyEvent(EC_COMPLETE, result, 0);
    return hr;
}

bool WaveWriterFilter::Completed() const {
    CAutoLock hold(&streamLock_);
    // A failed write sets ended_ as well, so the result must be checked too.
    return ended_ && SUCCEEDED(result_);
}

std::string WaveWriterFilter::Error() const {
    CAutoLock hold(&streamLock_);
    return error_;
}
