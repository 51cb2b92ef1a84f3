/*
 * Builds what the filter's graph tests feed in and check with: repeatable audio, an impulse file
 * on disk, a referenced filter object and buffers with a guard zone. The guarding works in layers:
 * the allocator asks the system's one for extra room, hides that room from the sizes it reports,
 * and wraps each sample it hands out. The wrapper fills the hidden room with a pattern when it is
 * created and compares it when it is destroyed, adding to a counter in the allocator. The counter
 * therefore covers only samples already released, and the allocator has to outlive its samples.
 */
#include "tests/filter/ConvoFilterGraphSupport.h"

#include "tests/soundfile/WaveFixtures.h"

#include "controls/CtlLibMetrics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

// CreateInstance hands back an object with a count of zero, so the reference added here is the one
// the caller owns. Failure is judged by the null pointer alone; hr is not read.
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

// The state wraps modulo 2^32. The low bits of such a generator repeat in short cycles, so the
// lowest eight are dropped and 24 bits are returned.
uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

// The seed is fixed, so the same frame count gives the same samples on every run. A file that
// cannot be opened is not reported here; Path still returns its name.
ImpulseWaveFile::ImpulseWaveFile(const char* name, uint32_t frames, uint32_t rate) {
    path_ = folder_.Path(name);
    wavefixtures::Bytes data;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        // Falls from 1 at the first frame to nearly e^-6, about 0.0025, at the last. The factor
        // -6.0 keeps the division in floating point.
        const double decay = std::exp(-6.0 * i / frames);
        const double noise = (static_cast<double>(NextRandom(state) % 20001) - 10000.0) / 10000.0;
        // The value goes through int16_t first because converting a negative double straight to an
        // unsigned type is undefined.
        wavefixtures::Put16(data, static_cast<uint16_t>(static_cast<int16_t>(20000.0 * decay * noise)));
    }
    const wavefixtures::Bytes file = wavefixtures::Wave(wavefixtures::Format(1, 1, rate, 16, {}, false), data);
    FILE* out = std::fopen(path_.c_str(), "wb");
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
        // The envelope swings between 0 and 1, so the peak is 9000 + 1000 = 10000 and fits 16
        // bits. The noise enters the two channels with opposite signs, which keeps them
        // distinguishable beyond their pitch.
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
        : CUnknown(nullptr), inner_(inner), options_(options) {
        NonDelegatingAddRef();
    }
    ~GuardedAllocator() override { inner_->Release(); }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IMemAllocator)) {
            return GetInterface(static_cast<IMemAllocator*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        // The cap is applied before the guard is added, and the guard is taken off again in the
        // answer. With a cap of 256, a request for 4096 becomes 256, then 4352 for the system's
        // allocator, and 256 is reported if that is granted.
        ALLOCATOR_PROPERTIES wanted = *request;
        if (options_.maxBuffer > 0 && wanted.cbBuffer > options_.maxBuffer) {
            wanted.cbBuffer = options_.maxBuffer;
        }
        wanted.cbBuffer += kGuardBytes;
        const HRESULT hr = inner_->SetProperties(&wanted, actual);
        actual->cbBuffer -= kGuardBytes;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* props) override {
        const HRESULT hr = inner_->GetProperties(props);
        props->cbBuffer -= kGuardBytes;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return inner_->Commit(); }
    HRESULT STDMETHODCALLTYPE Decommit() override { return inner_->Decommit(); }
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                        DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override { return inner_->ReleaseBuffer(sample); }

    // Atomic, so samples destroyed on different threads can count without a lock.
    std::atomic<long> overruns{0};

private:
    IMemAllocator* inner_;
    GuardedAllocatorOptions options_;
};

namespace {

// Forwards to a real sample, claiming `size` bytes; the bytes from there to
// the end of the real buffer are the guard. Takes over the reference to `inner`.
class GuardedSample final : public CUnknown, public IMediaSample {
public:
    GuardedSample(IMediaSample* inner, long size, GuardedAllocator* owner)
        : CUnknown(nullptr), inner_(inner), size_(size), owner_(owner) {
        NonDelegatingAddRef();
        BYTE* data = nullptr;
        inner_->GetPointer(&data);
        // At least kGuardBytes are filled, and more when the claimed size was reduced. Each
        // GetBuffer makes a new wrapper, so a recycled buffer gets a fresh pattern.
        std::memset(data + size_, kGuard, inner_->GetSize() - size_);
    }
    // The comparison comes before the inner release, since the buffer may be handed out again
    // after it. A sample counts once, however many bytes were overwritten.
    ~GuardedSample() override {
        BYTE* data = nullptr;
        inner_->GetPointer(&data);
        for (long i = size_; i < inner_->GetSize(); ++i) {
            if (data[i] != kGuard) {
                ++owner_->overruns;
                break;
            }
        }
        inner_->Release();
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
        // Other sample interfaces are not offered, so a writer cannot reach the inner sample's
        // real size through them.
        if (IsEqualIID(iid, IID_IMediaSample)) {
            return GetInterface(static_cast<IMediaSample*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override { return inner_->GetPointer(buffer); }
    LONG STDMETHODCALLTYPE GetSize() override { return size_; }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return inner_->GetTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return inner_->SetTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return inner_->IsSyncPoint(); }
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL value) override { return inner_->SetSyncPoint(value); }
    HRESULT STDMETHODCALLTYPE IsPreroll() override { return inner_->IsPreroll(); }
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL value) override { return inner_->SetPreroll(value); }
    LONG STDMETHODCALLTYPE GetActualDataLength() override { return inner_->GetActualDataLength(); }
    HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override {
        // The inner sample would accept a length reaching into the guard, so the claimed size is
        // enforced here.
        return length > size_ ? VFW_E_BUFFER_OVERFLOW : inner_->SetActualDataLength(length);
    }
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override { return inner_->GetMediaType(type); }
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override { return inner_->SetMediaType(type); }
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return inner_->IsDiscontinuity(); }
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override { return inner_->SetDiscontinuity(value); }
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return inner_->GetMediaTime(start, stop);
    }
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return inner_->SetMediaTime(start, stop);
    }

private:
    IMediaSample* inner_;
    long size_;
    // Not a counted reference: the destructor writes to the owner, which must still exist then.
    GuardedAllocator* owner_;
};

}  // namespace

HRESULT STDMETHODCALLTYPE GuardedAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                                      REFERENCE_TIME* stop, DWORD flags) {
    IMediaSample* inner = nullptr;
    const HRESULT hr = inner_->GetBuffer(&inner, start, stop, flags);
    if (FAILED(hr)) {
        *sample = nullptr;
        return hr;
    }
    // A real buffer of 8192 bytes grants 4096. With a reportedSize of 4 the sample claims 4 bytes
    // and the remaining 8188 are guard; a reportedSize above 4096 is cut to 4096.
    const long granted = inner->GetSize() - kGuardBytes;
    const long size = options_.reportedSize > 0 ? std::min(options_.reportedSize, granted) : granted;
    *sample = new GuardedSample(inner, size, this);
    return hr;
}

// COM must be initialised on the calling thread, or the creation fails and null comes back.
GuardedAllocator* NewGuardedAllocator(GuardedAllocatorOptions options) {
    IMemAllocator* inner = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&inner)))) {
        return nullptr;
    }
    return new GuardedAllocator(inner, options);
}

// The header only declares the class, so callers cannot do this conversion themselves.
IMemAllocator* AsAllocator(GuardedAllocator* allocator) { return allocator; }

long Overruns(GuardedAllocator* allocator) { return allocator->overruns; }
