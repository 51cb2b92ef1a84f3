// Halvora in Wine's real filter graph: media types, buffers, the Receive and
// drain loops, and the stream it delivers compared with the engine's own.
#include "tests/baseclasses/GraphHarness.h"
#include "tests/filter/ConvoFilterGraphSupport.h"

#include "params/ClassIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Holds 1024 frames of 16-bit stereo, 2048 of 16-bit mono or 512 of float stereo.
constexpr long kBufferBytes = 4096;
constexpr uint32_t kRate = 44100;

ALLOCATOR_PROPERTIES Buffers(long count, long size) {
    ALLOCATOR_PROPERTIES props = {};
    props.cBuffers = count;
    props.cbBuffer = size;
    props.cbAlign = 1;
    return props;
}

bool AnyAudio(const AM_MEDIA_TYPE& type) { return IsEqualGUID(type.majortype, MEDIATYPE_Audio); }

// Points into the type's own format block, so writes change the type, and the pointer is stale
// once the block is reallocated.
WAVEFORMATEX* Format(CMediaType& type) { return reinterpret_cast<WAVEFORMATEX*>(type.pbFormat); }

// Source -> Halvora -> sink in one graph, each also held by the test.
class Chain {
public:
    // The chain stops at the first filter that cannot be added and leaves `added` false, so a test
    // checks it before using the pins. Nothing is connected yet, which leaves room to set
    // parameters or an allocator first.
    Chain(const CMediaType& type, ALLOCATOR_PROPERTIES buffers, TestSink::Acceptor accept = AnyAudio)
        : source(TestSource::Create(type, buffers)), filter(NewConvoFilter()), sink(TestSink::Create(accept)) {
        added = graph.Ready() && graph.Add(source, L"Source") == S_OK && graph.Add(filter, L"Halvora") == S_OK &&
                graph.Add(sink, L"Sink") == S_OK;
    }
    // Streaming is stopped before the test's own references are dropped. The graph member is
    // destroyed after this body, so it is still usable for the Stop.
    ~Chain() {
        graph.Stop();
        if (guarded) {
            AsAllocator(guarded)->Release();
        }
        sink->Release();
        filter->Release();
        source->Release();
    }
    // The pins are borrowed from the filter: callers here do not release them.
    IPin* In() { return filter->GetPin(0); }
    IPin* Out() { return filter->GetPin(1); }
    // The input goes first because the filter has no output type to offer until its input is
    // connected.
    bool Connect() {
        return graph.ConnectDirect(source->Output(), In()) == S_OK && graph.ConnectDirect(Out(), sink->Input()) == S_OK;
    }
    ConvoEngine& Control() { return filter->Engine(); }
    // Gives the sink a guarded allocator, the only one it takes.
    bool GuardOutput(GuardedAllocatorOptions options = {}) {
        guarded = NewGuardedAllocator(options);
        if (guarded) {
            sink->OfferAllocator(AsAllocator(guarded));
        }
        return guarded != nullptr;
    }

    GraphHarness graph;
    TestSource* source;
    ConvoFilter* filter;
    TestSink* sink;
    GuardedAllocator* guarded = nullptr;
    bool added = false;
};

struct FormatCase {
    const char* name;
    WORD tag;
    WORD channels;
    DWORD rate;
    WORD bits;
    HRESULT expected;
};

class InputFormats : public testing::TestWithParam<FormatCase> {};

// The check needs no graph and no connection, so the bare filter is enough.
TEST_P(InputFormats, CheckInputType) {
    const FormatCase& c = GetParam();
    ConvoFilter* filter = NewConvoFilter();
    const CMediaType type = AudioMediaType(c.tag, c.channels, c.rate, c.bits);
    EXPECT_EQ(filter->CheckInputType(&type), c.expected);
    filter->Release();
}

