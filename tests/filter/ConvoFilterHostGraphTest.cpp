// Halvora between Wine's own File Source and WAVE Parser, as a player builds
// the graph: seeking and the duration pass through it, and the output after
// a seek is what a fresh run from that position gives.
#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/ServerProbe.h"
#include "tests/filter/ConvoFilterGraphSupport.h"
#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kRate = 22050;
// Positions and durations are in 100 ns units, so one second is 10,000,000.
constexpr LONGLONG kSecond = 10000000;

// A stereo 16-bit WAVE file of the test signal.
std::string WriteSignal(const wavefixtures::ScratchDir& folder, uint32_t seconds) {
    const std::vector<BYTE> samples = AsBytes(StereoTestSignal(seconds * kRate, kRate));
    return folder.Write("signal.wav", wavefixtures::Wave(wavefixtures::Format(WAVE_FORMAT_PCM, 2, kRate, 16),
                                                         wavefixtures::Bytes(samples.begin(), samples.end())));
}

// The test signal as stereo 32-bit floats, on the 16-bit scale.
wavefixtures::Bytes FloatSignal(uint32_t frames) {
    const std::vector<int16_t> pcm = StereoTestSignal(frames, kRate);
    wavefixtures::Bytes bytes;
    for (int16_t sample : pcm) {
        // The conversion is exact, since a float holds each 16-bit integer without rounding. The
        // values are not scaled to -1..1: a sample of 1000 becomes 1000.0.
        const float value = sample;
        uint32_t bits = 0;
        // Copies the float's bit pattern, not its number: 1.0 becomes 0x3F800000.
        std::memcpy(&bits, &value, 4);
        wavefixtures::Put32(bytes, bits);
    }
    return bytes;
}

// File Source -> WAVE Parser [-> Halvora] -> renderer.
class HostGraph {
public:
    // Carries one result, hr, through loading, adding and connecting: once a step fails, the later
    // ones are skipped and built ends up with that failure. A null halvora gives the graph without
    // it. The caller keeps its own references to halvora and renderer and must release them after
    // this object is gone.
    HostGraph(const std::string& file, ConvoFilter* halvora, IBaseFilter* renderer) : renderer_(renderer) {
        reader_ = CreateSystemFilter(CLSID_AsyncReader);
        parser_ = CreateSystemFilter(CLSID_WaveParserFilter);
        IFileSourceFilter* source = nullptr;
        // The query for the file source comes last in the condition, so an early return has no
        // source to release. It leaves built at E_FAIL and seeking null; the destructor still
        // releases whichever of the two system filters exists.
        if (!graph.Ready() || !reader_ || !parser_ || !renderer ||
            FAILED(reader_->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source)))) {
            return;
        }
        WCHAR path[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, path, MAX_PATH);
        HRESULT hr = source->Load(path, nullptr);
        source->Release();
        // A null halvora is passed over here and is no failure. The cast gives the list a single
        // element type.
        for (IBaseFilter* filter : {reader_, parser_, static_cast<IBaseFilter*>(halvora), renderer}) {
            if (SUCCEEDED(hr) && filter) {
                hr = graph.Add(filter, nullptr);
            }
        }
        // The parser makes its output pin once its input is connected.
        IPin* readerOut = FirstPin(reader_, PINDIR_OUTPUT);
        IPin* parserIn = FirstPin(parser_, PINDIR_INPUT);
        if (SUCCEEDED(hr) && readerOut && parserIn) {
            hr = graph.ConnectDirect(readerOut, parserIn);
        }
        // Pins are stored in the order data flows and connected in pairs. Without Halvora there
        // are two entries and one connection, parser to renderer; with it there are four, (0,1)
        // into Halvora and (2,3) out of it. Unfilled entries stay null.
        IPin* chain[4] = {};
        int pins = 0;
        chain[pins++] = FirstPin(parser_, PINDIR_OUTPUT);
        if (halvora) {
            // GetPin hands out a plain pointer, while the loop at the end releases each entry of
            // chain, so a reference is taken first.
            halvora->GetPin(0)->AddRef();
            chain[pins++] = halvora->GetPin(0);
            halvora->GetPin(1)->AddRef();
            chain[pins++] = halvora->GetPin(1);
        }
        chain[pins++] = FirstPin(renderer, PINDIR_INPUT);
        for (int i = 0; SUCCEEDED(hr) && i + 1 < pins; i += 2) {
            // A missing pin counts as a failure. This also catches a parser that has no output pin
            // because its input was never connected.
            hr = chain[i] && chain[i + 1] ? graph.ConnectDirect(chain[i], chain[i + 1]) : E_FAIL;
        }
        // Runs whether or not the connections succeeded, so the pin references are given back on
        // failure too.
        for (IPin* pin : {chain[0], chain[1], chain[2], chain[3], readerOut, parserIn}) {
            if (pin) {
                pin->Release();
            }
        }
        // Asked for only after every connection has succeeded, so a non-null seeking tells that
        // the whole chain stands. Ready() relies on this.
        if (SUCCEEDED(hr)) {
            hr = graph.Builder()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        }
        built = hr;
    }
    // Streaming stops before any reference is dropped. The graph member is destroyed after this
    // body has run, so seeking, an interface of the graph manager, is released while the harness
    // still exists.
    ~HostGraph() {
        graph.Stop();
        for (IUnknown* object :
             {static_cast<IUnknown*>(seeking), static_cast<IUnknown*>(parser_), static_cast<IUnknown*>(reader_)}) {
            if (object) {
                object->Release();
            }
        }
    }
    bool Ready() const { return seeking != nullptr; }
    // Moves the start position and leaves the stop position alone. It uses seeking without a
    // check, so the graph must have been built successfully.
    HRESULT SeekTo(LONGLONG position) {
        return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }

    GraphHarness graph;
    HRESULT built = E_FAIL;  // the first failure of the construction
    IMediaSeeking* seeking = nullptr;

