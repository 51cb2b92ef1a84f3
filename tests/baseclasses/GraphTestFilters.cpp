/*
 * Tests stream through a chain of three filters: the source pin copies given bytes into allocator
 * buffers and delivers them, the transform copies each sample on unchanged, and the sink pin keeps
 * a copy of what its base class accepted. The source sends from its own thread or from the test's
 * calls, both through the same Send. On the sink, record_ guards the samples, counters and hold
 * state that the streaming thread shares with the test. A flush removes no recorded samples: it
 * only moves flushMark_ to where the new ones begin.
 */
#include "tests/baseclasses/GraphTestFilters.h"

#include <mmreg.h>

#include <cstring>
#include <new>

const CLSID CLSID_TestSource = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x01}};
const CLSID CLSID_TestSink = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x02}};
const CLSID CLSID_PassThrough = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x03}};

// Block size and byte rate are derived from the arguments: 2 channels of 16 bits give 2 * 16 / 8 =
// 4 bytes a block, and at 44100 Hz 176400 bytes a second.
CMediaType AudioMediaType(WORD tag, WORD channels, DWORD rate, WORD bits) {
    CMediaType type;
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    // The first field of MEDIASUBTYPE_PCM is 1, so tag 1 (WAVE_FORMAT_PCM) leaves the subtype as
    // it was; another tag gives a type that PassThrough refuses.
    type.subtype.Data1 = tag;
    type.formattype = FORMAT_WaveFormatEx;
    type.bFixedSizeSamples = TRUE;
    auto* format = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    format->wFormatTag = tag;
    format->nChannels = channels;
    format->nSamplesPerSec = rate;
    format->wBitsPerSample = bits;
    format->nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format->nAvgBytesPerSec = rate * format->nBlockAlign;
    type.lSampleSize = format->nBlockAlign;
    return type;
}

// ---- source

class TestSourcePin : public CBaseOutputPin {
public:
    TestSourcePin(CBaseFilter* filter, CCritSec* lock, const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers)
        : CBaseOutputPin(filter, lock, L"Out"), type_(type), buffers_(buffers) {}
    // Destroying a std::thread that is still joinable ends the program, so the destructor joins it
    // too.
    ~TestSourcePin() override { StopThread(); }

    HRESULT CheckMediaType(const CMediaType* type) override {
        return MediaTypesEqual(*type, type_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override {
        if (position != 0) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return type->Set(type_);
    }
    // The downstream request is ignored in favour of the buffers given at creation. What the
    // allocator granted may differ, and is kept only on success.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES actual = {};
        const HRESULT hr = allocator->SetProperties(&buffers_, &actual);
        if (SUCCEEDED(hr)) {
            negotiated = actual;
        }
        return hr;
    }
    // The thread starts only after the base class has succeeded, since its first Send needs a
    // delivery buffer. Inactive has joined any earlier thread by then, and the stream is sent
    // again from its first byte.
    HRESULT Active() override {
        const HRESULT hr = CBaseOutputPin::Active();
        if (SUCCEEDED(hr) && streaming) {
            thread_ = std::thread([this] { Stream(); });
        }
        return hr;
    }
    // The join has no time limit: it relies on Stream returning, at the end of the data or once
    // Send gives something other than S_OK. The base class therefore goes inactive first.
    HRESULT Inactive() override {
        const HRESULT hr = CBaseOutputPin::Inactive();
        StopThread();
        return hr;
    }

    // The sample is borrowed: once GetDeliveryBuffer succeeds, each way out releases it, or the
    // allocator would run out of buffers. Data larger than the buffer is refused and nothing is
    // delivered.
    HRESULT Send(const BYTE* bytes, long size, const SampleProps& props) {
        IMediaSample* sample = nullptr;
        REFERENCE_TIME start = props.start;
        REFERENCE_TIME stop = props.stop;
        HRESULT hr = GetDeliveryBuffer(&sample, props.timed ? &start : nullptr, props.timed ? &stop : nullptr, 0);
        if (FAILED(hr)) {
            return hr;
        }
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        if (size > sample->GetSize()) {
            sample->Release();
            return E_INVALIDARG;
        }
        std::memcpy(buffer, bytes, size);
        sample->SetActualDataLength(size);
        sample->SetTime(props.timed ? &start : nullptr, props.timed ? &stop : nullptr);
        sample->SetSyncPoint(props.syncPoint);
        sample->SetDiscontinuity(props.discontinuity);
        if (props.mediaType) {
            sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(props.mediaType));
        }
        hr = Deliver(sample);
        sample->Release();
        return hr;
    }

