// The pages open on a filter that streams in a graph: the status follows the
// stream, a fader move reaches the very next blocks, and the frame closes
// cleanly while audio still flows.
#include "tests/pages/PageFrame.h"

#include "controls/CtlLibConstants.h"
#include "resources/PageResources.h"
#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/GraphTestFilters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace wavefixtures;

constexpr uint32_t kRate = 44100;
constexpr long kBlockFrames = 1024;
constexpr long kBlockBytes = kBlockFrames * 4;  // 16-bit stereo
constexpr DWORD kStatusWaitMs = 5000;

// A one-sample impulse: the wet signal is the input itself, scaled.
Bytes UnitImpulse() {
    Bytes data(2 * 64, 0);
    data[0] = 0x00;
    data[1] = 0x40;
    return Wave(Format(1, 1, kRate, 16), data);
}

// A steady 1 kHz tone, the same in both channels, from frame `first` on.
std::vector<BYTE> ToneBlock(long first) {
    std::vector<BYTE> bytes(kBlockBytes);
    int16_t* samples = reinterpret_cast<int16_t*>(bytes.data());
    for (long i = 0; i < kBlockFrames; ++i) {
        const double phase = 2.0 * 3.14159265358979323846 * 1000.0 * static_cast<double>(first + i) / kRate;
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(8000.0 * std::sin(phase)));
    }
    return bytes;
}

double Rms(const std::vector<ReceivedSample>& samples, size_t from, size_t to) {
    double sum = 0;
    size_t count = 0;
    for (size_t s = from; s < to && s < samples.size(); ++s) {
        const int16_t* values = reinterpret_cast<const int16_t*>(samples[s].bytes.data());
        for (size_t i = 0; i < samples[s].bytes.size() / 2; ++i) {
            sum += static_cast<double>(values[i]) * values[i];
            ++count;
        }
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

ALLOCATOR_PROPERTIES SourceBuffers() {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = 4;
    props.cbBuffer = kBlockBytes;
    props.cbAlign = 1;
    return props;
}

class StreamingPages : public PageTest {
protected:
    // Source -> the frame's filter -> sink, in a graph of the test's own.
    void BuildGraph() {
        ASSERT_EQ(frame_.Filter()->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter_)), S_OK);
        graph_ = std::make_unique<GraphHarness>();
        source_ = TestSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), SourceBuffers());
        sink_ =
            TestSink::Create([](const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); });
        ASSERT_TRUE(graph_->Ready());
        ASSERT_EQ(graph_->Add(source_, L"Source"), S_OK);
        ASSERT_EQ(graph_->Add(filter_, L"Halvora"), S_OK);
        ASSERT_EQ(graph_->Add(sink_, L"Sink"), S_OK);
        IPin* in = FirstPin(filter_, PINDIR_INPUT);
        IPin* out = FirstPin(filter_, PINDIR_OUTPUT);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(graph_->ConnectDirect(source_->Output(), in), S_OK);
        EXPECT_EQ(graph_->ConnectDirect(out, sink_->Input()), S_OK);
        in->Release();
        out->Release();
        ASSERT_EQ(graph_->Run(), S_OK);
    }
    HRESULT SendBlock() {
        const std::vector<BYTE> block = ToneBlock(sent_ * kBlockFrames);
        ++sent_;
        return source_->Send(block.data(), kBlockBytes);
    }
    // Stops and tears the graph down; returns the references left on the
    // filter once the frame and the graph have let it go.
    ULONG ReleaseGraph() {
        if (graph_) {
            graph_->Stop();
        }
        graph_.reset();
        if (sink_) {
            sink_->Release();
            sink_ = nullptr;
        }
        if (source_) {
            source_->Release();
            source_ = nullptr;
        }
        const ULONG left = filter_ ? filter_->Release() : 0;
        filter_ = nullptr;
        return left;
    }
    void TearDown() override {
        frame_.Close();
        ReleaseGraph();
    }

    IBaseFilter* filter_ = nullptr;
    std::unique_ptr<GraphHarness> graph_;
    TestSource* source_ = nullptr;
    TestSink* sink_ = nullptr;
    long sent_ = 0;
};