private:
    IBaseFilter* reader_ = nullptr;
    IBaseFilter* parser_ = nullptr;
    IBaseFilter* renderer_;
};

// The defaults are failures or impossible values, so a step that was not reached cannot pass for a
// success; a position of -1 means none was reported.
struct SeekingFacts {
    HRESULT built = E_FAIL;
    HRESULT capabilitiesResult = E_FAIL;
    DWORD capabilities = 0;
    HRESULT durationResult = E_FAIL;
    LONGLONG duration = 0;
    HRESULT seekResult = E_FAIL;
    LONGLONG position = -1;
};

// Asks a graph that is built but never run. The ComThread is declared first and so outlives every
// interface used here.
SeekingFacts FactsOf(const std::string& file, bool withHalvora) {
    ComThread com;
    SeekingFacts facts;
    ConvoFilter* halvora = withHalvora ? NewConvoFilter() : nullptr;
    IBaseFilter* renderer = CreateSystemFilter(CLSID_NullRendererFilter);
    {
        // The inner block destroys the graph before the last references to the renderer and
        // Halvora are released below.
        HostGraph host(file, halvora, renderer);
        facts.built = host.built;
        if (host.Ready()) {
            facts.capabilitiesResult = host.seeking->GetCapabilities(&facts.capabilities);
            facts.durationResult = host.seeking->GetDuration(&facts.duration);
            facts.seekResult = host.SeekTo(kSecond);
            host.seeking->GetCurrentPosition(&facts.position);
        }
    }
    if (renderer) {
        renderer->Release();
    }
    if (halvora) {
        halvora->Release();
    }
    return facts;
}