// The two sample formats taken are 16-bit PCM and 32-bit float, in one or two channels.
// Float16Bits shows that tag and width are judged together: 16 bits pass as PCM but not as float.
// The accepted cases sit at 8000 and 96000 Hz.
INSTANTIATE_TEST_SUITE_P(Formats, InputFormats,
                         testing::Values(FormatCase{"Pcm8", WAVE_FORMAT_PCM, 2, 44100, 8, E_INVALIDARG},
                                         FormatCase{"Pcm24", WAVE_FORMAT_PCM, 2, 44100, 24, E_INVALIDARG},
                                         FormatCase{"Float64", WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 64, E_INVALIDARG},
                                         FormatCase{"SixChannels", WAVE_FORMAT_PCM, 6, 44100, 16, E_INVALIDARG},
                                         FormatCase{"NoChannels", WAVE_FORMAT_PCM, 0, 44100, 16, E_INVALIDARG},
                                         FormatCase{"Float16Bits", WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 16, E_INVALIDARG},
                                         FormatCase{"Pcm16Mono8k", WAVE_FORMAT_PCM, 1, 8000, 16, S_OK},
                                         FormatCase{"Pcm16Stereo96k", WAVE_FORMAT_PCM, 2, 96000, 16, S_OK},
                                         FormatCase{"FloatMono96k", WAVE_FORMAT_IEEE_FLOAT, 1, 96000, 32, S_OK},
                                         FormatCase{"FloatStereo8k", WAVE_FORMAT_IEEE_FLOAT, 2, 8000, 32, S_OK}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(ConvoFilterTypes, RefusesCompressedShortOrNonAudioTypes) {
    ConvoFilter* filter = NewConvoFilter();
    CMediaType compressed = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    // The wave format itself stays valid, so the refusal can only come from the compression flag.
    compressed.bTemporalCompression = TRUE;
    EXPECT_EQ(filter->CheckInputType(&compressed), E_INVALIDARG);
    CMediaType shortBlock = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    // Fourteen bytes end just before wBitsPerSample, so the sample width could not be read. Only
    // the claimed length is lowered; the block itself stays whole.
    shortBlock.cbFormat = 14;
    EXPECT_EQ(filter->CheckInputType(&shortBlock), E_INVALIDARG);
    CMediaType sixteen = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    // Sixteen bytes reach through wBitsPerSample and lack only cbSize, which plain PCM can do
    // without.
    sixteen.cbFormat = 16;
    EXPECT_EQ(filter->CheckInputType(&sixteen), S_OK);
    CMediaType video = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    video.majortype = MEDIATYPE_Video;
    EXPECT_EQ(filter->CheckInputType(&video), E_INVALIDARG);

    const CMediaType in = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    const CMediaType otherRate = AudioMediaType(WAVE_FORMAT_PCM, 2, 48000, 16);
    const CMediaType mono = AudioMediaType(WAVE_FORMAT_PCM, 1, 44100, 16);
    const CMediaType floats = AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    // The output has to repeat the input's rate, channel count and sample format: the filter does
    // not convert. Each refused type below differs from the accepted one in a single respect or in
    // its sample format.
    EXPECT_EQ(filter->CheckTransform(&in, &in), S_OK);
    EXPECT_EQ(filter->CheckTransform(&in, &otherRate), E_INVALIDARG);
    EXPECT_EQ(filter->CheckTransform(&in, &mono), E_INVALIDARG);
    EXPECT_EQ(filter->CheckTransform(&in, &floats), E_INVALIDARG);
    EXPECT_EQ(filter->CheckTransform(&in, &compressed), E_INVALIDARG);
    filter->Release();
}

TEST(ConvoFilterTypes, InterfacesPagesAndDefaults) {
    ConvoFilter* filter = NewConvoFilter();
    IUnknown* identity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM identity requires that IUnknown, asked for through any interface of an object, be the
    // same pointer. This catches an interface answered by an inner object that does not delegate
    // to the filter.
    for (const IID* iid : {&IID_IConvoControl, &IID_ISpecifyPropertyPages, &IID_IPersistStream, &IID_IConvoPresets,
                           &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IAMovieSetup}) {
        IUnknown* face = nullptr;
        ASSERT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
        IUnknown* back = nullptr;
        ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back, identity);
        back->Release();
        face->Release();
    }
    identity->Release();

    ISpecifyPropertyPages* pages = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
    CAUUID ids = {};
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    // Checked as fatal before the indexing below, which needs four elements. The order of the
    // pages is part of what is tested.
    ASSERT_EQ(ids.cElems, 4u);
    EXPECT_TRUE(IsEqualGUID(ids.pElems[0], CLSID_GeneralPage));
    EXPECT_TRUE(IsEqualGUID(ids.pElems[1], CLSID_EnvelopePage));
    EXPECT_TRUE(IsEqualGUID(ids.pElems[2], CLSID_SummaryPage));
    EXPECT_TRUE(IsEqualGUID(ids.pElems[3], CLSID_RecoverPage));
    // The array was allocated for the caller, who frees it with the COM task allocator.
    CoTaskMemFree(ids.pElems);
    pages->Release();

    CLSID clsid = {};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ConvoFilter));
    // Starts at a value other than the expected -800, so a getter that writes nothing is noticed.
    int32_t value = 1;
    filter->Engine().GetDryLevel(&value);
    EXPECT_EQ(value, -800);
    filter->Engine().GetStatus(&value);
    EXPECT_EQ(value, StatusIdle);
    // A filter counts as changed from the start, before a setter has been called.
    EXPECT_EQ(filter->Engine().Dirty(), 1);

    IPin* pin = nullptr;
    PIN_DIRECTION direction;
    // FindPin returns a counted reference, unlike the chain's In and Out, so each pin is released.
    ASSERT_EQ(filter->FindPin(L"Input", &pin), S_OK);
    pin->QueryDirection(&direction);
    EXPECT_EQ(direction, PINDIR_INPUT);
    pin->Release();
    ASSERT_EQ(filter->FindPin(L"Output", &pin), S_OK);
    pin->QueryDirection(&direction);
    EXPECT_EQ(direction, PINDIR_OUTPUT);
    pin->Release();
    filter->Release();
}

