// The render tool's own source and writer filters, connected to each other in
// the system's filter graph manager.
#include "tools/WaveSourceFilter.h"
#include "tools/WaveWriterFilter.h"

#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Initialises COM around each test. CoUninitialize runs after the test body, so a body has to
// release its graph, filters and control interface before it returns.
class GraphFilters : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }
    void TearDown() override { CoUninitialize(); }
};

// Returns the first pin the filter enumerates. Next adds a reference for its caller, so whoever
// calls this releases the pin. The count argument may be null because a single pin is asked for.
IPin* Pin(IBaseFilter* filter) {
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    filter->EnumPins(&pins);
    pins->Next(1, &pin, nullptr);
    pins->Release();
    return pin;
}

// source -> writer in a new graph; the caller releases the three objects.
void BuildGraph(const std::string& input, const std::string& output, IGraphBuilder** graph, WaveSourceFilter** source,
                WaveWriterFilter** writer) {
    RenderWaveReader reader;
    std::string message;
    // An ASSERT here returns from this helper, not from the test. When the input cannot be opened
    // or the graph cannot be created, *graph stays null, which is why callers assert on it before
    // going on.
    ASSERT_TRUE(reader.Open(input.c_str(), &message)) << message;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(graph)));
    *source = WaveSourceFilter::Create(std::move(reader));
    *writer = WaveWriterFilter::Create(output);
    ASSERT_HRESULT_SUCCEEDED((*graph)->AddFilter(*source, L"source"));
    ASSERT_HRESULT_SUCCEEDED((*graph)->AddFilter(*writer, L"writer"));
    IPin* out = Pin(*source);
    IPin* in = Pin(*writer);
    // Both filters must be in the graph before their pins can be connected. ConnectDirect puts no
    // other filter between them, and the null media type leaves the format to the pins.
    ASSERT_HRESULT_SUCCEEDED((*graph)->ConnectDirect(out, in, nullptr));
    out->Release();
    in->Release();
}

// Waits up to timeoutMs for one event and returns its code, or 0 when none came. Event parameters
// may own resources, so they are freed after a successful GetEvent.
long NextEvent(IGraphBuilder* graph, long timeoutMs) {
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    const HRESULT hr = events->GetEvent(&code, &p1, &p2, timeoutMs);
    if (hr == S_OK)
        events->FreeEventParams(code, p1, p2);
    events->Release();
    return hr == S_OK ? code : 0;
}

}  // namespace

TEST_F(GraphFilters, CopyAFileThroughTheGraph) {
    struct Case {
        WORD Tag, Channels;
        DWORD Rate;
        uint32_t Frames;
    };
    // The float case is five frames longer than a multiple of kRenderChunkFrames, so its end does
    // not fall on such a boundary.
    for (const Case c :
         {Case{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 3 * kRenderChunkFrames + 5}, Case{WAVE_FORMAT_PCM, 1, 8000, 100}}) {
        const std::string in = FixturePath("in.wav"), out = FixturePath("out.wav");
        // Above an amplitude of 1 TestNoise yields whole numbers, so the 16-bit file holds the
        // samples exactly.
        WriteWave(in, c.Tag, c.Channels, c.Rate,
                  TestNoise(c.Frames * c.Channels, c.Tag == WAVE_FORMAT_PCM ? 30000.0f : 1.0f, c.Frames));
        IGraphBuilder* graph = nullptr;
        WaveSourceFilter* source = nullptr;
        WaveWriterFilter* writer = nullptr;
        BuildGraph(in, out, &graph, &source, &writer);
        ASSERT_TRUE(graph);

        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ASSERT_HRESULT_SUCCEEDED(control->Run());
        long code = 0;
        // Waits at most about 100 * 100 ms = 10 s; other events are read and dropped.
        for (int i = 0; i < 100 && code != EC_COMPLETE; ++i)
            code = NextEvent(graph, 100);
        EXPECT_EQ(code, EC_COMPLETE);
        control->Stop();
        control->Release();

        EXPECT_TRUE(writer->Completed()) << writer->Error();
        EXPECT_EQ(source->FramesDelivered(), c.Frames);
        EXPECT_EQ(writer->FramesWritten(), c.Frames);
        const WaveData a = ReadWave(in), b = ReadWave(out);
        EXPECT_EQ(std::memcmp(&a.Format, &b.Format, sizeof a.Format), 0);
        EXPECT_EQ(a.Samples, b.Samples);
        // The graph has its own references to both filters, so they can live on until it is
        // released. The files are removed after that, since Windows can refuse to delete an open
        // file.
        writer->Release();
        source->Release();
        graph->Release();
        for (const std::string& p : {in, out})
            std::remove(p.c_str());
    }
}

