// The base layer in Wine's real filter graph: a source, the pass-through
// transform and a renderer, all built on the layer.
#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/GraphTestFilters.h"

#include "baseclasses/TransformPins.h"

#include <gtest/gtest.h>

namespace {

constexpr long kBufferBytes = 4096;

// Bytes that reveal lost, repeated or swapped buffers. i * 7 alone repeats every 256 bytes, so i
// >> 9 shifts the pattern every 512: byte 0 is 0, while byte 4096 is 28672 + 8, which truncates to
// 8. The whole pattern repeats only after 131072 bytes, more than any test here sends.
std::vector<BYTE> Pattern(size_t size) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    }
    return bytes;
}

// Allocator request with no prefix bytes. cbAlign is 1, meaning no alignment demand, because an
// alignment of 0 is not valid for an allocator.
ALLOCATOR_PROPERTIES Buffers(long count, long size) {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = count;
    props.cbBuffer = size;
    props.cbAlign = 1;
    return props;
}

bool AcceptAudio(const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); }

// Source -> pass-through -> sink, each held by the test and by the graph.
struct Chain {
    explicit Chain(const CMediaType& type)
        : source(TestSource::Create(type, Buffers(4, kBufferBytes))),
          transform(PassThrough::Create()),
          sink(TestSink::Create(AcceptAudio)) {}
    // Gives up the test's own references. Tests declare the graph before the chain, so this runs
    // while the graph still exists and holds its references to the filters that were added.
    ~Chain() {
        sink->Release();
        transform->Release();
        source->Release();
    }
    bool AddTo(GraphHarness& graph) {
        return graph.Add(source, L"Source") == S_OK && graph.Add(transform, L"Pass") == S_OK &&
               graph.Add(sink, L"Sink") == S_OK;
    }
    // Pin 0 is the input and pin 1 the output. The tests use these pointers without releasing
    // them, unlike pins obtained from FindPin or an enumerator.
    IPin* TransformIn() { return transform->GetPin(0); }
    IPin* TransformOut() { return transform->GetPin(1); }

    TestSource* source;
    PassThrough* transform;
    TestSink* sink;
};

enum class Linking { Direct, Intelligent };

class StreamThroughGraph : public testing::TestWithParam<Linking> {};

// Streams the same data twice through one connected graph, once per way of linking. 100000 is not
// a multiple of the 4096-byte buffer: 24 full buffers hold 98304 bytes and 1696 remain, so a short
// last buffer is covered too.
TEST_P(StreamThroughGraph, EveryByteArrivesInOrderOnEachRun) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16));
    const std::vector<BYTE> data = Pattern(100000);
    chain.source->SetStream(data, kBufferBytes);
    ASSERT_TRUE(chain.AddTo(graph));
    if (GetParam() == Linking::Direct) {
        ASSERT_EQ(graph.ConnectDirect(chain.source->Output(), chain.TransformIn()), S_OK);
        ASSERT_EQ(graph.ConnectDirect(chain.TransformOut(), chain.sink->Input()), S_OK);
    } else {
        // Connect, unlike ConnectDirect, may try intermediate filters, so this variant also checks
        // that the pins get along with the graph manager's own search.
        ASSERT_EQ(graph.Connect(chain.source->Output(), chain.TransformIn()), S_OK);
        ASSERT_EQ(graph.Connect(chain.TransformOut(), chain.sink->Input()), S_OK);
    }

    // The second pass proves that a stop leaves the filters able to start again. The sink must
    // hold one copy of the data and one end of stream after each run, while the transform's starts
    // and stops add up over the runs.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Run may return S_FALSE while the state change is still under way, so any success code is
        // accepted.
        ASSERT_TRUE(SUCCEEDED(graph.Run()));
        EXPECT_EQ(graph.WaitForCompletion(10000), EC_COMPLETE);
        EXPECT_EQ(chain.sink->Bytes(), data);
        EXPECT_EQ(chain.sink->EndOfStreams(), 1);
        EXPECT_EQ(chain.transform->starts, run);
        ASSERT_EQ(graph.Stop(), S_OK);
        EXPECT_EQ(chain.transform->stops, run);
    }
}