TEST(ConvoFilterTypes, OutputTypeIsTheInputTypeWithoutExtraFormatBytes) {
    CMediaType type = AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16);
    CMediaType extended = type;
    // Twenty bytes are the 18-byte WAVEFORMATEX plus two extra ones, which cbSize then announces.
    // The head is copied from `type`, whose own block is untouched by this reallocation.
    BYTE* block = extended.AllocFormatBuffer(20);
    std::memcpy(block, type.pbFormat, sizeof(WAVEFORMATEX));
    Format(extended)->cbSize = 2;
    block[18] = 0xAB;
    block[19] = 0xCD;

    Chain chain(extended, Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    CMediaType out;
    // There is no type to derive the output from before the input is connected.
    EXPECT_EQ(chain.filter->GetMediaType(0, &out), E_UNEXPECTED);
    ASSERT_EQ(chain.graph.ConnectDirect(chain.source->Output(), chain.In()), S_OK);
    // A negative position is an error, while one past the single type is the success code that
    // ends an enumeration. SUCCEEDED alone would not tell it from a real type.
    EXPECT_EQ(chain.filter->GetMediaType(-1, &out), E_INVALIDARG);
    EXPECT_EQ(chain.filter->GetMediaType(1, &out), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(chain.filter->GetMediaType(0, &out), S_OK);
    // The block keeps its full length and contents; only cbSize drops from 2 to 0, so the extra
    // bytes are no longer announced. The comparison stops at 16 because cbSize sits at offset 16.
    ASSERT_EQ(out.cbFormat, 20u);
    EXPECT_EQ(Format(out)->cbSize, 0);
    EXPECT_EQ(std::memcmp(out.pbFormat, extended.pbFormat, 16), 0);
    EXPECT_EQ(out.pbFormat[18], 0xAB);
    EXPECT_TRUE(IsEqualGUID(out.majortype, MEDIATYPE_Audio));
}

// A WAVE_FORMAT_EXTENSIBLE type: the 18-byte head, then the valid bits, the
// channel mask and the subformat.
CMediaType ExtensibleType(const GUID& subformat, WORD channels, WORD bits, WORD validBits) {
    // Serves as the source of the 18-byte head, since allocating the longer block in `type`
    // replaces the copy held there.
    CMediaType plain = AudioMediaType(WAVE_FORMAT_EXTENSIBLE, channels, kRate, bits);
    CMediaType type = plain;
    type.subtype = subformat;
    BYTE* block = type.AllocFormatBuffer(40);
    std::memcpy(block, plain.pbFormat, sizeof(WAVEFORMATEX));
    // The bytes beyond the 18-byte head: 40 - 18 = 22.
    Format(type)->cbSize = 22;
    // 0x3 is front left and front right, 0x4 front centre. The six-channel case also gets 0x4,
    // which does not matter because its type is expected to be refused.
    const DWORD mask = channels == 2 ? 0x3 : 0x4;
    // Copied by offset, so nothing depends on the alignment of the block: valid bits at 18, mask
    // at 20, subformat at 24.
    std::memcpy(block + 18, &validBits, 2);
    std::memcpy(block + 20, &mask, 4);
    std::memcpy(block + 24, &subformat, 16);
    return type;
}

struct ExtensibleCase {
    const char* name;
    GUID subformat;
    WORD channels;
    WORD bits;
    WORD validBits;
    // The length the type claims; the block behind it holds 40 bytes in every case.
    ULONG formatBytes;
    HRESULT expected;
};

TEST(ConvoFilterTypes, ExtensibleTypesOfSixteenBitPcmAndFloatAreAccepted) {
    // The valid bits must fill the container: 12 in 16 and 24 in 32 are both refused. A claimed
    // length of 24 ends exactly where the subformat would begin. MEDIATYPE_Audio serves as a GUID
    // that is neither of the two subformats.
    const ExtensibleCase cases[] = {
        {"FloatStereo", MEDIASUBTYPE_IEEE_FLOAT, 2, 32, 32, 40, S_OK},
        {"PcmMono", MEDIASUBTYPE_PCM, 1, 16, 16, 40, S_OK},
        {"Pcm24", MEDIASUBTYPE_PCM, 2, 24, 24, 40, E_INVALIDARG},
        {"PcmTwelveValidBits", MEDIASUBTYPE_PCM, 2, 16, 12, 40, E_INVALIDARG},
        {"FloatIn24Bits", MEDIASUBTYPE_IEEE_FLOAT, 2, 32, 24, 40, E_INVALIDARG},
        {"BlockCutShort", MEDIASUBTYPE_IEEE_FLOAT, 2, 32, 32, 24, E_INVALIDARG},
        {"OtherSubformat", MEDIATYPE_Audio, 2, 16, 16, 40, E_INVALIDARG},
        {"SixChannels", MEDIASUBTYPE_PCM, 6, 16, 16, 40, E_INVALIDARG},
    };
    ConvoFilter* filter = NewConvoFilter();
    for (const ExtensibleCase& c : cases) {
        CMediaType type = ExtensibleType(c.subformat, c.channels, c.bits, c.validBits);
        type.cbFormat = c.formatBytes;
        EXPECT_EQ(filter->CheckInputType(&type), c.expected) << c.name;
    }
    filter->Release();
}

HWND MessageWindow() {
    // A message-only window is never shown, and STATIC is a predefined class, so nothing has to be
    // registered.
    return CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// The next WM_COMMAND posted to the window, or 0.
WPARAM TakeCommand(HWND window) {
    MSG message;
    // Does not wait: the notification must already be posted. PeekMessage sees only the calling
    // thread's queue, so the window has to be created on this same thread.
    return PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE) ? message.wParam : 0;
}

TEST(ConvoFilterTypes, StoredFormatsAreNormalisedAndOpenPagesTold) {
    CMediaType type = AudioMediaType(WAVE_FORMAT_PCM, 2, 22050, 16);
    // Deliberately inconsistent: 16-bit stereo at 22050 Hz has 4 bytes per frame and 88200 per
    // second. The checks below expect those values in place of 7 and 123.
    Format(type)->nBlockAlign = 7;
    Format(type)->nAvgBytesPerSec = 123;
    Chain chain(type, Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);

    HWND page = MessageWindow();
    HWND closed = MessageWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(chain.Control().SetNotifyWindow(closed, NOTIFY_ID_PAGE), S_OK);
    ASSERT_EQ(chain.Control().SetNotifyWindow(page, NOTIFY_ID_PAGE), S_OK);
    // Destroyed while still registered, so the next notification meets a handle that is no longer
    // a window.
    DestroyWindow(closed);

    ASSERT_EQ(chain.graph.ConnectDirect(chain.source->Output(), chain.In()), S_OK);
    // The low word carries the id given at registration and the high word the pin that was
    // connected, 0 for input and 1 for output. Taking each message before the next connection ties
    // it to its cause.
    EXPECT_EQ(TakeCommand(page), MAKEWPARAM(NOTIFY_ID_PAGE, 0));
    ASSERT_EQ(chain.graph.ConnectDirect(chain.Out(), chain.sink->Input()), S_OK);
    EXPECT_EQ(TakeCommand(page), MAKEWPARAM(NOTIFY_ID_PAGE, 1));

    // Both pins are checked, since the output takes its format from the input and must not bring
    // back the wrong numbers.
    for (int32_t pin : {0, 1}) {
        WAVEFORMATEX stored = {};
        ASSERT_EQ(chain.Control().GetPinFormat(&stored, pin), S_OK);
        EXPECT_EQ(stored.nBlockAlign, 4);
        EXPECT_EQ(stored.nAvgBytesPerSec, 22050u * 4);
        EXPECT_EQ(stored.nSamplesPerSec, 22050u);
        EXPECT_EQ(stored.cbSize, 0);
    }

    // The closed window's entry was freed: five more windows fit beside the page.
    std::vector<HWND> more;
    // With the page these make six live windows registered at once.
    for (int i = 0; i < 5; ++i) {
        more.push_back(MessageWindow());
        EXPECT_EQ(chain.Control().SetNotifyWindow(more.back(), NOTIFY_ID_PAGE), S_OK);
    }
    for (HWND window : more) {
        DestroyWindow(window);
    }
    DestroyWindow(page);
}

// Records the quality messages it is sent.
struct QualitySink final : IQualityControl {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the object lives on the test's stack and must not be deleted
    // by a Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override {
        from = sender;
        late = quality.Late;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return E_NOTIMPL; }

    IBaseFilter* from = nullptr;
    REFERENCE_TIME late = 0;
};

