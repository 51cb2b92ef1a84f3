/*
 * Checks the channel-count predicates and the buffer negotiation, with a fake allocator that
 * records the request and grants a chosen size or fails.
 */
#include "engine/StreamNegotiation.h"

#include <gtest/gtest.h>

namespace {

WAVEFORMATEX WithChannels(uint16_t channels) {
    WAVEFORMATEX f{};
    f.nChannels = channels;
    return f;
}

TEST(StreamNegotiation, ChannelChecks) {
    // An unsupported output count reports a difference even when input and output agree, as with
    // 6/6 and 0/0.
    const struct {
        uint16_t in, out;
        bool unsupported, differ;
    } cases[] = {{1, 1, false, false}, {2, 2, false, false}, {1, 2, false, true},
                 {2, 1, false, true},  {6, 6, true, true},   {0, 0, true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelCountUnsupported(WithChannels(c.out)), c.unsupported) << c.out;
        EXPECT_EQ(OutputChannelsDiffer(WithChannels(c.in), WithChannels(c.out)), c.differ) << c.in << "/" << c.out;
    }
}

// Grants buffers of a fixed size, or fails.
struct FakeAllocator final : BufferAllocator {
    HRESULT SetProperties(const BufferProperties& request, BufferProperties* actual) override {
        asked = request;
        // A failure leaves the caller's properties untouched, though the request is already
        // recorded.
        if (FAILED(result)) {
            return result;
        }
        *actual = request;
        actual->cbBuffer = granted;
        return result;
    }
    int32_t granted = 0;
    HRESULT result = S_OK;
    BufferProperties asked{};
};

TEST(StreamNegotiation, BufferPropertiesAreGrantedFromTheAllocator) {
    // S_FALSE is a success code and comes back unchanged, while a grant of 256 bytes becomes
    // E_FAIL although the allocator itself succeeded.
    const struct {
        int32_t granted;
        HRESULT result, expected;
    } cases[] = {
        {4096, S_OK, S_OK}, {512, S_FALSE, S_FALSE}, {256, S_OK, E_FAIL}, {4096, E_OUTOFMEMORY, E_OUTOFMEMORY}};
    for (const auto& c : cases) {
        FakeAllocator allocator;
        allocator.granted = c.granted;
        allocator.result = c.result;
        BufferProperties p{3, 8192, 4, 0};
        EXPECT_EQ(SetBufferProperties(allocator, &p), c.expected) << c.granted;
        EXPECT_EQ(allocator.asked.cbBuffer, 8192);
        EXPECT_EQ(allocator.asked.cBuffers, 3);
        // Depends on the allocator's result, not the returned one: the rejected grant of 256 is
        // still copied back.
        EXPECT_EQ(p.cbBuffer, FAILED(c.result) ? 8192 : c.granted) << "granted properties are copied back";
    }
}

}  // namespace