INSTANTIATE_TEST_SUITE_P(Linkings, StreamThroughGraph, testing::Values(Linking::Direct, Linking::Intelligent));

// Compares with what the source's allocator finally agreed to, not with the 4 buffers of 4096
// bytes requested, as an allocator may adjust a request. The input is connected first, because the
// output has no type to offer before that.
TEST(BaseGraph, OutputBuffersFollowTheSourceAllocator) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 1, 8000, 16));
    ASSERT_TRUE(chain.AddTo(graph));
    ASSERT_EQ(graph.ConnectDirect(chain.source->Output(), chain.TransformIn()), S_OK);
    ASSERT_EQ(graph.ConnectDirect(chain.TransformOut(), chain.sink->Input()), S_OK);
    ALLOCATOR_PROPERTIES out = {};
    ASSERT_NE(chain.transform->OutputPin()->Allocator(), nullptr);
    ASSERT_EQ(chain.transform->OutputPin()->Allocator()->GetProperties(&out), S_OK);
    EXPECT_EQ(out.cbBuffer, chain.source->Negotiated().cbBuffer);
    EXPECT_EQ(out.cBuffers, chain.source->Negotiated().cBuffers);
}

TEST(BaseGraph, FlushAndNewSegmentPassDownstream) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, 48000, 16));
    ASSERT_TRUE(chain.AddTo(graph));
    ASSERT_EQ(graph.ConnectDirect(chain.source->Output(), chain.TransformIn()), S_OK);
    ASSERT_EQ(graph.ConnectDirect(chain.TransformOut(), chain.sink->Input()), S_OK);
    // The test pushes samples by hand, so the filters must be active first; a stopped filter does
    // not take samples.
    ASSERT_EQ(graph.Pause(), S_OK);

    const std::vector<BYTE> first = Pattern(1000);
    const std::vector<BYTE> second(800, 0x5A);
    EXPECT_EQ(chain.source->Send(first.data(), 1000), S_OK);
    EXPECT_EQ(chain.source->SendBeginFlush(), S_OK);
    EXPECT_EQ(chain.sink->BeginFlushes(), 1);
    // Inside a flush the transform takes no sample.
    EXPECT_EQ(chain.source->Send(first.data(), 500), S_FALSE);
    EXPECT_EQ(chain.source->SendEndFlush(), S_OK);
    EXPECT_EQ(chain.sink->EndFlushes(), 1);
    // Times are in 100-nanosecond units, so 10000000 is a segment of one second. The rate of 0.5
    // differs from the usual 1.0, which shows that the value was really passed on.
    EXPECT_EQ(chain.source->SendNewSegment(0, 10000000, 0.5), S_OK);
    EXPECT_EQ(chain.sink->SegmentRate(), 0.5);
    EXPECT_EQ(chain.source->Send(second.data(), 800), S_OK);

    // 1000 bytes from before the flush plus 800 after it, 1800 in all. The 500 refused inside the
    // flush must be missing, and the flush does not erase what the sink had already recorded.
    std::vector<BYTE> expected = first;
    expected.resize(first.size() + second.size(), 0x5A);
    EXPECT_EQ(chain.sink->Bytes(), expected);
}

// A failed connection must leave neither side believing it has a peer, so both pins are checked.
// ConnectDirect is used because Connect could bridge the mismatch with a converter.
TEST(BaseGraph, RefusedMediaTypeFailsTheConnection) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    Chain chain(AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32));
    ASSERT_TRUE(chain.AddTo(graph));
    EXPECT_TRUE(FAILED(graph.ConnectDirect(chain.source->Output(), chain.TransformIn())));
    EXPECT_FALSE(IsPinConnected(chain.source->Output()));
    EXPECT_FALSE(IsPinConnected(chain.TransformIn()));
}