// A renderer's quality message goes upstream through Halvora, or to the sink
// set on the output pin.
TEST(ConvoFilterTypes, QualityMessagesPassUpstreamOrToTheSink) {
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    ASSERT_TRUE(chain.Connect());
    IQualityControl* control = nullptr;
    ASSERT_EQ(chain.Out()->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&control)), S_OK);
    // The lateness is in units of 100 ns, so 250000 is 25 ms.
    Quality quality = {Famine, 800, 250000, 0};
    // The test source takes no quality messages.
    EXPECT_EQ(control->Notify(nullptr, quality), VFW_E_NOT_FOUND);
    QualitySink sink;
    ASSERT_EQ(control->SetSink(&sink), S_OK);
    EXPECT_EQ(control->Notify(nullptr, quality), S_OK);
    // The test passed a null sender, so the pin must have put its own filter in. The cast gives
    // the IBaseFilter address, which is what the sink recorded.
    EXPECT_EQ(sink.from, static_cast<IBaseFilter*>(chain.filter));
    EXPECT_EQ(sink.late, 250000);
    // The sink is declared after the chain and so destroyed before it; the pin must let go of it
    // first.
    control->SetSink(nullptr);
    control->Release();
}

struct ReconnectCase {
    const char* name;
    bool downstreamTakesNewRate;
};

class InputReconnect : public testing::TestWithParam<ReconnectCase> {};

// With the output connected, a new input rate is taken only when the
// downstream pin accepts it.
TEST_P(InputReconnect, AsksDownstreamWhenTheOutputTypeNoLongerMatches) {
    const bool takesNewRate = GetParam().downstreamTakesNewRate;
    // Both cases accept 44100 Hz, so the first connection succeeds and only the later change of
    // rate separates them.
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, 44100, 16), Buffers(4, kBufferBytes),
                [takesNewRate](const AM_MEDIA_TYPE& type) {
                    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
                    return takesNewRate || format->nSamplesPerSec == 44100;
                });
    ASSERT_TRUE(chain.added);
    ASSERT_TRUE(chain.Connect());
    // Each pin is disconnected on its own, so both ends are named. The filter's output stays
    // connected at the old rate, which is the situation under test.
    ASSERT_EQ(chain.graph.Disconnect(chain.source->Output()), S_OK);
    ASSERT_EQ(chain.graph.Disconnect(chain.In()), S_OK);

    TestSource* other = TestSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, 48000, 16), Buffers(4, kBufferBytes));
    ASSERT_EQ(chain.graph.Add(other, L"Other"), S_OK);
    const HRESULT hr = chain.graph.ConnectDirect(other->Output(), chain.In());
    EXPECT_EQ(SUCCEEDED(hr), takesNewRate);
    // In the refused case there is nothing to disconnect, so these results are not checked.
    chain.graph.Disconnect(other->Output());
    chain.graph.Disconnect(chain.In());
    other->Release();
}

INSTANTIATE_TEST_SUITE_P(Downstream, InputReconnect,
                         testing::Values(ReconnectCase{"Accepts", true}, ReconnectCase{"Refuses", false}),
                         [](const testing::TestParamInfo<ReconnectCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConvoFilterBuffers, OutputBuffersMatchUpstreamAndSmallOnesAreRaised) {
    struct Case {
        long upstream;
        long expected;
    };
    // A size of 6000 is carried over unchanged, while 256 is raised to 4096 on the output side
    // only.
    for (const Case& c : {Case{6000, 6000}, Case{256, 4096}}) {
        SCOPED_TRACE(c.upstream);
        Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(3, c.upstream));
        ASSERT_TRUE(chain.added);
        ASSERT_TRUE(chain.Connect());
        ALLOCATOR_PROPERTIES out = {};
        ASSERT_EQ(chain.filter->OutputPin()->Allocator()->GetProperties(&out), S_OK);
        EXPECT_EQ(out.cBuffers, chain.source->Negotiated().cBuffers);
        // Confirms that the source really got the size it asked for; otherwise the output
        // comparison would prove nothing.
        EXPECT_EQ(chain.source->Negotiated().cbBuffer, c.upstream);
        EXPECT_EQ(out.cbBuffer, c.expected);
        // Pausing readies the filters for samples, so the data can be sent by hand without running
        // a clock.
        ASSERT_EQ(chain.graph.Pause(), S_OK);
        // Four bytes per stereo frame: 6000 bytes are 1500 frames and 256 bytes are 64, so the one
        // buffer sent is exactly full.
        const std::vector<BYTE> input = AsBytes(StereoTestSignal(static_cast<uint32_t>(c.upstream / 4), kRate));
        EXPECT_EQ(chain.source->Send(input.data(), c.upstream), S_OK);
        EXPECT_EQ(chain.source->SendEndOfStream(), S_OK);
        // More comes out than went in, because the end of the stream also drains the engine's
        // remaining output.
        EXPECT_GT(chain.sink->Bytes().size(), static_cast<size_t>(c.upstream));
    }
}