    std::vector<BYTE> stream;
    long chunk = 0;
    bool streaming = false;
    ALLOCATOR_PROPERTIES negotiated = {};

private:
    // Sends pieces of chunk bytes and a shorter last one: 10 bytes with a chunk of 4 go out as 4,
    // 4 and 2. The chunk must be above zero, as the offset advances by it. An empty stream sends
    // end of stream alone.
    void Stream() {
        for (size_t offset = 0; offset < stream.size(); offset += chunk) {
            const long size = static_cast<long>(std::min<size_t>(chunk, stream.size() - offset));
            SampleProps props;
            props.syncPoint = true;
            props.discontinuity = offset == 0;
            // S_FALSE ends the stream as a failure does, and no end of stream follows.
            if (Send(stream.data() + offset, size, props) != S_OK) {
                return;
            }
        }
        DeliverEndOfStream();
    }
    void StopThread() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    CMediaType type_;
    ALLOCATOR_PROPERTIES buffers_;
    std::thread thread_;
};

TestSource* TestSource::Create(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers) {
    TestSource* source = new TestSource(type, buffers);
    source->NonDelegatingAddRef();
    return source;
}

TestSource::TestSource(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers)
    : CBaseFilter(nullptr, &lock_, CLSID_TestSource), pin_(new TestSourcePin(this, &lock_, type, buffers)) {}

TestSource::~TestSource() { delete pin_; }

CBasePin* TestSource::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

// Call this while the filter is stopped: the streaming thread reads these fields without a lock.
void TestSource::SetStream(std::vector<BYTE> data, long chunkBytes) {
    pin_->stream = std::move(data);
    pin_->chunk = chunkBytes;
    pin_->streaming = true;
}

HRESULT TestSource::Send(const BYTE* bytes, long size, const SampleProps& props) {
    return pin_->Send(bytes, size, props);
}
HRESULT TestSource::SendEndOfStream() { return pin_->DeliverEndOfStream(); }
HRESULT TestSource::SendBeginFlush() { return pin_->DeliverBeginFlush(); }
HRESULT TestSource::SendEndFlush() { return pin_->DeliverEndFlush(); }
HRESULT TestSource::SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return pin_->DeliverNewSegment(start, stop, rate);
}
IPin* TestSource::Output() { return pin_; }
ALLOCATOR_PROPERTIES TestSource::Negotiated() { return pin_->negotiated; }

// ---- sink

class TestSinkPin : public CBaseInputPin {
public:
    TestSinkPin(TestSink* filter, CCritSec* lock, TestSink::Acceptor accept)
        : CBaseInputPin(filter, lock, L"In"), sink_(filter), accept_(std::move(accept)) {}

