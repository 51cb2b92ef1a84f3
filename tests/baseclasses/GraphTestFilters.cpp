#include "tests/baseclasses/GraphTestFilters.h"

#include <mmreg.h>

#include <cstring>
#include <new>

const CLSID CLSID_TestSource = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x01}};
const CLSID CLSID_TestSink = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x02}};
const CLSID CLSID_PassThrough = {0x6f1c2a10, 0x3b4d, 0x4e5f, {0x90, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x03}};

CMediaType AudioMediaType(WORD tag, WORD channels, DWORD rate, WORD bits) {
    CMediaType type;
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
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
        : CBaseOutputPin(filter, lock, L"Out"), m_type(type), m_buffers(buffers) {}
    ~TestSourcePin() override { StopThread(); }

    HRESULT CheckMediaType(const CMediaType* type) override {
        return MediaTypesEqual(*type, m_type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override {
        if (position != 0) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return type->Set(m_type);
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES actual = {};
        const HRESULT hr = allocator->SetProperties(&m_buffers, &actual);
        if (SUCCEEDED(hr)) {
            m_negotiated = actual;
        }
        return hr;
    }
    HRESULT Active() override {
        const HRESULT hr = CBaseOutputPin::Active();
        if (SUCCEEDED(hr) && m_streaming) {
            m_thread = std::thread([this] { Stream(); });
        }
        return hr;
    }
    HRESULT Inactive() override {
        const HRESULT hr = CBaseOutputPin::Inactive();
        StopThread();
        return hr;
    }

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

    std::vector<BYTE> m_stream;
    long m_chunk = 0;
    bool m_streaming = false;
    ALLOCATOR_PROPERTIES m_negotiated = {};

private:
    void Stream() {
        for (size_t offset = 0; offset < m_stream.size(); offset += m_chunk) {
            const long size = static_cast<long>(std::min<size_t>(m_chunk, m_stream.size() - offset));
            SampleProps props;
            props.syncPoint = true;
            props.discontinuity = offset == 0;
            if (Send(m_stream.data() + offset, size, props) != S_OK) {
                return;
            }
        }
        DeliverEndOfStream();
    }
    void StopThread() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    CMediaType m_type;
    ALLOCATOR_PROPERTIES m_buffers;
    std::thread m_thread;
};

TestSource* TestSource::Create(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers) {
    TestSource* source = new TestSource(type, buffers);
    source->NonDelegatingAddRef();
    return source;
}

TestSource::TestSource(const AM_MEDIA_TYPE& type, ALLOCATOR_PROPERTIES buffers)
    : CBaseFilter(nullptr, &m_lock, CLSID_TestSource), m_pin(new TestSourcePin(this, &m_lock, type, buffers)) {}

TestSource::~TestSource() { delete m_pin; }

CBasePin* TestSource::GetPin(int n) { return n == 0 ? m_pin : nullptr; }

void TestSource::SetStream(std::vector<BYTE> data, long chunkBytes) {
    m_pin->m_stream = std::move(data);
    m_pin->m_chunk = chunkBytes;
    m_pin->m_streaming = true;
}

HRESULT TestSource::Send(const BYTE* bytes, long size, const SampleProps& props) {
    return m_pin->Send(bytes, size, props);
}
HRESULT TestSource::SendEndOfStream() { return m_pin->DeliverEndOfStream(); }
HRESULT TestSource::SendBeginFlush() { return m_pin->DeliverBeginFlush(); }
HRESULT TestSource::SendEndFlush() { return m_pin->DeliverEndFlush(); }
HRESULT TestSource::SendNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return m_pin->DeliverNewSegment(start, stop, rate);
}
IPin* TestSource::Output() { return m_pin; }
ALLOCATOR_PROPERTIES TestSource::Negotiated() { return m_pin->m_negotiated; }

// ---- sink

class TestSinkPin : public CBaseInputPin {
public:
    TestSinkPin(TestSink* filter, CCritSec* lock, TestSink::Acceptor accept)
        : CBaseInputPin(filter, lock, L"In"), m_sink(filter), m_accept(std::move(accept)) {}

    HRESULT CheckMediaType(const CMediaType* type) override { return m_accept(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    ~TestSinkPin() override {
        if (m_offered) {
            m_offered->Release();
        }
    }
    void Offer(IMemAllocator* allocator) {
        CAutoLock lock(m_pLock);
        allocator->AddRef();
        if (m_offered) {
            m_offered->Release();
        }
        m_offered = allocator;
    }
    // The offered allocator outlives connections: a reconnected pin offers it again.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
        CAutoLock lock(m_pLock);
        if (!m_offered) {
            return CBaseInputPin::GetAllocator(allocator);
        }
        if (!allocator) {
            return E_POINTER;
        }
        m_offered->AddRef();
        *allocator = m_offered;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
        if (m_offered && allocator != m_offered) {
            return VFW_E_NO_ALLOCATOR;
        }
        return CBaseInputPin::NotifyAllocator(allocator, readOnly);
    }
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
        record.props.timed = sample->GetTime(&record.props.start, &record.props.stop) == S_OK;
        record.props.syncPoint = sample->IsSyncPoint() == S_OK;
        record.props.discontinuity = sample->IsDiscontinuity() == S_OK;
        m_sink->Record(std::move(record));
        if (m_sink->m_duringReceive) {
            m_sink->m_duringReceive(GetConnected());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override {
        const HRESULT hr = CBaseInputPin::EndOfStream();
        if (hr == S_OK) {
            m_sink->EndOfStreamArrived();
            if (m_sink->m_duringEndOfStream) {
                m_sink->m_duringEndOfStream(GetConnected());
            }
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override {
        const HRESULT hr = CBaseInputPin::BeginFlush();
        {
            std::lock_guard<std::mutex> lock(m_sink->m_record);
            ++m_sink->m_beginFlushes;
        }
        m_sink->ReleaseHold();
        if (m_sink->m_duringBeginFlush) {
            m_sink->m_duringBeginFlush(GetConnected());
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override {
        {
            std::lock_guard<std::mutex> lock(m_sink->m_record);
            ++m_sink->m_endFlushes;
            m_sink->m_flushMark = m_sink->m_samples.size();
        }
        const HRESULT hr = CBaseInputPin::EndFlush();
        if (m_sink->m_duringEndFlush) {
            m_sink->m_duringEndFlush(GetConnected());
        }
        return hr;
    }
    HRESULT Inactive() override {
        m_sink->ReleaseHold();
        return CBaseInputPin::Inactive();
    }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        std::lock_guard<std::mutex> lock(m_sink->m_record);
        m_sink->m_rate = rate;
        return CBaseInputPin::NewSegment(start, stop, rate);
    }

private:
    TestSink* m_sink;
    TestSink::Acceptor m_accept;
    IMemAllocator* m_offered = nullptr;
};

TestSink* TestSink::Create(Acceptor accept) {
    TestSink* sink = new TestSink(std::move(accept));
    sink->NonDelegatingAddRef();
    return sink;
}

TestSink::TestSink(Acceptor accept)
    : CBaseFilter(nullptr, &m_lock, CLSID_TestSink),
      m_pin(new TestSinkPin(this, &m_lock, std::move(accept))),
      m_position(GetOwner(), m_pin) {}

TestSink::~TestSink() { delete m_pin; }

HRESULT STDMETHODCALLTYPE TestSink::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags)) {
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    }
    if (SUCCEEDED(m_position.Answer(iid, object))) {
        return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

CBasePin* TestSink::GetPin(int n) { return n == 0 ? m_pin : nullptr; }

HRESULT STDMETHODCALLTYPE TestSink::Pause() {
    CAutoLock lock(&m_lock);
    if (IsStopped()) {
        std::lock_guard<std::mutex> record(m_record);
        m_samples.clear();
        m_flushMark = 0;
        m_endOfStreams = 0;
        m_completePending = false;
    }
    return CBaseFilter::Pause();
}

// Events go to the graph with no lock held: the graph manager may hold its
// own lock while it changes the filter's state.
HRESULT STDMETHODCALLTYPE TestSink::Run(REFERENCE_TIME start) {
    const HRESULT hr = CBaseFilter::Run(start);
    bool complete = false;
    {
        std::lock_guard<std::mutex> record(m_record);
        complete = m_completePending;
        m_completePending = false;
    }
    if (complete) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return hr;
}

void TestSink::EndOfStreamArrived() {
    bool running = false;
    {
        std::lock_guard<std::mutex> record(m_record);
        ++m_endOfStreams;
        running = m_State == State_Running;
        m_completePending = !running;
    }
    if (running) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
}

IPin* TestSink::Input() { return m_pin; }

void TestSink::Record(ReceivedSample record) {
    std::unique_lock<std::mutex> lock(m_record);
    m_samples.push_back(std::move(record));
    m_arrived.notify_all();
    if (m_holdAfter > 0 && m_samples.size() - m_flushMark >= m_holdAfter) {
        m_arrived.wait_for(lock, std::chrono::seconds(10), [this] { return m_holdReleased; });
    }
}

void TestSink::ReleaseHold() {
    std::lock_guard<std::mutex> lock(m_record);
    m_holdReleased = true;
    m_arrived.notify_all();
}

void TestSink::HoldAfter(size_t count) {
    std::lock_guard<std::mutex> lock(m_record);
    m_holdAfter = count;
    m_holdReleased = false;
}

size_t TestSink::WaitForSamples(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_record);
    m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_samples.size() - m_flushMark >= count; });
    return m_samples.size() - m_flushMark;
}

std::vector<ReceivedSample> TestSink::SamplesAfterFlush() {
    std::lock_guard<std::mutex> lock(m_record);
    return std::vector<ReceivedSample>(m_samples.begin() + m_flushMark, m_samples.end());
}

std::vector<BYTE> TestSink::BytesAfterFlush() {
    std::vector<BYTE> bytes;
    for (const ReceivedSample& sample : SamplesAfterFlush()) {
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    }
    return bytes;
}

void TestSink::OfferAllocator(IMemAllocator* allocator) { m_pin->Offer(allocator); }

std::vector<ReceivedSample> TestSink::Samples() {
    std::lock_guard<std::mutex> lock(m_record);
    return m_samples;
}

std::vector<BYTE> TestSink::Bytes() {
    std::lock_guard<std::mutex> lock(m_record);
    std::vector<BYTE> bytes;
    for (const ReceivedSample& sample : m_samples) {
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    }
    return bytes;
}

int TestSink::EndOfStreams() {
    std::lock_guard<std::mutex> lock(m_record);
    return m_endOfStreams;
}
int TestSink::BeginFlushes() {
    std::lock_guard<std::mutex> lock(m_record);
    return m_beginFlushes;
}
int TestSink::EndFlushes() {
    std::lock_guard<std::mutex> lock(m_record);
    return m_endFlushes;
}
double TestSink::SegmentRate() {
    std::lock_guard<std::mutex> lock(m_record);
    return m_rate;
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
    : CTransformFilter(outer, CLSID_PassThrough), m_setup(setup) {}

HRESULT PassThrough::CheckInputType(const CMediaType* type) {
    return IsEqualGUID(type->majortype, MEDIATYPE_Audio) && IsEqualGUID(type->subtype, MEDIASUBTYPE_PCM)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PassThrough::CheckTransform(const CMediaType* in, const CMediaType* out) {
    return MediaTypesEqual(*in, *out) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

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
