/*
 * Renders one WAVE file through three connected filters: a source that takes over the reader,
 * Halvora, and a writer. Settings are applied to Halvora before any graph exists, so a bad preset
 * or option ends the run early, and a run without an input ends once the preset is saved. The
 * graph is paused first to learn whether the impulse was found, then run until an ending event
 * comes. Failures return at once with a message, and the local objects' destructors do the
 * cleaning up.
 */
#include "tools/GraphRender.h"

#include "params/ConvoControl.h"
#include "filter/LatencyControl.h"
#include "params/ClassIds.h"
#include "tools/ComRef.h"
#include "tools/GraphPins.h"
#include "tools/HalvoraServer.h"
#include "tools/ProgressLine.h"
#include "tools/RenderControl.h"
#include "tools/RenderPresets.h"
#include "tools/WaveSourceFilter.h"
#include "tools/WaveWriterFilter.h"

#include <utility>

namespace {

// Pairs CoUninitialize with a successful CoInitializeEx. S_FALSE, the answer on a thread that has
// already entered COM, counts as success and needs the matching call too.
class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// Takes the first output pin of one filter and the first input pin of the other. The first failing
// step's code is returned and the steps after it are skipped.
HRESULT Connect(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    ComRef<IPin> out, in;
    HRESULT hr = FindPin(from, PINDIR_OUTPUT, out.out());
    if (SUCCEEDED(hr))
        hr = FindPin(to, PINDIR_INPUT, in.out());
    // Directly: no other filter may be put between them.
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(out.get(), in.get(), nullptr);
    return hr;
}

// Adds the three filters and connects them in a line.
bool BuildGraph(IGraphBuilder* graph, IBaseFilter* source, IBaseFilter* halvora, IBaseFilter* writer,
                const WAVEFORMATEX& format, std::string* message) {
    HRESULT hr = S_OK;
    if (FAILED(hr = graph->AddFilter(source, L"WAVE Source")) || FAILED(hr = graph->AddFilter(halvora, L"Halvora")) ||
        FAILED(hr = graph->AddFilter(writer, L"WAVE Writer"))) {
        *message = "cannot build the graph: " + HResultText(hr);
        return false;
    }
    if (FAILED(hr = Connect(graph, source, halvora))) {
        *message = "Halvora refused the input (" + DescribeFormat(format) + "): " + HResultText(hr);
        return false;
    }
    if (FAILED(hr = Connect(graph, halvora, writer))) {
        *message = "cannot connect Halvora to the writer: " + HResultText(hr);
        return false;
    }
    return true;
}

// The graph manager may leave the filters it paused before a failure
// running; stops them from the renderer up.
void StopFromTheRenderer(IMediaControl* media, IBaseFilter* writer, IBaseFilter* halvora, IBaseFilter* source) {
    media->Stop();
    writer->Stop();
    halvora->Stop();
    source->Stop();
}

// Waits for the graph's end, showing the progress; returns the event code.
long WaitForTheEnd(IMediaEvent* events, const WaveSourceFilter& source, ProgressLine& progress) {
    long code = 0;
    for (;;) {
        LONG_PTR param1 = 0, param2 = 0;
        // Waits at most 500 ms, so the progress moves on even when the graph sends no event.
        // Events other than the three endings are freed and the wait continues.
        if (events->GetEvent(&code, &param1, &param2, 500) == S_OK) {
            events->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT)
                break;
        }
        progress.Update(source.FramesDelivered());
    }
    return code;
}

}  // namespace

