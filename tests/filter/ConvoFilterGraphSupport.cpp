#include "tests/filter/ConvoFilterGraphSupport.h"

#include "tests/soundfile/WaveFixtures.h"

#include "controls/CtlLibMetrics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

ConvoFilter* NewConvoFilter() {
    HRESULT hr = S_OK;
    CUnknown* created = ConvoFilter::CreateInstance(nullptr, &hr, CtlLib_ReadMetricClamped);
    if (!created) {
        return nullptr;
    }
    created->NonDelegatingAddRef();
    return static_cast<ConvoFilter*>(created);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

ImpulseWaveFile::ImpulseWaveFile(const char* name, uint32_t frames, uint32_t rate) {
    m_path = m_folder.Path(name);
    wavefixtures::Bytes data;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        const double decay = std::exp(-6.0 * i / frames);
        const double noise = (static_cast<double>(NextRandom(state) % 20001) - 10000.0) / 10000.0;
        wavefixtures::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(20000.0 * decay * noise)));
    }
    const wavefixtures::Bytes file = wavefixtures::Wave(wavefixtures::Format(1, 1, rate, 16, {}, false), data);
    FILE* out = std::fopen(m_path.c_str(), "wb");
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

std::vector<int16_t> StereoTestSignal(uint32_t frames, uint32_t rate) {
    std::vector<int16_t> samples(frames * 2);
    uint32_t state = 777;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2.0 * kPi * 0.7 * t);
        const double noise = (static_cast<double>(NextRandom(state) % 2001) - 1000.0);
        samples[2 * i] = static_cast<int16_t>(9000.0 * envelope * std::sin(2.0 * kPi * 220.0 * t) + noise);
        samples[2 * i + 1] = static_cast<int16_t>(9000.0 * envelope * std::sin(2.0 * kPi * 331.0 * t) - noise);
    }
    return samples;
}

namespace {

constexpr long kGuardBytes = 4096;
constexpr BYTE kGuard = 0xA5;

}  // namespace

// Takes over the reference to `inner`.
class GuardedAllocator final : public CUnknown, public IMemAllocator {
public:
    GuardedAllocator(IMemAllocator* inner, GuardedAllocatorOptions options)
        : CUnknown(nullptr), m_inner(inner), m_options(options) {
        NonDelegatingAddRef();
    }
    ~GuardedAllocator() override { m_inner->Release(); }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IMemAllocator)) {
            return GetInterface(static_cast<IMemAllocator*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        ALLOCATOR_PROPERTIES wanted = *request;
        if (m_options.maxBuffer > 0 && wanted.cbBuffer > m_options.maxBuffer) {
            wanted.cbBuffer = m_options.maxBuffer;
        }
        wanted.cbBuffer += kGuardBytes;
        const HRESULT hr = m_inner->SetProperties(&wanted, actual);
        actual->cbBuffer -= kGuardBytes;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* props) override {
        const HRESULT hr = m_inner->GetProperties(props);
        props->cbBuffer -= kGuardBytes;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return m_inner->Commit(); }
    HRESULT STDMETHODCALLTYPE Decommit() override { return m_inner->Decommit(); }
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                        DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override { return m_inner->ReleaseBuffer(sample); }

    std::atomic<long> overruns{0};

private:
    IMemAllocator* m_inner;
    GuardedAllocatorOptions m_options;
};

namespace {

// Forwards to a real sample, claiming `size` bytes; the bytes from there to
// the end of the real buffer are the guard. Takes over the reference to `inner`.
class GuardedSample final : public CUnknown, public IMediaSample {
public:
    GuardedSample(IMediaSample* inner, long size, GuardedAllocator* owner)
        : CUnknown(nullptr), m_inner(inner), m_size(size), m_owner(owner) {
        NonDelegatingAddRef();
        BYTE* data = nullptr;
        m_inner->GetPointer(&data);
        std::memset(data + m_size, kGuard, m_inner->GetSize() - m_size);
    }
    ~GuardedSample() override {
        BYTE* data = nullptr;
        m_inner->GetPointer(&data);
        for (long i = m_size; i < m_inner->GetSize(); ++i) {
            if (data[i] != kGuard) {
                ++m_owner->overruns;
                break;
            }
        }
        m_inner->Release();
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IMediaSample)) {
            return GetInterface(static_cast<IMediaSample*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override { return m_inner->GetPointer(buffer); }
    LONG STDMETHODCALLTYPE GetSize() override { return m_size; }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return m_inner->GetTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return m_inner->SetTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return m_inner->IsSyncPoint(); }
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL value) override { return m_inner->SetSyncPoint(value); }
    HRESULT STDMETHODCALLTYPE IsPreroll() override { return m_inner->IsPreroll(); }
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL value) override { return m_inner->SetPreroll(value); }
    LONG STDMETHODCALLTYPE GetActualDataLength() override { return m_inner->GetActualDataLength(); }
    HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override {
        return length > m_size ? VFW_E_BUFFER_OVERFLOW : m_inner->SetActualDataLength(length);
    }
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override { return m_inner->GetMediaType(type); }
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override { return m_inner->SetMediaType(type); }
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return m_inner->IsDiscontinuity(); }
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override { return m_inner->SetDiscontinuity(value); }
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return m_inner->GetMediaTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return m_inner->SetMediaTime(start, stop);
    }

private:
    IMediaSample* m_inner;
    long m_size;
    GuardedAllocator* m_owner;
};

}  // namespace

HRESULT STDMETHODCALLTYPE GuardedAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                                      REFERENCE_TIME* stop, DWORD flags) {
    IMediaSample* inner = nullptr;
    const HRESULT hr = m_inner->GetBuffer(&inner, start, stop, flags);
    if (FAILED(hr)) {
        *sample = nullptr;
        return hr;
    }
    const long granted = inner->GetSize() - kGuardBytes;
    const long size = m_options.reportedSize > 0 ? std::min(m_options.reportedSize, granted) : granted;
    *sample = new GuardedSample(inner, size, this);
    return hr;
}

GuardedAllocator* NewGuardedAllocator(GuardedAllocatorOptions options) {
    IMemAllocator* inner = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&inner)))) {
        return nullptr;
    }
    return new GuardedAllocator(inner, options);
}

IMemAllocator* AsAllocator(GuardedAllocator* allocator) { return allocator; }

long Overruns(GuardedAllocator* allocator) { return allocator->overruns; }
