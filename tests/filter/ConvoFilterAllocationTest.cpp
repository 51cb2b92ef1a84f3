// Halvora under memory shortage: a whole host session (create, connect,
// stream, package, save, load, destroy) runs once for every allocation its
// code makes, that allocation failing. Every call must come back with a
// result, and once everything is released the library may unload.
#include "tests/baseclasses/AllocationFailures.h"
#include "tests/baseclasses/GraphHarness.h"
#include "tests/baseclasses/ServerProbe.h"
#include "tests/filter/ConvoFilterGraphSupport.h"

#include "baseclasses/ClassFactory.h"
#include "baseclasses/ModuleState.h"
#include "filter/PackagedImpulseControl.h"
#include "params/ClassIds.h"
#include "module/FactoryTable.h"

#include <gtest/gtest.h>

namespace {

using allocation_failures::Suspend;

constexpr uint32_t kRate = 22050;
// 512 frames of 16-bit stereo at four bytes each. It is both the allocator's buffer size and the
// step of the send loop.
constexpr long kBufferBytes = 2048;

// Skips a pointer that a failed step left null and clears it after the release, so the clean-up
// can run whatever happened before.
template <typename T>
void ReleaseOnce(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Gives null when the object is null or refuses the interface, which lets calls be chained after a
// failure. The caller owns the returned reference.
template <typename T>
T* Query(IUnknown* object, REFIID iid) {
    T* face = nullptr;
    if (object) {
        object->QueryInterface(iid, reinterpret_cast<void**>(&face));
    }
    return face;
}

// Carries the packaged file's path from the session to the check that runs after it. An empty text
// means that the session got no path.
char g_packagedPath[MAX_PATH];

// Stopped to paused to running, or back to stopped: downstream first, as a
// graph manager does.
HRESULT SetState(IBaseFilter* const* chain, FILTER_STATE state) {
    HRESULT result = S_OK;
    for (int i = 2; i >= 0; --i) {
        const HRESULT hr = state == State_Running  ? chain[i]->Run(0)
                           : state == State_Paused ? chain[i]->Pause()
                                                   : chain[i]->Stop();
        // Keeps the first error but goes on through the chain, so that a stop still reaches the
        // remaining filters.
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}

// The host drives the filters itself: Wine's graph manager does not survive
// every error a filter may return (it dereferences the enumerator a failed
// EnumPins did not give). Each step runs only when the ones before it
// succeeded; the releases always run.
void HostSession(const std::vector<BYTE>& input, const char* impulse) {
    TestSource* source = nullptr;
    {
        // The source belongs to the test and not to the code under test, so no allocation is made
        // to fail while it is created. The steps below use it without a null check.
        Suspend testSide;
        ALLOCATOR_PROPERTIES buffers = {4, kBufferBytes, 1, 0};
        source = TestSource::Create(AudioMediaType(WAVE_FORMAT_PCM, 2, kRate, 16), buffers);
    }
    IBaseFilter* renderer = CreateSystemFilter(CLSID_NullRendererFilter);
    IClassFactory* factory = nullptr;
    IBaseFilter* filter = nullptr;
    // Takes the class factory straight from the module's table, so the filter need not be
    // registered on the system.
    HRESULT hr = GetClassObjectFromTable(ModuleFactoryTable(), CLSID_ConvoFilter, IID_IClassFactory,
                                         reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
        hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        ReleaseOnce(factory);
    }
    IConvoControl* control = Query<IConvoControl>(filter, IID_IConvoControl);
    if (control) {
        control->SetImpulseFile(impulse);
        control->SetQuality(4);
        control->SetDryLevel(-60);
    }
    IPin* in = nullptr;
    IPin* out = nullptr;
    IPin* rendererIn = renderer ? FirstPin(renderer, PINDIR_INPUT) : nullptr;
    IBaseFilter* const chain[3] = {source, filter, renderer};
    // A control can only come from an existing filter, so success here also means that filter may
    // be used in the steps below.
    hr = control && rendererIn ? S_OK : E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = filter->FindPin(L"Input", &in);
    }
    if (SUCCEEDED(hr)) {
        hr = filter->FindPin(L"Output", &out);
    }
    if (SUCCEEDED(hr)) {
        hr = source->Output()->Connect(in, nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = out->Connect(rendererIn, nullptr);
    }
    if (SUCCEEDED(hr)) {
        IEnumMediaTypes* types = nullptr;
        hr = out->EnumMediaTypes(&types);
        AM_MEDIA_TYPE* type = nullptr;
        // Only S_OK hands over a media type, and the caller then has to free it.
        if (SUCCEEDED(hr) && types->Next(1, &type, nullptr) == S_OK) {
            DeleteMediaType(type);
        }
        ReleaseOnce(types);
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(hr)) {
            hr = filter->EnumPins(&pins);
        }
        ReleaseOnce(pins);
        IMediaSeeking* seeking = Query<IMediaSeeking>(out, IID_IMediaSeeking);
        LONGLONG duration = 0;
        if (seeking) {
            seeking->GetDuration(&duration);
        }
        ReleaseOnce(seeking);
    }
    if (SUCCEEDED(hr)) {
        hr = SetState(chain, State_Paused);
    }
    if (SUCCEEDED(hr)) {
        hr = SetState(chain, State_Running);
    }
    for (size_t at = 0; SUCCEEDED(hr) && at < input.size(); at += kBufferBytes) {
        hr = source->Send(input.data() + at, kBufferBytes);
    }
    if (SUCCEEDED(hr)) {
        hr = source->SendEndOfStream();
    }
    // The stop runs after a failed step too. Its own result is dropped, so hr still tells whether
    // streaming succeeded and packaging may follow.
    if (control) {
        SetState(chain, State_Stopped);
    }

    IConvoPackaging* packaging = Query<IConvoPackaging>(filter, IID_IConvoPackaging);
    if (packaging && SUCCEEDED(hr)) {
        hr = packaging->PackageIntoPreset();
        // The path is fetched even when packaging failed, so the final check can also notice a
        // file left behind by a failed attempt.
        packaging->GetPackagedImpulsePath(g_packagedPath);
    }
    ReleaseOnce(packaging);
    IPersistStream* persist = Query<IPersistStream>(filter, IID_IPersistStream);
    IStream* stream = nullptr;
    if (persist && SUCCEEDED(hr)) {
        // TRUE makes the stream free its memory with its last release.
        hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    }
    if (stream && SUCCEEDED(hr)) {
        hr = persist->Save(stream, TRUE);
    }
    if (stream && SUCCEEDED(hr)) {
        const LARGE_INTEGER start = {};
        // Saving leaves the position at the end of the data; without going back to the start, Load
        // would find nothing to read.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        hr = persist->Load(stream);
    }
    ReleaseOnce(stream);
    ReleaseOnce(persist);
    ISpecifyPropertyPages* pages = Query<ISpecifyPropertyPages>(filter, IID_ISpecifyPropertyPages);
    CAUUID ids = {};
    // The callee allocates the array of page ids and the caller frees it.
    if (pages && SUCCEEDED(pages->GetPages(&ids))) {
        CoTaskMemFree(ids.pElems);
    }
    ReleaseOnce(pages);

    // Connected pins hold references to each other. Without disconnecting first, the releases
    // below would leave the objects alive and the module could not unload.
    for (IPin* pin : {source->Output(), in, out, rendererIn}) {
        if (pin) {
            pin->Disconnect();
        }
    }
    ReleaseOnce(in);
    ReleaseOnce(out);
    ReleaseOnce(rendererIn);
    ReleaseOnce(control);
    ReleaseOnce(filter);
    ReleaseOnce(renderer);
    ReleaseOnce(source);
}

// The session asserts nothing about its results. It must come through each failure without a
// crash, and the second callback then decides whether anything was left behind.
TEST(ConvoFilterAllocation, EveryFailedAllocationOfAHostSessionIsAnError) {
    ImpulseWaveFile impulse("kv_allocation_impulse.wav", 3000, kRate);
    // 6 * 2048 / 4 gives 3072 frames, which fill six whole buffers. The send loop passes a full
    // buffer each time, so the input must stay a multiple of that size.
    const std::vector<BYTE> input = AsBytes(StereoTestSignal(6 * kBufferBytes / 4, kRate));
    ComThread com;
    const std::vector<std::string> faults = allocation_failures::FailEachAllocation(
        [&] {
            // Emptied before each run, so a session that fails before packaging is not judged by
            // the path of an earlier one.
            g_packagedPath[0] = '\0';
            HostSession(input, impulse.Path().c_str());
        },
        [] {
            // The object's packaged impulse file goes with it.
            return ModuleState::CanUnloadNow() == S_OK &&
                   (g_packagedPath[0] == '\0' || GetFileAttributesA(g_packagedPath) == INVALID_FILE_ATTRIBUTES);
        });
    for (size_t i = 0; i < faults.size(); ++i) {
        ADD_FAILURE() << faults[i];
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

}  // namespace