// A stream that ends while the graph is only paused is complete, but the
// graph hears of it when it runs.
TEST_F(GraphFilters, CompletionWaitsForRun) {
    const std::string in = FixturePath("in.wav"), out = FixturePath("out.wav");
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(2000, 1000.0f, 1));
    IGraphBuilder* graph = nullptr;
    WaveSourceFilter* source = nullptr;
    WaveWriterFilter* writer = nullptr;
    BuildGraph(in, out, &graph, &source, &writer);
    ASSERT_TRUE(graph);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Pause();
    // Polls for up to 200 * 10 ms = 2 s. The writer must reach its end on data delivered while
    // paused, and the output must exist before Run.
    for (int i = 0; i < 200 && !writer->Completed(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(writer->Completed()) << writer->Error();
    EXPECT_TRUE(FileExists(out));
    // Empties the event queue until 50 ms pass without an event; a completion among them would
    // have come too early.
    for (long code = NextEvent(graph, 50); code != 0; code = NextEvent(graph, 50))
        EXPECT_NE(code, EC_COMPLETE);
    control->Run();
    long code = 0;
    for (int i = 0; i < 100 && code != EC_COMPLETE; ++i)
        code = NextEvent(graph, 100);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    control->Release();
    writer->Release();
    source->Release();
    graph->Release();
    for (const std::string& p : {in, out})
        std::remove(p.c_str());
}

TEST_F(GraphFilters, WriterTakesOnlyRenderFormats) {
    WaveWriterFilter* writer = WaveWriterFilter::Create(FixturePath("never.wav"));
    // The pin is asked directly, without a graph or a connection. It is not released below: GetPin
    // in the DirectShow base classes adds no reference.
    auto* pin = static_cast<CBasePin*>(writer->GetPin(0));
    struct Case {
        WORD Tag, Bits, Channels;
        HRESULT Expected;
    };
    // The refused rows have a sample size or a channel count that the accepted ones lack.
    for (const Case c :
         {Case{WAVE_FORMAT_PCM, 16, 2, S_OK}, Case{WAVE_FORMAT_IEEE_FLOAT, 32, 1, S_OK},
          Case{WAVE_FORMAT_PCM, 8, 1, VFW_E_TYPE_NOT_ACCEPTED}, Case{WAVE_FORMAT_PCM, 24, 2, VFW_E_TYPE_NOT_ACCEPTED},
          Case{WAVE_FORMAT_IEEE_FLOAT, 64, 2, VFW_E_TYPE_NOT_ACCEPTED},
          Case{WAVE_FORMAT_PCM, 16, 6, VFW_E_TYPE_NOT_ACCEPTED}}) {
        CMediaType type;
        type.majortype = MEDIATYPE_Audio;
        type.formattype = FORMAT_WaveFormatEx;
        auto* f = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        f->wFormatTag = c.Tag;
        f->nChannels = c.Channels;
        f->nSamplesPerSec = 44100;
        f->wBitsPerSample = c.Bits;
        // The derived fields stay consistent, 2 * 16 / 8 = 4 bytes a frame for 16-bit stereo, so
        // that they give no reason for a refusal.
        f->nBlockAlign = static_cast<WORD>(c.Channels * c.Bits / 8);
        f->nAvgBytesPerSec = 44100 * f->nBlockAlign;
        EXPECT_EQ(pin->CheckMediaType(&type), c.Expected) << c.Tag << " " << c.Bits << " " << c.Channels;
    }
    CMediaType video;
    video.majortype = MEDIATYPE_Video;
    EXPECT_EQ(pin->CheckMediaType(&video), VFW_E_TYPE_NOT_ACCEPTED);
    writer->Release();
}