TEST(ConvoFilterHostGraph, SeekingAndDurationAreThoseOfTheGraphWithoutHalvora) {
    wavefixtures::ScratchDir folder;
    const std::string file = WriteSignal(folder, 3);
    const SeekingFacts without = FactsOf(file, false);
    const SeekingFacts with = FactsOf(file, true);
    ASSERT_EQ(without.built, S_OK);
    ASSERT_EQ(with.built, S_OK);
    // The graph without Halvora is held to fixed values first, 30,000,000 units for the 3 second
    // file, because the comparisons below would also hold if both graphs failed alike.
    ASSERT_EQ(without.durationResult, S_OK);
    EXPECT_EQ(without.duration, 3 * kSecond);
    EXPECT_NE(without.capabilities & AM_SEEKING_CanSeekAbsolute, 0u);
    EXPECT_EQ(with.capabilitiesResult, without.capabilitiesResult);
    EXPECT_EQ(with.capabilities, without.capabilities);
    EXPECT_EQ(with.durationResult, without.durationResult);
    EXPECT_EQ(with.duration, without.duration);
    EXPECT_EQ(with.seekResult, without.seekResult);
    EXPECT_EQ(with.position, without.position);
}

// Where two outputs differ: their sizes must match and no byte may differ.
void ExpectSameOutput(const std::vector<BYTE>& got, const std::vector<BYTE>& expected) {
    // A size mismatch ends this function, which keeps the loop from reading past the end of
    // expected.
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Counts the differing bytes and reports them once, not with a failure for each byte.
        differing += got[i] != expected[i];
    }
    EXPECT_EQ(differing, 0u);
}