TEST(ConvoFilterBuffers, ADownstreamAllocatorGrantingTooLittleFailsTheConnection) {
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    GuardedAllocatorOptions stingy;
    // Well below the 4096 bytes the filter wants for its output, whatever it asks for.
    stingy.maxBuffer = 256;
    ASSERT_TRUE(chain.GuardOutput(stingy));
    // The input connects normally, so the failure below belongs to the output's buffer agreement.
    ASSERT_EQ(chain.graph.ConnectDirect(chain.source->Output(), chain.In()), S_OK);
    EXPECT_TRUE(FAILED(chain.graph.ConnectDirect(chain.Out(), chain.sink->Input())));
    // A connection that fails late must be undone completely and not leave the pin half connected.
    EXPECT_FALSE(IsPinConnected(chain.Out()));
}

// A long impulse at quality 5 makes blocks of many buffers: the input that
// starts a block's emission is answered by several output samples.
class StreamingChain : public testing::Test {
protected:
    StreamingChain()
        : impulse_("kv_filter_long_impulse.wav", 8000, kRate),
          chain_(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes)) {}
    // The parameters are set before the pause because that is when processing starts. The checks
    // are here and not in the constructor, since fatal assertions cannot be used in one. The final
    // status check keeps the tests from running on an engine that never started, for instance
    // because the impulse could not be loaded.
    void SetUp() override {
        ASSERT_TRUE(chain_.added);
        chain_.Control().SetImpulseFile(impulse_.Path().c_str());
        chain_.Control().SetQuality(5);
        chain_.Control().SetDryLevel(-60);
        ASSERT_TRUE(chain_.Connect());
        ASSERT_EQ(chain_.graph.Pause(), S_OK);
        int32_t status = 0;
        chain_.Control().GetStatus(&status);
        ASSERT_EQ(status, StatusProcessing);
    }
    // The drain's tail at quality 5: the impulse's own 8000 frames.
    static constexpr uint32_t kTailFrames = 8000;

    // Declared before the chain, so the file is removed only after the chain is gone.
    ImpulseWaveFile impulse_;
    Chain chain_;
};

// Output samples do not follow input samples one to one: their times come
// from the frames delivered since the first input, and an input's
// discontinuity reaches the next output sample delivered after it.
TEST_F(StreamingChain, OutputTimesFollowTheFramesDeliveredAndFlagsTheNextDeliveredSample) {
    // Exactly 24 buffers of 1024 frames, 4096 bytes each.
    const std::vector<BYTE> input = AsBytes(StereoTestSignal(1024 * 24, kRate));
    // Not zero, so output times that ignore the first input's start are noticed.
    const REFERENCE_TIME origin = 7000000;
    std::vector<size_t> flaggedFrom;
    for (size_t i = 0; i * kBufferBytes < input.size(); ++i) {
        SampleProps props;
        props.timed = true;
        // Input times that do not match the output's frames: only the first counts.
        props.start = origin + static_cast<REFERENCE_TIME>(i) * 1000;
        props.stop = props.start + 1000;
        props.syncPoint = true;
        props.discontinuity = i == 0 || i == 12;
        if (props.discontinuity) {
            // Taken before the Send: the number of samples delivered so far is the index of the
            // next one, which is where the flag should appear.
            flaggedFrom.push_back(chain_.sink->Samples().size());
        }
        ASSERT_EQ(chain_.source->Send(input.data() + i * kBufferBytes, kBufferBytes, props), S_OK);
    }
    ASSERT_EQ(chain_.source->SendEndOfStream(), S_OK);
    const std::vector<ReceivedSample> samples = chain_.sink->Samples();
    // The output has to reach the second flagged index, or its flag could not be seen at all.
    ASSERT_GT(samples.size(), flaggedFrom.back());
    ASSERT_LT(flaggedFrom[0], flaggedFrom[1]) << "the second flag must wait for later output";

    std::vector<size_t> flagged;
    uint64_t frames = 0;
    for (size_t k = 0; k < samples.size(); ++k) {
        const SampleProps& got = samples[k].props;
        SCOPED_TRACE(testing::Message() << "output " << k);
        // Four bytes per 16-bit stereo frame.
        const uint64_t end = frames + samples[k].bytes.size() / 4;
        EXPECT_TRUE(got.timed);
        // Worked out from the total frame count, not by adding durations, so rounding does not
        // build up: after 1024 frames the offset is 10240000000 / 44100 = 232199 units of 100 ns.
        // Each start also equals the stop before it, which leaves no gaps.
        EXPECT_EQ(got.start, origin + static_cast<REFERENCE_TIME>(frames * 10000000 / kRate));
        EXPECT_EQ(got.stop, origin + static_cast<REFERENCE_TIME>(end * 10000000 / kRate));
        EXPECT_TRUE(got.syncPoint);
        if (got.discontinuity) {
            flagged.push_back(k);
        }
        frames = end;
    }
    // Compares whole lists, so a missing flag and an additional one both fail.
    EXPECT_EQ(flagged, flaggedFrom);
}

TEST_F(StreamingChain, EndOfStreamDrainsTheTailInFullBuffersThenEnds) {
    const std::vector<BYTE> input = AsBytes(StereoTestSignal(3 * 1024, kRate));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(chain_.source->Send(input.data() + i * kBufferBytes, kBufferBytes), S_OK);
    }
    EXPECT_EQ(chain_.source->SendEndOfStream(), S_OK);
    const std::vector<ReceivedSample> samples = chain_.sink->Samples();
    ASSERT_FALSE(samples.empty());
    // The last sample is left out, as it holds whatever remains. In total (3072 + 8000) * 4 =
    // 44288 bytes arrive, which makes ten full buffers and a last one of 3328 bytes.
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        EXPECT_EQ(samples[k].bytes.size(), static_cast<size_t>(kBufferBytes)) << k;
    }
    EXPECT_GT(samples.back().bytes.size(), 0u);
    EXPECT_EQ(chain_.sink->Bytes().size(), (3 * 1024 + kTailFrames) * 4);
    // The drain must not pass the end on more than once.
    EXPECT_EQ(chain_.sink->EndOfStreams(), 1);
}

