/*
 * Tests channel counts and passes on the allocator request; the granted buffer size, not the
 * requested one, decides whether negotiation succeeds.
 */
#include "engine/StreamNegotiation.h"

bool ChannelCountUnsupported(const WAVEFORMATEX& format) { return format.nChannels != 1 && format.nChannels != 2; }

bool OutputChannelsDiffer(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
    return ChannelCountUnsupported(out) || out.nChannels != in.nChannels;
}

HRESULT SetBufferProperties(BufferAllocator& allocator, BufferProperties* properties) {
    if (properties == nullptr) {
        return E_POINTER;
    }
    BufferProperties actual{};
    const HRESULT hr = allocator.SetProperties(*properties, &actual);
    if (FAILED(hr)) {
        return hr;
    }
    *properties = actual;
    // Returning hr rather than S_OK keeps any other success code the allocator gave.
    return actual.cbBuffer < kMinBufferBytes ? E_FAIL : hr;
}
