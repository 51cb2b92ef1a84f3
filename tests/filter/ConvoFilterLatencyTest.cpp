// Halvora's latency in Wine's filter graph: the mode chosen behind a live
// source or set by the host, what the output pin's IAMLatency tells, and
// zero latency's output keeping pace with the input.
#include "tests/baseclasses/GraphHarness.h"
#include "tests/filter/ConvoFilterGraphSupport.h"

#include "filter/LatencyControl.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRate = 44100;
// 1024 frames of 16-bit stereo at 4 bytes each, about 23 ms at 44100 Hz.
constexpr long kBufferBytes = 4096;

ALLOCATOR_PROPERTIES Buffers(long count, long size) {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = count;
    props.cbBuffer = size;
    props.cbAlign = 1;
    return props;
}

// A capture-like source: its pin is a push source (IAMPushSource).
class LivePin : public CBaseOutputPin, public IAMPushSource {
public:
    LivePin(CBaseFilter* filter, CCritSec* lock, const CMediaType& type)
        : CBaseOutputPin(filter, lock, L"Live"), type_(type) {}

    // Both base classes bring their own IUnknown methods. These three overrides give them one
    // shared implementation, so either interface pointer leads to the same identity and reference
    // count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        return CBasePin::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return CBasePin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CBasePin::Release(); }
    // Adds the two interfaces that the base pin does not offer by itself. IAMPushSource derives
    // from IAMLatency, so one set of methods below serves both.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IAMPushSource)) {
            return GetInterface(static_cast<IAMPushSource*>(this), object);
        }
        if (IsEqualIID(iid, IID_IAMLatency)) {
            return GetInterface(static_cast<IAMLatency*>(this), object);
        }
        return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
    }

    // Accepts the one type given at construction and nothing else, so the format reaching Halvora
    // is fixed by the test.
    HRESULT CheckMediaType(const CMediaType* type) override {
        return MediaTypesEqual(*type, type_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override {
        return position == 0 ? type->Set(type_) : VFW_S_NO_MORE_ITEMS;
    }
    // Ignores what the downstream pin asks for and requests four buffers of kBufferBytes.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want = Buffers(4, kBufferBytes), actual = {};
        return allocator->SetProperties(&want, &actual);
    }

    // Reports 10 ms for the source itself. The test expects 64 frames, about 1.45 ms, on Halvora's
    // output pin, so this figure must not be added in there.
    HRESULT STDMETHODCALLTYPE GetLatency(REFERENCE_TIME* latency) override {
        *latency = 100000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPushSourceFlags(ULONG* flags) override {
        *flags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPushSourceFlags(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamOffset(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamOffset(REFERENCE_TIME* offset) override {
        *offset = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaxStreamOffset(REFERENCE_TIME* offset) override {
        *offset = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMaxStreamOffset(REFERENCE_TIME) override { return E_NOTIMPL; }

private:
    CMediaType type_;
};

const CLSID CLSID_LiveSource = {0x1d2f4c8e, 0x5a7b, 0x4e21, {0x9c, 0x3d, 0x6b, 0x0a, 0x71, 0x55, 0x2e, 0x90}};

class LiveSource : public CBaseFilter {
public:
    // A new base class object starts with a count of zero; this first reference belongs to the
    // caller, and LatencyChain gives it back in its destructor.
    static LiveSource* Create(const CMediaType& type) {
        LiveSource* source = new LiveSource(type);
        source->NonDelegatingAddRef();
        return source;
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }
    IPin* Output() { return pin_; }

private:
    // The pin is created with the filter's lock, so lock_ must stay declared before pin_: members
    // are constructed in that order.
    explicit LiveSource(const CMediaType& type)
        : CBaseFilter(nullptr, &lock_, CLSID_LiveSource), pin_(new LivePin(this, &lock_, type)) {}
    ~LiveSource() override { delete pin_; }

    CCritSec lock_;
    LivePin* pin_;
};

bool AnyAudio(const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); }

// Source -> Halvora -> sink.
template <typename Source>
struct LatencyChain {
    // Takes over the caller's reference to the source and creates the other two filters itself.
    // Adding and connecting stop at the first step that does not return S_OK, so connected also
    // implies added. The two latency interfaces are queried either way and stay null if refused.
    explicit LatencyChain(Source* s) : source(s), filter(NewConvoFilter()), sink(TestSink::Create(AnyAudio)) {
        added = graph.Ready() && graph.Add(source, L"Source") == S_OK && graph.Add(filter, L"Halvora") == S_OK &&
                graph.Add(sink, L"Sink") == S_OK;
        connected = added && graph.ConnectDirect(source->Output(), filter->GetPin(0)) == S_OK &&
                    graph.ConnectDirect(filter->GetPin(1), sink->Input()) == S_OK;
        filter->NonDelegatingQueryInterface(IID_IConvoLatency, reinterpret_cast<void**>(&latency));
        filter->GetPin(1)->QueryInterface(IID_IAMLatency, reinterpret_cast<void**>(&pinLatency));
    }
    // Stops streaming first, then drops the interfaces, then the filters. The graph member is
    // destroyed only after this body.
    ~LatencyChain() {
        graph.Stop();
        if (pinLatency)
            pinLatency->Release();
        if (latency)
            latency->Release();
        sink->Release();
        filter->Release();
        source->Release();
    }
    // Returns the mode in use by the stream, not the one requested. The start value of -5 keeps a
    // call that writes nothing from being read as mode 0.
    int32_t Streaming() {
        int32_t requested = 0, streaming = -5;
        EXPECT_EQ(latency->GetLatencyMode(&requested, &streaming), S_OK);
        return streaming;
    }
    REFERENCE_TIME PinLatency() {
        REFERENCE_TIME t = -1;
        EXPECT_EQ(pinLatency->GetLatency(&t), S_OK);
        return t;
    }

    GraphHarness graph;
    Source* source;
    ConvoFilter* filter;
    TestSink* sink;
    IConvoLatency* latency = nullptr;
    IAMLatency* pinLatency = nullptr;
    bool added = false;
    bool connected = false;
};

// Rounds up to the next 100 ns unit: 64 frames are 14512.47 units and give 14513, while 0 frames
// stay 0. The tests compare exactly, so the filter's own conversion has to round the same way.
REFERENCE_TIME FramesToTime(uint64_t frames) {
    return static_cast<REFERENCE_TIME>((frames * 10000000 + kRate - 1) / kRate);
}

TEST(ConvoFilterLatency, ALiveSourceGetsLowLatencyUnlessTheHostSetsAMode) {
    ImpulseWaveFile impulse("kv_filter_latency_impulse.wav", 20000, kRate);
    LatencyChain<LiveSource> chain(LiveSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16)));
    ASSERT_TRUE(chain.connected);
    ASSERT_TRUE(chain.latency && chain.pinLatency);
    chain.filter->Engine().SetImpulseFile(impulse.Path().c_str());
    chain.filter->Engine().SetQuality(5);
    int32_t requested = 0;
    // Before any mode is set the request is automatic. The second pointer may be null when the
    // streaming mode is not wanted.
    EXPECT_EQ(chain.latency->GetLatencyMode(&requested, nullptr), S_OK);
    EXPECT_EQ(requested, kConvoLatencyAuto);

    // Pausing is enough to start a stream and settle its mode; no sample has to be sent.
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    EXPECT_EQ(chain.Streaming(), LatencyLow);
    uint32_t frames = 0;
    EXPECT_EQ(chain.latency->GetLatencyFrames(&frames), S_OK);
    EXPECT_EQ(frames, 64u);
    EXPECT_EQ(chain.PinLatency(), FramesToTime(64));  // 1.45 ms
    ASSERT_EQ(chain.graph.Stop(), S_OK);

    // The host's choice wins over the filter's; it applies from the next stream.
    ASSERT_EQ(chain.latency->SetLatencyMode(LatencyBlock), S_OK);
    // A refused value leaves the earlier choice in place, as the block mode seen after the next
    // Pause shows.
    EXPECT_EQ(chain.latency->SetLatencyMode(3), E_INVALIDARG);
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    EXPECT_EQ(chain.Streaming(), LatencyBlock);
    // 20000 frames at quality 5: N = 65536, one block of B = 32768 frames.
    EXPECT_EQ(chain.PinLatency(), FramesToTime(32768));
    ASSERT_EQ(chain.graph.Stop(), S_OK);
    // Setting the automatic mode withdraws the host's choice, and the next stream behind the live
    // source is low latency again.
    ASSERT_EQ(chain.latency->SetLatencyMode(kConvoLatencyAuto), S_OK);
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    EXPECT_EQ(chain.Streaming(), LatencyLow);
}

// A file source is no live source: block mode, as before. With zero latency
// set, every input sample is answered by as many output frames, stamped
// with the input's own times.
TEST(ConvoFilterLatency, AFileSourceKeepsBlockModeAndZeroLatencyKeepsPace) {
    ImpulseWaveFile impulse("kv_filter_latency_impulse.wav", 20000, kRate);
    LatencyChain<TestSource> chain(
        TestSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes)));
    ASSERT_TRUE(chain.connected);
    chain.filter->Engine().SetImpulseFile(impulse.Path().c_str());
    chain.filter->Engine().SetQuality(5);
    // No mode has been set, so this is the automatic choice for a source that is not live.
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    EXPECT_EQ(chain.Streaming(), LatencyBlock);
    ASSERT_EQ(chain.graph.Stop(), S_OK);

    ASSERT_EQ(chain.latency->SetLatencyMode(LatencyZero), S_OK);
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    EXPECT_EQ(chain.Streaming(), LatencyZero);
    EXPECT_EQ(chain.PinLatency(), 0);
    // 8 * 1024 frames of 4 bytes are 32768 bytes, exactly the eight buffers sent below.
    const std::vector<BYTE> input = AsBytes(StereoTestSignal(8 * 1024, kRate));
    const REFERENCE_TIME origin = 5000000;
    for (size_t i = 0; i < 8; ++i) {
        SampleProps props;
        props.timed = true;
        // A sample's stop and the next one's start come from the same expression, so rounding
        // leaves neither a gap nor an overlap. The first starts at origin, half a second into the
        // stream.
        props.start = origin + static_cast<REFERENCE_TIME>(i * 1024 * 10000000 / kRate);
        props.stop = origin + static_cast<REFERENCE_TIME>((i + 1) * 1024 * 10000000 / kRate);
        ASSERT_EQ(chain.source->Send(input.data() + i * kBufferBytes, kBufferBytes, props), S_OK);
        // Checked right after Send without waiting, so the output must have reached the sink
        // before Send returns. After the third sample, for example, exactly 3 * 4096 = 12288 bytes
        // must be there.
        EXPECT_EQ(chain.sink->Bytes().size(), (i + 1) * kBufferBytes) << "sample " << i;
    }
    const std::vector<ReceivedSample> samples = chain.sink->Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(samples[0].props.timed);
    // The first output starts exactly at the input's 5,000,000, with no shift for latency.
    EXPECT_EQ(samples[0].props.start, origin);
}

}  // namespace