TEST_F(StreamingChain, EndOfStreamWithoutAudioStillDrainsAndEnds) {
    EXPECT_EQ(chain_.source->SendEndOfStream(), S_OK);
    const std::vector<BYTE> bytes = chain_.sink->Bytes();
    // The full tail comes out even though nothing went in: 8000 * 4 = 32000 bytes.
    EXPECT_EQ(bytes.size(), kTailFrames * 4);
    // With no input there is nothing to convolve, so the tail has to be pure silence and not
    // leftover memory.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size()));
    EXPECT_EQ(chain_.sink->EndOfStreams(), 1);
}

TEST(ConvoFilterStreaming, OutputSampleTooSmallForOnePositionEndsReceiveWithFailure) {
    ImpulseWaveFile impulse("kv_filter_tiny_impulse.wav", 2000, kRate);
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    // One stereo frame of room; quality 3 writes positions of two frames.
    GuardedAllocatorOptions tiny;
    // Only the samples shrink; the allocator's properties still report the full size, so the
    // connection succeeds and the problem first shows while streaming.
    tiny.reportedSize = 4;
    ASSERT_TRUE(chain.GuardOutput(tiny));
    chain.Control().SetImpulseFile(impulse.Path().c_str());
    chain.Control().SetQuality(3);
    ASSERT_TRUE(chain.Connect());
    ASSERT_EQ(chain.graph.Pause(), S_OK);

    const std::vector<BYTE> input = AsBytes(StereoTestSignal(1024 * 64, kRate));
    HRESULT hr = S_OK;
    // The failure need not come with the first buffer, since the engine may take in input before
    // it has output to write. The loop ends at the first result other than S_OK, or after 64
    // buffers.
    for (size_t i = 0; hr == S_OK && i * kBufferBytes < input.size(); ++i) {
        hr = chain.source->Send(input.data() + i * kBufferBytes, kBufferBytes);
    }
    EXPECT_EQ(hr, E_FAIL);
    // An empty sample must not be delivered in place of the data that did not fit.
    EXPECT_TRUE(chain.sink->Samples().empty());
    // The drain cannot write either; it ends and still passes end of stream on.
    EXPECT_EQ(chain.source->SendEndOfStream(), E_FAIL);
    EXPECT_EQ(chain.sink->EndOfStreams(), 1);
}

// An IUnknown for an engine that lives outside any filter.
struct StandaloneOwner : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts, since the object is a local that outlives its engine.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The engine alone on the whole input in one buffer, then drained.
std::vector<int16_t> EngineReference(const ConvoParams& params, const std::vector<int16_t>& input, uint32_t rate) {
    // Declared before the engine so that it is destroyed after it.
    StandaloneOwner owner;
    ConvoEngine engine(&owner);
    // The parameters must be in place when the engine starts, as in the filter.
    engine.SetParams(&params);
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
    if (FAILED(engine.StartEngine(&format, &format))) {
        return {};
    }
    // Room for the tail: 8 * rate samples are four seconds of stereo.
    std::vector<int16_t> output(input.size() + 8 * rate);
    const uint32_t total = static_cast<uint32_t>(input.size() / 2);
    uint32_t read = 0;
    uint32_t written = 0;
    int32_t mode = ProcessDiscontinuity;
    while (read < total) {
        // Both counts go in as what is available and come back as what was used, so the positions
        // advance by the engine's own answer. One call may take only part of the input.
        uint32_t inFrames = total - read;
        uint32_t outFrames = static_cast<uint32_t>(output.size() / 2) - written;
        if (FAILED(engine.ProcessBlockPcm16(mode, &input[2 * read], &inFrames, &output[2 * written], &outFrames))) {
            return {};
        }
        read += inFrames;
        written += outFrames;
        // Only the first call starts a new stream; repeating that mode would break the continuity
        // between calls.
        mode = ProcessContinuous;
    }
    // S_OK means that more is to come; another success code ends the loop. The frames of that last
    // call are still counted before the condition is tested.
    for (HRESULT hr = S_OK; hr == S_OK;) {
        uint32_t outFrames = static_cast<uint32_t>(output.size() / 2) - written;
        hr = engine.ProcessBlockPcm16(ProcessDrain, nullptr, nullptr, &output[2 * written], &outFrames);
        if (FAILED(hr)) {
            // An empty result makes the caller's size comparison fail, so an engine error cannot
            // pass as a match.
            return {};
        }
        written += outFrames;
    }
    engine.StopEngine();
    output.resize(2 * written);
    return output;
}

struct Streamed {
    std::vector<BYTE> bytes;
    CMediaType outputType;
    bool typeCameWithSample = false;
    size_t firstTyped = SIZE_MAX;         // the first output sample carrying a type
    std::vector<size_t> discontinuities;  // output samples flagged
    // Stays -1 when the chain could not be set up, so a check for 0 fails instead of passing on a
    // run that never took place.
    long overruns = -1;
};

