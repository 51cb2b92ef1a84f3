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

    bool Ready() const { return m_builder && m_control && m_events; }
    HRESULT Add(IBaseFilter* filter, const WCHAR* name) { return m_builder->AddFilter(filter, name); }
    HRESULT ConnectDirect(IPin* out, IPin* in) { return m_builder->ConnectDirect(out, in, nullptr); }
    HRESULT Connect(IPin* out, IPin* in) { return m_builder->Connect(out, in); }
    HRESULT Disconnect(IPin* pin) { return m_builder->Disconnect(pin); }
    HRESULT Pause() { return m_control->Pause(); }
    HRESULT Run() { return m_control->Run(); }
    HRESULT Stop() { return m_control->Stop(); }
    // Without a reference clock renderers do not wait for presentation
    // times: a graph with Wine's Null Renderer then runs as fast as it can.
    HRESULT RunWithoutClock();
    IGraphBuilder* Builder() const { return m_builder; }
    // Waits for the graph's completion (or abort) event; returns its code, or 0
    // after the timeout.
    long WaitForCompletion(long timeoutMs);

private:
    HRESULT m_com;
    IGraphBuilder* m_builder = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaEvent* m_events = nullptr;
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