RenderOutcome RenderFileThroughGraph(const RenderOptions& options) {
    std::string message;
    RenderWaveReader reader;
    // An empty input is no error: it asks for a preset to be saved without a render, and the
    // reader then stays unopened.
    if (!options.Input.empty() && !reader.Open(options.Input.c_str(), &message))
        return RenderFailure(message);
    // These three are read now because the reader is moved into the source filter further down.
    const WAVEFORMATEX format = reader.Format();
    const RenderFileFormat fileFormat = reader.FileFormat();
    const uint64_t expectedFrames = reader.FrameCount();

    // Declared in the order of teardown, last first: every interface is
    // released before the DLL is unloaded and COM is left.
    ComApartment com;
    if (FAILED(com.Result()))
        return RenderFailure("cannot start COM: " + HResultText(com.Result()));
    LoadedLibrary library(options.Dll);

    ComRef<IBaseFilter> halvora;
    if (FAILED(CreateHalvora(options.Dll, library, halvora.out(), &message)))
        return RenderFailure(message);
    ComRef<IConvoControl> control;
    if (FAILED(halvora->QueryInterface(IID_IConvoControl, control.outVoid()))) {
        return RenderFailure("the filter has no control interface: not Halvora");
    }
    // The order matters: the options act on top of the loaded preset, and the save after them
    // stores the result of both. A refused option exits as a bad command line, the preset failures
    // as ordinary ones.
    if (!LoadPresetOption(halvora.get(), options, &message))
        return RenderFailure(message);
    if (!ApplyRenderOptions(control.get(), options, &message))
        return RenderFailure(message, RenderExitUsage);
    if (!SavePresetOption(halvora.get(), options, &message))
        return RenderFailure(message);
    if (options.Input.empty())
        return SavePresetOnly(options);
    // Asked for only when something is to be rendered, so saving a preset does not depend on this
    // interface.
    ComRef<IConvoLatency> latency;
    if (FAILED(halvora->QueryInterface(IID_IConvoLatency, latency.outVoid())) ||
        FAILED(latency->SetLatencyMode(options.Latency))) {
        return RenderFailure("the filter has no latency interface");
    }

    ComRef<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid());
    if (FAILED(hr))
        return RenderFailure("cannot create the filter graph manager: " + HResultText(hr));
    // The raw pointers reach methods that IBaseFilter lacks, such as Error and FramesDelivered;
    // the ComRef beside each one governs its lifetime.
    WaveSourceFilter* source = WaveSourceFilter::Create(std::move(reader));
    ComRef<IBaseFilter> sourceRef(source);
    WaveWriterFilter* writer = WaveWriterFilter::Create(options.Output, fileFormat, expectedFrames);
    ComRef<IBaseFilter> writerRef(writer);
    if (!BuildGraph(graph.get(), source, halvora.get(), writer, format, &message))
        return RenderFailure(message);

    ComRef<IMediaControl> media;
    ComRef<IMediaEvent> events;
    if (FAILED(hr = graph->QueryInterface(IID_IMediaControl, media.outVoid())) ||
        FAILED(hr = graph->QueryInterface(IID_IMediaEvent, events.outVoid()))) {
        return RenderFailure("the filter graph manager lacks its control interfaces: " + HResultText(hr));
    }
    // Pausing prepares Halvora: a missing impulse is known before anything
    // is written, and the writer's unfinished file goes with the stop.
    hr = media->Pause();
    // Starts as idle, so a GetStatus that writes nothing is not taken for a missing impulse.
    int32_t status = StatusIdle;
    control->GetStatus(&status);
    std::string impulseWarning;
    // A failed pause skips this and is reported below. When a dry render is allowed, the text is
    // kept and passed on as a warning with the successful outcome.
    if (SUCCEEDED(hr) && status == StatusImpulseNotFound) {
        impulseWarning = ImpulseNotFound(control.get(), options);
        if (!RendersDryWithoutImpulse(options)) {
            media->Stop();
            return RenderFailure(impulseWarning, RenderExitImpulseNotFound);
        }
    }
    // Run is not tried after a failed Pause, and hr holds the code of whichever call failed.
    if (FAILED(hr) || FAILED(hr = media->Run())) {
        StopFromTheRenderer(media.get(), writer, halvora.get(), source);
        const std::string error = writer->Error();
        return RenderFailure(error.empty() ? "the graph did not start: " + HResultText(hr) : error);
    }
    ProgressLine progress(options.Input, source->FrameCount());
    const long code = WaitForTheEnd(events.get(), *source, progress);
    media->Stop();
    // EC_COMPLETE alone is not enough: the writer must also report that it completed. A source
    // error is preferred to a writer error, and the general text serves when neither filter has
    // one.
    if (code != EC_COMPLETE || !writer->Completed()) {
        const std::string sourceError = source->Error(), writerError = writer->Error();
        return RenderFailure(!sourceError.empty()   ? sourceError
                             : !writerError.empty() ? writerError
                                                    : "the render was aborted");
    }
    progress.Finish(true);
    return RenderSuccess(options, fileFormat, source->FramesDelivered(), writer->FramesWritten(), impulseWarning,
                         source->Shortfall());
}