// The input sent in whole buffers through source, Halvora and a sink whose
// buffers are guarded; sample i carries changes[i] as a new media type.
Streamed StreamThrough(const CMediaType& type, const std::vector<BYTE>& input, const std::string& impulse,
                       TestSink::Acceptor accept = AnyAudio, const std::vector<const AM_MEDIA_TYPE*>& changes = {}) {
    Streamed result;
    Chain chain(type, Buffers(4, kBufferBytes), accept);
    if (!chain.added || !chain.GuardOutput()) {
        return result;
    }
    chain.Control().SetImpulseFile(impulse.c_str());
    chain.Control().SetQuality(3);
    if (chain.Connect() && chain.graph.Pause() == S_OK) {
        // A full buffer is read on each pass, so the input's size must be a multiple of
        // kBufferBytes or the last pass would read beyond it.
        for (size_t i = 0; i * kBufferBytes < input.size(); ++i) {
            SampleProps props;
            // The list may be shorter than the input; samples beyond it carry no type.
            props.mediaType = i < changes.size() ? changes[i] : nullptr;
            // A refused sample ends the sending but not the run: the stream is still ended and the
            // results collected, which the refusal case relies on.
            if (chain.source->Send(input.data() + i * kBufferBytes, kBufferBytes, props) != S_OK) {
                break;
            }
        }
        chain.source->SendEndOfStream();
        result.bytes = chain.sink->Bytes();
        // Read while the output is still connected, since a disconnected pin has no connection
        // type.
        chain.Out()->ConnectionMediaType(&result.outputType);
        const std::vector<ReceivedSample> samples = chain.sink->Samples();
        for (size_t k = 0; k < samples.size(); ++k) {
            if (samples[k].carriesMediaType && !result.typeCameWithSample) {
                result.firstTyped = k;
            }
            result.typeCameWithSample = result.typeCameWithSample || samples[k].carriesMediaType;
            if (samples[k].props.discontinuity) {
                result.discontinuities.push_back(k);
            }
        }
    }
    // The guard bytes are checked when a sample is released, so streaming is stopped and the
    // output disconnected before the overruns are read.
    chain.graph.Stop();
    chain.graph.Disconnect(chain.Out());
    chain.graph.Disconnect(chain.sink->Input());
    result.overruns = Overruns(chain.guarded);
    return result;
}

std::vector<BYTE> FloatSignal(uint32_t frames) {
    const std::vector<int16_t> pcm = StereoTestSignal(frames, kRate);
    // The numbers are kept as they are, not scaled to 1: a sample of 9000 becomes 9000.0f. A
    // stereo frame takes 8 bytes.
    std::vector<float> floats(pcm.begin(), pcm.end());
    const BYTE* bytes = reinterpret_cast<const BYTE*>(floats.data());
    return std::vector<BYTE>(bytes, bytes + floats.size() * sizeof(float));
}

TEST(ConvoFilterStreaming, ExtensibleStreamsGiveThePlainFormatsOutputAndKeepTheirType) {
    ImpulseWaveFile impulse("kv_filter_extensible_impulse.wav", 3000, kRate);
    struct Case {
        WORD tag;
        GUID subformat;
        WORD bits;
        std::vector<BYTE> input;
    };
    // Both inputs are 32768 bytes, eight whole buffers: 8192 frames of 4 bytes and 4096 frames of
    // 8.
    const Case cases[] = {{WAVE_FORMAT_PCM, MEDIASUBTYPE_PCM, 16, AsBytes(StereoTestSignal(8 * 1024, kRate))},
                          {WAVE_FORMAT_IEEE_FLOAT, MEDIASUBTYPE_IEEE_FLOAT, 32, FloatSignal(4 * 1024)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const CMediaType extensible = ExtensibleType(c.subformat, 2, c.bits, c.bits);
        const Streamed plain = StreamThrough(AudioMediaType(c.tag, 2, kRate, c.bits), c.input, impulse.Path());
        const Streamed got = StreamThrough(extensible, c.input, impulse.Path());
        // Shows that the plain run delivered its tail, so the comparison below is not between two
        // empty streams.
        ASSERT_GT(plain.bytes.size(), c.input.size());
        EXPECT_TRUE(got.bytes == plain.bytes);
        EXPECT_EQ(got.overruns, 0);
        ASSERT_EQ(got.outputType.cbFormat, 40u);
        // Unlike a plain format with extra bytes, the extensible block goes through whole, cbSize
        // included, as its subformat is needed to read the data.
        EXPECT_EQ(std::memcmp(got.outputType.pbFormat, extensible.pbFormat, 40), 0);
    }
}

// The engine's output format always matches the buffers it writes into, when
// the input is reconnected in another format and when a sample brings one.
TEST(ConvoFilterFormatChanges, AnInputReconnectedInAnotherFormatTakesTheOutputAlong) {
    ImpulseWaveFile impulse("kv_filter_reconnect_impulse.wav", 3000, kRate);
    // Starts with the smallest frame, 2 bytes, and later moves to 8. An engine still working in
    // one format on buffers of the other would write the wrong amount, which the guard can expose.
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 1, kRate, 16), Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    ASSERT_TRUE(chain.GuardOutput());
    chain.Control().SetImpulseFile(impulse.Path().c_str());
    ASSERT_TRUE(chain.Connect());
    // Only the input is taken apart; the output keeps its mono connection and its guarded
    // allocator.
    ASSERT_EQ(chain.graph.Disconnect(chain.source->Output()), S_OK);
    ASSERT_EQ(chain.graph.Disconnect(chain.In()), S_OK);

    const CMediaType wider = AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32);
    TestSource* other = TestSource::Create(wider, Buffers(4, kBufferBytes));
    ASSERT_EQ(chain.graph.Add(other, L"Other"), S_OK);
    ASSERT_EQ(chain.graph.ConnectDirect(other->Output(), chain.In()), S_OK);
    CMediaType output;
    ASSERT_EQ(chain.Out()->ConnectionMediaType(&output), S_OK);
    // The test never reconnects the output itself, so the new type there comes from the filter's
    // own doing.
    EXPECT_TRUE(MediaTypesEqual(output, wider));
    ASSERT_EQ(chain.graph.Pause(), S_OK);
    // 2048 frames of 8 bytes are 16384 bytes, four whole buffers.
    const std::vector<BYTE> input = FloatSignal(4 * 512);
    for (size_t at = 0; at < input.size(); at += kBufferBytes) {
        ASSERT_EQ(other->Send(input.data() + at, kBufferBytes), S_OK);
    }
    EXPECT_EQ(other->SendEndOfStream(), S_OK);
    // Stopped before the results are read, so no delivery is still under way.
    chain.graph.Stop();
    EXPECT_GT(chain.sink->Bytes().size(), input.size());
    EXPECT_EQ(Overruns(chain.guarded), 0);
    chain.graph.Disconnect(other->Output());
    chain.graph.Disconnect(chain.In());
    other->Release();
}