TEST(BaseGraph, TypeRefusedDownstreamFailsTheOutputConnection) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    CMediaType type = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    TestSource* source = TestSource::Create(type, Buffers(2, 1024));
    PassThrough* transform = PassThrough::Create();
    // Refuses every type, so the input side connects normally and the failure can come only from
    // the output connection.
    TestSink* sink = TestSink::Create([](const AM_MEDIA_TYPE&) { return false; });
    ASSERT_EQ(graph.Add(source, L"Source"), S_OK);
    ASSERT_EQ(graph.Add(transform, L"Pass"), S_OK);
    ASSERT_EQ(graph.Add(sink, L"Sink"), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source->Output(), transform->GetPin(0)), S_OK);
    EXPECT_TRUE(FAILED(graph.ConnectDirect(transform->GetPin(1), sink->Input())));
    EXPECT_FALSE(IsPinConnected(transform->GetPin(1)));
    sink->Release();
    transform->Release();
    source->Release();
}

TEST(BaseGraph, PinsTypesAndFilterInfo) {
    GraphHarness graph;
    ASSERT_TRUE(graph.Ready());
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 1, 22050, 16));
    ASSERT_TRUE(chain.AddTo(graph));

    IEnumPins* pins = nullptr;
    ASSERT_EQ(chain.transform->EnumPins(&pins), S_OK);
    IPin* found[3] = {};
    ULONG fetched = 0;
    // Asking for 3 pins when 2 exist gives S_FALSE with the count in fetched. Each pin returned
    // carries a reference, released below.
    EXPECT_EQ(pins->Next(3, found, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(found[0], chain.TransformIn());
    EXPECT_EQ(found[1], chain.TransformOut());
    for (ULONG i = 0; i < fetched; ++i) {
        found[i]->Release();
    }
    pins->Release();

    IPin* pin = nullptr;
    ASSERT_EQ(chain.transform->FindPin(L"XForm Out", &pin), S_OK);
    EXPECT_EQ(pin, chain.TransformOut());
    pin->Release();
    EXPECT_EQ(chain.transform->FindPin(L"Nothing", &pin), VFW_E_NOT_FOUND);

    FILTER_INFO info = {};
    ASSERT_EQ(chain.transform->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Pass");
    EXPECT_NE(info.pGraph, nullptr);
    // QueryFilterInfo adds a reference to the graph it returns, which the caller must release.
    info.pGraph->Release();

    // The output offers a type only once the input has one.
    auto countTypes = [](IPin* p) {
        IEnumMediaTypes* types = nullptr;
        p->EnumMediaTypes(&types);
        AM_MEDIA_TYPE* type = nullptr;
        ULONG got = 0;
        int count = 0;
        while (types->Next(1, &type, &got) == S_OK) {
            // Each enumerated type is a separate allocation, so both the structure and its format
            // block are freed here.
            DeleteMediaType(type);
            ++count;
        }
        types->Release();
        return count;
    };
    EXPECT_EQ(countTypes(chain.TransformOut()), 0);
    ASSERT_EQ(graph.ConnectDirect(chain.source->Output(), chain.TransformIn()), S_OK);
    EXPECT_EQ(countTypes(chain.TransformOut()), 1);

    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(chain.TransformIn()->ConnectionMediaType(&connected), S_OK);
    EXPECT_TRUE(MediaTypesEqual(connected, AudioMediaType(WAVE_FORMAT_PCM, 1, 22050, 16)));
    // The structure itself is on the stack, so FreeMediaType releases just what it points to;
    // DeleteMediaType would be wrong here.
    FreeMediaType(connected);
    const CMediaType floats = AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 1, 22050, 32);
    EXPECT_EQ(chain.TransformIn()->QueryAccept(&floats), S_FALSE);
}

}  // namespace
