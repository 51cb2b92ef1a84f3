// What the filter asks the engine while it negotiates media types and
// buffers: the channel checks and the allocator request.
#pragma once

#include "platform/PlatformTypes.h"

#include <cstdint>

// The fields of ALLOCATOR_PROPERTIES, in its order.
struct BufferProperties {
    int32_t cBuffers;
    int32_t cbBuffer;
    int32_t cbAlign;
    int32_t cbPrefix;
};

// The allocator being negotiated; the filter adapts IMemAllocator to it.
struct BufferAllocator {
    virtual HRESULT SetProperties(const BufferProperties& request, BufferProperties* actual) = 0;

protected:
    ~BufferAllocator() = default;
};

// Smallest output buffer the engine accepts, in bytes.
constexpr int32_t kMinBufferBytes = 512;
// What the filter asks for in place of upstream buffers below that size.
constexpr int32_t kRaisedBufferBytes = 4096;
// Buffers asked for when upstream has not said how many it uses.
constexpr int32_t kDefaultBufferCount = 4;

// True when the output's channel count is not 1 or 2, or differs from the input's.
bool OutputChannelsDiffer(const WAVEFORMATEX& in, const WAVEFORMATEX& out);
// True when the format's channel count is not 1 or 2.
bool ChannelCountUnsupported(const WAVEFORMATEX& format);

// Passes the request to the allocator and copies the granted properties back
// into *properties, also when the result is then E_FAIL because the granted
// buffers are smaller than kMinBufferBytes. Otherwise the allocator's result.
HRESULT SetBufferProperties(BufferAllocator& allocator, BufferProperties* properties);
