// A filter graph in Wine's real graph manager for the tests, with COM
// initialised for the calling thread.
#pragma once

#include <windows.h>
#include <dshow.h>

class GraphHarness {
public:
    GraphHarness();
    ~GraphHarness();
    GraphHarness(const GraphHarness&) = delete;
    GraphHarness& operator=(const GraphHarness&) = delete;

    bool Ready() const { return builder_ && control_ && events_; }
    HRESULT Add(IBaseFilter* filter, const WCHAR* name) { return builder_->AddFilter(filter, name); }
    HRESULT ConnectDirect(IPin* out, IPin* in) { return builder_->ConnectDirect(out, in, nullptr); }
    HRESULT Connect(IPin* out, IPin* in) { return builder_->Connect(out, in); }
    HRESULT Disconnect(IPin* pin) { return builder_->Disconnect(pin); }
    HRESULT Pause() { return control_->Pause(); }
    HRESULT Run() { return control_->Run(); }
    HRESULT Stop() { return control_->Stop(); }
    // Without a reference clock renderers do not wait for presentation
    // times: a graph with Wine's Null Renderer then runs as fast as it can.
    HRESULT RunWithoutClock();
    IGraphBuilder* Builder() const { return builder_; }
    // Waits for the graph's completion (or abort) event; returns its code, or 0
    // after the timeout.
    long WaitForCompletion(long timeoutMs);

private:
    HRESULT com_;
    IGraphBuilder* builder_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* events_ = nullptr;
};

// Whether the pin has a peer.
bool IsPinConnected(IPin* pin);
// The filter's first pin of the direction, referenced, or null.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

// Wine's own filters, by their documented class identifiers.
inline constexpr CLSID CLSID_WaveParserFilter = {
    0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};
inline constexpr CLSID CLSID_NullRendererFilter = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// A filter of the system's, referenced, or null.
IBaseFilter* CreateSystemFilter(REFCLSID clsid);