TEST(ConvoFilterFormatChanges, AFormatOnAnInputSampleIsFollowedOrRefused) {
    ImpulseWaveFile impulse("kv_filter_change_impulse.wav", 3000, kRate);
    const CMediaType mono = AudioMediaType(WAVE_FORMAT_PCM, 1, kRate, 16);
    const CMediaType floatStereo = AudioMediaType(WAVE_FORMAT_IEEE_FLOAT, 2, kRate, 32);
    const CMediaType doubleRate = AudioMediaType(WAVE_FORMAT_PCM, 1, 2 * kRate, 16);
    // Accepts the first connection but refuses a change to two channels. The format pointer is
    // read unchecked, which needs types with a wave format.
    const TestSink::Acceptor monoOnly = [](const AM_MEDIA_TYPE& type) {
        return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nChannels == 1;
    };
    struct Case {
        const char* name;
        const CMediaType* change;
        TestSink::Acceptor accept;
        bool followed;
    };
    const Case cases[] = {{"Channels", &floatStereo, AnyAudio, true},
                          {"Rate", &doubleRate, AnyAudio, true},
                          {"RefusedDownstream", &floatStereo, monoOnly, false}};
    // The same bytes are read as mono and then in the new format. Their sound does not matter,
    // because only types, flags and overruns are compared.
    const std::vector<BYTE> input = AsBytes(StereoTestSignal(8 * 1024, kRate));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new type comes with the third buffer, when the stream is already under way in mono.
        const Streamed got = StreamThrough(mono, input, impulse.Path(), c.accept, {nullptr, nullptr, c.change});
        EXPECT_EQ(got.overruns, 0);
        // Downstream has to learn of the change from a sample's type, and must not be sent one
        // when it refuses.
        EXPECT_EQ(got.typeCameWithSample, c.followed);
        if (c.followed) {
            // The new format starts a new stream: its first output sample,
            // the one that carries the type, and no other, is flagged.
            EXPECT_EQ(got.discontinuities, std::vector<size_t>{got.firstTyped});
        }
        ASSERT_GE(got.outputType.cbFormat, 16u);
        const WAVEFORMATEX* output = reinterpret_cast<const WAVEFORMATEX*>(got.outputType.pbFormat);
        // After a refusal the output must still have the original mono type, not the one the
        // sample asked for.
        const WAVEFORMATEX* expected = reinterpret_cast<const WAVEFORMATEX*>((c.followed ? c.change : &mono)->pbFormat);
        EXPECT_EQ(output->nChannels, expected->nChannels);
        EXPECT_EQ(output->nSamplesPerSec, expected->nSamplesPerSec);
        EXPECT_EQ(output->wFormatTag, expected->wFormatTag);
    }
}

TEST(ConvoFilterStreaming, TenSecondsThroughTheGraphEqualTheEngineOutput) {
    ImpulseWaveFile impulse("kv_filter_hall_impulse.wav", 22050, kRate);
    Chain chain(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), Buffers(4, kBufferBytes));
    ASSERT_TRUE(chain.added);
    chain.Control().SetImpulseFile(impulse.Path().c_str());
    chain.Control().SetQuality(3);
    // Dry level, wet level and width are set explicitly, so the comparison also covers how the
    // filter passes its parameters to the engine.
    chain.Control().SetDryLevel(-100);
    chain.Control().SetWetLevel(-20);
    chain.Control().SetResponseWidth(70);
    const std::vector<int16_t> input = StereoTestSignal(10 * kRate, kRate);
    // The source sends this stream itself once the graph runs, in buffers of 4096 bytes, where
    // other tests call Send by hand.
    chain.source->SetStream(AsBytes(input), kBufferBytes);
    ASSERT_TRUE(chain.Connect());

    ASSERT_TRUE(SUCCEEDED(chain.graph.Run()));
    // The limit is 60000 ms, so a stream that never ends fails the test instead of hanging it.
    ASSERT_EQ(chain.graph.WaitForCompletion(60000), EC_COMPLETE);
    int32_t status = -1;
    chain.Control().GetStatus(&status);
    EXPECT_EQ(status, StatusIdle) << "nothing is processed after the end of the stream";
    ASSERT_EQ(chain.graph.Stop(), S_OK);

    const std::vector<BYTE> bytes = chain.sink->Bytes();
    std::vector<int16_t> output(bytes.size() / 2);
    std::memcpy(output.data(), bytes.data(), output.size() * 2);
    // Quality 3, L = 22050: N = 65536 / 4, so floor(L / 4) = 5512 positions
    // of two frames follow the input.
    EXPECT_EQ(output.size() / 2, 10 * kRate + 11024);

    ConvoParams params = {};
    // Read back from the filter, so the reference runs on the settings the filter holds and not on
    // a second list kept in step by hand.
    chain.Control().GetParams(&params);
    // The reference gets its input in one piece and the graph in small buffers, so equality also
    // shows that the result does not depend on how the stream is divided.
    const std::vector<int16_t> reference = EngineReference(params, input, kRate);
    // Fatal, because the loop below indexes both vectors with the same range.
    ASSERT_EQ(output.size(), reference.size());
    // Counted, so a broken stream gives one failure with a total and not up to 904048 separate
    // ones.
    size_t mismatches = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        mismatches += output[i] != reference[i];
    }
    EXPECT_EQ(mismatches, 0u);
    // Guards against both sides merely passing the audio through, which would also make them
    // equal.
    EXPECT_NE(std::vector<int16_t>(output.begin(), output.begin() + input.size()), input);
}

}  // namespace
