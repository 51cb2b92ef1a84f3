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