TEST_F(StreamingPages, StatusFaderAndClosingWhileStreaming) {
    const std::string impulse = scratch_.Write("unit.wav", UnitImpulse());
    Open(0, [&](IConvoControl* control) {
        control->SetImpulseFile(impulse.c_str());
        control->SetDryLevel(-800);
        control->SetWetLevel(0);
    });
    BuildGraph();
    ASSERT_EQ(SendBlock(), S_OK);
    for (DWORD waited = 0; waited < kStatusWaitMs && ControlText(page_, IDC_STATUS) != "[Processing]"; waited += 50) {
        Sleep(50);
    }
    ASSERT_EQ(ControlText(page_, IDC_STATUS), "[Processing]");
    const HDC dc = CreateCompatibleDC(nullptr);
    SendBounded(page_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                reinterpret_cast<LPARAM>(GetDlgItem(page_, IDC_STATUS)));
    EXPECT_EQ(GetTextColor(dc), RGB(0x00, 0x80, 0x00)) << "library colour 134";
    DeleteDC(dc);

    constexpr int Steady = 16;
    while (sent_ < 2 * Steady) {
        ASSERT_EQ(SendBlock(), S_OK);
    }
    const size_t moved = sink_->WaitForSamples(static_cast<size_t>(sent_), kStatusWaitMs);
    // -6.0 dB on the wet fader, as the fader reports a finished move.
    SendTo(IDC_WET_FADER, RCM_SETPOS, 1, -60);
    Scroll(WM_VSCROLL, IDC_WET_FADER, SB_ENDSCROLL);
    EXPECT_EQ(Value(&IConvoControl::GetWetLevel), -60);
    EXPECT_EQ(ControlText(page_, IDC_WET_TEXT), "-6.0 dB");
    for (int i = 0; i < Steady; ++i) {
        ASSERT_EQ(SendBlock(), S_OK);
    }
    const std::vector<ReceivedSample> out = sink_->Samples();
    ASSERT_GE(out.size(), moved + Steady);
    const double before = Rms(out, Steady, moved);
    const double after = Rms(out, moved + 2, moved + Steady);
    ASSERT_GT(before, 100.0);
    EXPECT_NEAR(after / before, std::pow(10.0, -6.0 / 20.0), 0.01);

    // The frame closes while another thread keeps the stream going.
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        while (streaming && SendBlock() == S_OK) {
        }
    });
    Sleep(100);
    EXPECT_TRUE(frame_.Close());
    const size_t afterClose = sink_->WaitForSamples(out.size() + 8, kStatusWaitMs);
    EXPECT_GE(afterClose, out.size() + 8) << "the stream went on after the frame closed";
    streaming = false;
    graph_->Stop();
    feeder.join();
    EXPECT_EQ(ReleaseGraph(), 0u) << "the filter is released";
}

// The status says what became of the stream and the impulse: "[Processing]"
// ends with the stream and comes back with the next sample, and a file that
// is there but no impulse is told apart from one that is missing.
TEST_F(StreamingPages, StatusFollowsTheStreamAndTheImpulse) {
    const std::string impulse = scratch_.Write("unit.wav", UnitImpulse());
    const std::string notImpulse = scratch_.Write("notes.wav", Text("These are my notes, not a sound."));
    Open(0, [&](IConvoControl* control) { control->SetImpulseFile(impulse.c_str()); });
    BuildGraph();
    ASSERT_EQ(SendBlock(), S_OK);
    ASSERT_TRUE(WaitForText(page_, IDC_STATUS, "[Processing]")) << ControlText(page_, IDC_STATUS);
    ASSERT_EQ(source_->SendEndOfStream(), S_OK);
    EXPECT_TRUE(WaitForText(page_, IDC_STATUS, "")) << "still " << ControlText(page_, IDC_STATUS);
    ASSERT_EQ(SendBlock(), S_OK);
    EXPECT_TRUE(WaitForText(page_, IDC_STATUS, "[Processing]")) << ControlText(page_, IDC_STATUS);

    const struct {
        std::string path;
        const char* status;
    } cases[] = {
        {notImpulse, "[Not an impulse file]"},
        {scratch_.Path("missing.wav"), "[Impulse not found]"},
        {impulse, "[Processing]"},
    };
    std::string shown = "[Processing]";
    for (const auto& c : cases) {
        frame_.Control()->SetImpulseFile(c.path.c_str());
        // Until the filter tries the new impulse the status is the last one's,
        // past the page's next poll too.
        Sleep(700);
        EXPECT_EQ(ControlText(page_, IDC_STATUS), shown) << c.path << " before a block";
        shown = c.status;
        ASSERT_EQ(SendBlock(), S_OK);
        EXPECT_TRUE(WaitForText(page_, IDC_STATUS, c.status)) << c.path << ": " << ControlText(page_, IDC_STATUS);
    }

    // The end of the stream ends "[Processing]" only: a verdict on the
    // impulse stays, for the page and for a host that asks after the stream.
    frame_.Control()->SetImpulseFile(scratch_.Path("missing.wav").c_str());
    ASSERT_EQ(SendBlock(), S_OK);
    ASSERT_TRUE(WaitForText(page_, IDC_STATUS, "[Impulse not found]")) << ControlText(page_, IDC_STATUS);
    ASSERT_EQ(source_->SendEndOfStream(), S_OK);
    Sleep(700);
    EXPECT_EQ(ControlText(page_, IDC_STATUS), "[Impulse not found]");
    int32_t status = StatusIdle;
    frame_.Control()->GetStatus(&status);
    EXPECT_EQ(status, StatusImpulseNotFound);
}

}  // namespace