    HRESULT CheckMediaType(const CMediaType* type) override { return accept_(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    ~TestSinkPin() override {
        if (offered_) {
            offered_->Release();
        }
    }
    void Offer(IMemAllocator* allocator) {
        CAutoLock lock(m_pLock);
        // AddRef comes before the old allocator's release, so offering the same one again cannot
        // drop its last reference.
        allocator->AddRef();
        if (offered_) {
            offered_->Release();
        }
        offered_ = allocator;
    }
    // The offered allocator outlives connections: a reconnected pin offers it again.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
        CAutoLock lock(m_pLock);
        if (!offered_) {
            return CBaseInputPin::GetAllocator(allocator);
        }
        if (!allocator) {
            return E_POINTER;
        }
        offered_->AddRef();
        *allocator = offered_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
        if (offered_ && allocator != offered_) {
            return VFW_E_NO_ALLOCATOR;
        }
        return CBaseInputPin::NotifyAllocator(allocator, readOnly);
    }
    // Records only what the base class accepts with S_OK; other results go back upstream
    // uncounted. Record may block to hold the stream, and the callback runs after it with record_
    // free, so it can read the records.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
        AM_MEDIA_TYPE* attached = nullptr;
        const bool carriesType = sample->GetMediaType(&attached) == S_OK;
        DeleteMediaType(attached);
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) {
            return hr;
        }
        ReceivedSample record;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        record.bytes.assign(data, data + sample->GetActualDataLength());
        record.size = sample->GetSize();
        record.carriesMediaType = carriesType;
        // Only S_OK means that both times are set; a sample with a start time alone answers
        // VFW_S_NO_STOP_TIME and is recorded as untimed.
        record.props.timed = sample->GetTime(&record.props.start, &record.props.stop) == S_OK;
        record.props.syncPoint = sample->IsSyncPoint() == S_OK;
        record.props.discontinuity = sample->IsDiscontinuity() == S_OK;
        sink_->Record(std::move(record));
        if (sink_->duringReceive_) {
            sink_->duringReceive_(GetConnected());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override {
        const HRESULT hr = CBaseInputPin::EndOfStream();
        if (hr == S_OK) {
            sink_->EndOfStreamArrived();
            if (sink_->duringEndOfStream_) {
                sink_->duringEndOfStream_(GetConnected());
            }
        }
        return hr;
    }
    // The base class learns of the flush before the hold is released, so a thread waking up in
    // Record returns to a pin that is already flushing. The lock ends before ReleaseHold, which
    // takes the same non-recursive mutex.
    HRESULT STDMETHODCALLTYPE BeginFlush() override {
        const HRESULT hr = CBaseInputPin::BeginFlush();
        {
            std::lock_guard<std::mutex> lock(sink_->record_);
            ++sink_->beginFlushes_;
        }
        sink_->ReleaseHold();
        if (sink_->duringBeginFlush_) {
            sink_->duringBeginFlush_(GetConnected());
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override {
        {
            std::lock_guard<std::mutex> lock(sink_->record_);
            ++sink_->endFlushes_;
            // The mark is set before the base class ends the flush. With 5 samples recorded it
            // becomes 5, and the sixth is the first to count as after the flush.
            sink_->flushMark_ = sink_->samples_.size();
        }
        const HRESULT hr = CBaseInputPin::EndFlush();
        if (sink_->duringEndFlush_) {
            sink_->duringEndFlush_(GetConnected());
        }
        return hr;
    }
    HRESULT Inactive() override {
        // A thread held in Record could otherwise stay inside Receive for up to ten seconds while
        // the filter stops.
        sink_->ReleaseHold();
        return CBaseInputPin::Inactive();
    }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        std::lock_guard<std::mutex> lock(sink_->record_);
        sink_->rate_ = rate;
        return CBaseInputPin::NewSegment(start, stop, rate);
    }

private:
    TestSink* sink_;
    TestSink::Acceptor accept_;
    IMemAllocator* offered_ = nullptr;
};

TestSink* TestSink::Create(Acceptor accept) {
    TestSink* sink = new TestSink(std::move(accept));
    sink->NonDelegatingAddRef();
    return sink;
}

// Members are initialised in the order of their declaration, so pin_ must stay declared before
// position_, which is given the pin.
TestSink::TestSink(Acceptor accept)
    : CBaseFilter(nullptr, &lock_, CLSID_TestSink),
      pin_(new TestSinkPin(this, &lock_, std::move(accept))),
      position_(GetOwner(), pin_) {}

TestSink::~TestSink() { delete pin_; }

HRESULT STDMETHODCALLTYPE TestSink::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags)) {
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    }
    if (SUCCEEDED(position_.Answer(iid, object))) {
        return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* TestSink::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

// Only leaving the stopped state starts a fresh record. flushMark_ must be reset with samples_: a
// mark of 5 over an empty vector would make the unsigned size() - flushMark_ wrap to a huge count.
// Flush counters and hold settings carry over.
HRESULT STDMETHODCALLTYPE TestSink::Pause() {
    CAutoLock lock(&lock_);
    if (IsStopped()) {
        std::lock_guard<std::mutex> record(record_);
        samples_.clear();
        flushMark_ = 0;
        endOfStreams_ = 0;
        completePending_ = false;
    }
    return CBaseFilter::Pause();
}

// Events go to the graph with no lock held: the graph manager may hold its
// own lock while it changes the filter's state.
HRESULT STDMETHODCALLTYPE TestSink::Run(REFERENCE_TIME start) {
    // The state changes before completePending_ is read, and EndOfStreamArrived reads the state
    // under record_. An end of stream thus either leaves a flag that is taken here or sees the
    // filter running and posts the event itself, not both.
    const HRESULT hr = CBaseFilter::Run(start);
    bool complete = false;
    {
        std::lock_guard<std::mutex> record(record_);
        complete = completePending_;
        completePending_ = false;
    }
    if (complete) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return hr;
}

void TestSink::EndOfStreamArrived() {
    bool running = false;
    {
        std::lock_guard<std::mutex> record(record_);
        ++endOfStreams_;
        running = m_State == State_Running;
        completePending_ = !running;
    }
    if (running) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
}

IPin* TestSink::Input() { return pin_; }

// Waiters are notified before the hold begins, so WaitForSamples sees the sample that triggers it.
// With HoldAfter(2) and a mark of 5, the seventh sample blocks. The wait gives up the mutex,
// leaving the records readable; if it times out, the next sample waits again.
void TestSink::Record(ReceivedSample record) {
    std::unique_lock<std::mutex> lock(record_);
    samples_.push_back(std::move(record));
    arrived_.notify_all();
    if (holdAfter_ > 0 && samples_.size() - flushMark_ >= holdAfter_) {
        arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return holdReleased_; });
    }
}

// The release lasts until the next HoldAfter. WaitForSamples waits on the same condition variable,
// hence notify_all.
void TestSink::ReleaseHold() {
    std::lock_guard<std::mutex> lock(record_);
    holdReleased_ = true;
    arrived_.notify_all();
}