// Polls every 10 ms and gives up after about 20 seconds. The count is a total, not the number of
// new ends: after one finished stream, a caller waiting for the next passes 2.
bool WaitForEndOfStreams(TestSink* sink, int count) {
    for (int waited = 0; waited < 20000; waited += 10) {
        if (sink->EndOfStreams() >= count) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

// The parser offers a float file as WAVE_FORMAT_EXTENSIBLE; an extensible
// 16-bit file carries that format in the file itself.
TEST(ConvoFilterHostGraph, FloatAndExtensibleWaveFilesPlayThroughHalvora) {
    ComThread com;
    wavefixtures::ScratchDir folder;
    ImpulseWaveFile impulse("kv_host_extensible_impulse.wav", 3000, kRate);
    const std::vector<BYTE> pcm = AsBytes(StereoTestSignal(kRate, kRate));
    struct Case {
        const char* name;
        wavefixtures::Bytes format;
        wavefixtures::Bytes data;
        // Bytes in one stereo frame: 2 * 4 = 8 for floats, 2 * 2 = 4 for 16-bit samples.
        uint32_t frameBytes;
    };
    const Case cases[] = {
        {"Float", wavefixtures::Format(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32), FloatSignal(kRate), 8},
        {"ExtensiblePcm16", wavefixtures::ExtensibleFormat(WAVE_FORMAT_PCM, 2, kRate, 16, 16),
         wavefixtures::Bytes(pcm.begin(), pcm.end()), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Write(std::string(c.name) + ".wav", wavefixtures::Wave(c.format, c.data));
        ConvoFilter* filter = NewConvoFilter();
        TestSink* sink =
            TestSink::Create([](const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); });
        filter->Engine().SetImpulseFile(impulse.Path().c_str());
        {
            HostGraph host(file, filter, sink);
            EXPECT_EQ(host.built, S_OK);
            // SUCCEEDED and not a comparison with S_OK, because a graph may answer S_FALSE while
            // its filters are still changing state.
            if (host.built == S_OK && SUCCEEDED(host.graph.Run())) {
                EXPECT_TRUE(WaitForEndOfStreams(sink, 1));
                // The output is longer than the input by the impulse's tail. The division rounds
                // down before the multiplication, so the tail is a whole multiple of Decimation.
                // With ImpulseFrames 3000 and both Decimation and Truncation 4, it would be 3000 /
                // 16 = 187, times 4 = 748 frames; a 16-bit file would then give (22050 + 748) * 4
                // = 91192 bytes.
                const EngineLayout layout = filter->Engine().Layout();
                const uint32_t tail =
                    layout.ImpulseFrames / (layout.Decimation * layout.Truncation) * layout.Decimation;
                EXPECT_EQ(sink->Bytes().size(), (kRate + tail) * c.frameBytes);
            }
        }
        sink->Release();
        filter->Release();
    }
}

// SetUp plays the file once from one second on and keeps the output, then stops and rewinds. Each
// test thus starts at 0 with a graph, filter and sink that have already streamed, and compares
// what follows its own seek with the kept bytes.
class SeekingThroughHalvora : public testing::Test {
protected:
    void SetUp() override {
        file_ = WriteSignal(folder_, 3);
        filter_ = NewConvoFilter();
        sink_ =
            TestSink::Create([](const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); });
        filter_->Engine().SetImpulseFile(impulse_.Path().c_str());
        filter_->Engine().SetQuality(5);
        filter_->Engine().SetDryLevel(-60);
        host_ = std::make_unique<HostGraph>(file_, filter_, sink_);
        ASSERT_EQ(host_->built, S_OK);
        // A fresh run from the seek position: the reference.
        ASSERT_EQ(host_->SeekTo(kSecond), S_OK);
        ASSERT_TRUE(SUCCEEDED(host_->graph.Run()));
        ASSERT_TRUE(WaitForEndOfStreams(sink_, 1));
        // Copied before the tests stream through the same sink again.
        fresh_ = sink_->Bytes();
        ASSERT_EQ(host_->graph.Stop(), S_OK);
        ASSERT_EQ(host_->SeekTo(0), S_OK);
        // The two seconds after the seek point are 2 * 22050 * 4 = 176400 bytes, and the impulse's
        // tail must come on top. This keeps the tests from comparing two empty or cut-off outputs.
        ASSERT_GT(fresh_.size(), 2u * kRate * 4);
    }
    // Also runs when an assertion in SetUp fails, where host_ may hold a graph that was only
    // partly built. The graph goes first, then the references held here.
    void TearDown() override {
        host_.reset();
        sink_->Release();
        filter_->Release();
    }

    // Declared first so that it is constructed before, and destroyed after, the members that use
    // COM.
    ComThread com_;
    wavefixtures::ScratchDir folder_;
    ImpulseWaveFile impulse_{"kv_host_graph_impulse.wav", 6000, kRate};
    std::string file_;
    ConvoFilter* filter_ = nullptr;
    TestSink* sink_ = nullptr;
    std::unique_ptr<HostGraph> host_;
    std::vector<BYTE> fresh_;
};

TEST_F(SeekingThroughHalvora, AfterEndOfStreamTheOutputIsAFreshRunFromThere) {
    ASSERT_TRUE(SUCCEEDED(host_->graph.Run()));
    ASSERT_TRUE(WaitForEndOfStreams(sink_, 1));
    // The graph is not stopped: the seek reaches a running graph whose stream has already ended.
    // The second end of stream, counted on top of the first, marks the end of the new output.
    ASSERT_EQ(host_->SeekTo(kSecond), S_OK);
    ASSERT_TRUE(WaitForEndOfStreams(sink_, 2));
    EXPECT_GE(sink_->EndFlushes(), 1);
    ExpectSameOutput(sink_->BytesAfterFlush(), fresh_);
}

TEST_F(SeekingThroughHalvora, WhileRunningTheOutputIsAFreshRunFromThere) {
    // Holding the sink after 8 samples keeps the stream from running to its end before the seek;
    // the check for zero ends of stream below confirms it. No later call lifts the hold, so the
    // test relies on the seek to do so.
    sink_->HoldAfter(8);
    ASSERT_TRUE(SUCCEEDED(host_->graph.Run()));
    ASSERT_GE(sink_->WaitForSamples(8, 10000), 8u);
    EXPECT_EQ(sink_->EndOfStreams(), 0);
    ASSERT_EQ(host_->SeekTo(kSecond), S_OK);
    // One end is enough here, as the first stream was cut off before it could send its own.
    ASSERT_TRUE(WaitForEndOfStreams(sink_, 1));
    EXPECT_GE(sink_->EndFlushes(), 1);
    ExpectSameOutput(sink_->BytesAfterFlush(), fresh_);
}

}  // namespace

// Wine's WAVE Parser may crash while its threads are torn down at exit, after
// every result is in: the results are flushed and the process ends at once.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // TerminateProcess does not flush the C runtime's buffers, so results still held there would
    // be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