void TestSink::HoldAfter(size_t count) {
    std::lock_guard<std::mutex> lock(record_);
    holdAfter_ = count;
    holdReleased_ = false;
}

// Returns the real count even after a timeout, so the caller must compare it with what it asked
// for.
size_t TestSink::WaitForSamples(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(record_);
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return samples_.size() - flushMark_ >= count; });
    return samples_.size() - flushMark_;
}

std::vector<ReceivedSample> TestSink::SamplesAfterFlush() {
    std::lock_guard<std::mutex> lock(record_);
    return std::vector<ReceivedSample>(samples_.begin() + flushMark_, samples_.end());
}

// SamplesAfterFlush locks record_ and returns a copy; locking it here as well would deadlock.
std::vector<BYTE> TestSink::BytesAfterFlush() {
    std::vector<BYTE> bytes;
    for (const ReceivedSample& sample : SamplesAfterFlush()) {
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    }
    return bytes;
}

void TestSink::OfferAllocator(IMemAllocator* allocator) { pin_->Offer(allocator); }

std::vector<ReceivedSample> TestSink::Samples() {
    std::lock_guard<std::mutex> lock(record_);
    return samples_;
}

std::vector<BYTE> TestSink::Bytes() {
    std::lock_guard<std::mutex> lock(record_);
    std::vector<BYTE> bytes;
    for (const ReceivedSample& sample : samples_) {
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    }
    return bytes;
}

int TestSink::EndOfStreams() {
    std::lock_guard<std::mutex> lock(record_);
    return endOfStreams_;
}
int TestSink::BeginFlushes() {
    std::lock_guard<std::mutex> lock(record_);
    return beginFlushes_;
}
int TestSink::EndFlushes() {
    std::lock_guard<std::mutex> lock(record_);
    return endFlushes_;
}
double TestSink::SegmentRate() {
    std::lock_guard<std::mutex> lock(record_);
    return rate_;
}

// ---- pass-through transform

PassThrough* PassThrough::Create() {
    PassThrough* filter = new PassThrough(nullptr, nullptr);
    filter->NonDelegatingAddRef();
    return filter;
}

PassThrough* PassThrough::New(IUnknown* outer, const AMOVIESETUP_FILTER* setup) {
    return new (std::nothrow) PassThrough(outer, setup);
}

PassThrough::PassThrough(IUnknown* outer, const AMOVIESETUP_FILTER* setup)
    : CTransformFilter(outer, CLSID_PassThrough), setup_(setup) {}

HRESULT PassThrough::CheckInputType(const CMediaType* type) {
    return IsEqualGUID(type->majortype, MEDIATYPE_Audio) && IsEqualGUID(type->subtype, MEDIASUBTYPE_PCM)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

// Transform converts nothing, so both sides must have the same type.
HRESULT PassThrough::CheckTransform(const CMediaType* in, const CMediaType* out) {
    return MediaTypesEqual(*in, *out) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Count and size follow the input pin's allocator, alignment and prefix the downstream request. If
// the input has 4096-byte buffers and this allocator grants 2048, the result is E_FAIL, since a
// full sample would not fit; a smaller buffer count is accepted.
HRESULT PassThrough::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES upstream = {};
    IMemAllocator* input = m_pInput->Allocator();
    if (!input || FAILED(input->GetProperties(&upstream))) {
        return E_UNEXPECTED;
    }
    upstream.cbAlign = request->cbAlign;
    upstream.cbPrefix = request->cbPrefix;
    ALLOCATOR_PROPERTIES actual = {};
    const HRESULT hr = allocator->SetProperties(&upstream, &actual);
    if (FAILED(hr)) {
        return hr;
    }
    return actual.cbBuffer < upstream.cbBuffer ? E_FAIL : S_OK;
}

// The one type on offer is the input's, so there is none before the input is connected.
HRESULT PassThrough::GetMediaType(int position, CMediaType* type) {
    if (!m_pInput->IsConnected()) {
        return E_UNEXPECTED;
    }
    if (position != 0) {
        return VFW_S_NO_MORE_ITEMS;
    }
    return type->Set(m_pInput->CurrentMediaType());
}

HRESULT PassThrough::Transform(IMediaSample* in, IMediaSample* out) {
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    in->GetPointer(&source);
    out->GetPointer(&target);
    const long size = in->GetActualDataLength();
    if (size > out->GetSize()) {
        return E_FAIL;
    }
    std::memcpy(target, source, size);
    out->SetActualDataLength(size);
    return S_OK;
}

HRESULT PassThrough::StartStreaming() {
    ++starts;
    return S_OK;
}

HRESULT PassThrough::StopStreaming() {
    ++stops;
    return S_OK;
}
