// The failures the streaming calls report: bad arguments, calls before the
// stream starts, and memory that cannot be had. Memory failures are
// injected by replacing the aligned allocation every engine buffer comes
// from; this program's other allocations are left alone.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace {

// Aligned allocations left before one fails; negative: none fails.
int gAllocationsBeforeFailure = -1;
// Aligned allocations made so far.
int gAllocations = 0;

}  // namespace

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    ++gAllocations;
    if (gAllocationsBeforeFailure == 0) {
        gAllocationsBeforeFailure = -1;
        return nullptr;
    }
    if (gAllocationsBeforeFailure > 0) {
        --gAllocationsBeforeFailure;
    }
    try {
        return ::operator new[](size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Fails the aligned allocation after `after` successful ones, for its lifetime.
struct InjectedFailure {
    explicit InjectedFailure(int after) { gAllocationsBeforeFailure = after; }
    ~InjectedFailure() { gAllocationsBeforeFailure = -1; }
};

struct Engine {
    ScratchFolder scratch;
    TestEngine engine;
    WAVEFORMATEX format = StreamFormat(2, 8000);

    Engine() {
        engine.SetImpulseFile(WriteImpulse(scratch.Path("h.wav"), RandomImpulse(40, 1), {}, 8000).c_str());
        engine.SetQuality(5);
        engine.SetDryLevel(-60);
        engine.SetResponseDelay(20);
    }
    HRESULT Start() { return engine.StartEngine(&format, &format); }
    int32_t Status() {
        int32_t status = -1;
        engine.GetStatus(&status);
        return status;
    }
};

TEST(EngineErrorPaths, ArgumentsAndCallsBeforeTheStream) {
    int16_t in16[8] = {100, -100, 200, -200, 300, -300, 400, -400};
    float in[8] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f};
    int16_t out16[64];
    float out[64];
    const struct {
        const char* what;
        bool started, input, output, outCount;
        uint32_t inFrames, outFrames;
        int32_t mode;
        HRESULT result;
    } rows[] = {
        {"no input buffer with frames", true, false, true, true, 4, 32, ProcessContinuous, E_POINTER},
        {"no output buffer with room", true, true, false, true, 4, 32, ProcessContinuous, E_POINTER},
        {"no output count", true, true, true, false, 4, 32, ProcessContinuous, E_POINTER},
        {"no input buffer without frames", true, false, true, true, 0, 32, ProcessContinuous, S_FALSE},
        {"no output buffer without room", true, true, false, true, 4, 0, ProcessContinuous, S_OK},
        {"drain without buffers or room", true, false, false, true, 0, 0, ProcessDrain, S_OK},
        {"before the stream starts", false, true, true, true, 4, 32, ProcessContinuous, E_UNEXPECTED},
        {"drain before the stream starts", false, false, true, true, 0, 32, ProcessDrain, E_UNEXPECTED},
    };
    for (const auto& r : rows) {
        for (bool pcm16 : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (pcm16 ? ", 16-bit" : ", float"));
            Engine e;
            if (r.started) {
                ASSERT_EQ(e.Start(), S_OK);
            }
            uint32_t inFrames = r.inFrames, outFrames = r.outFrames;
            uint32_t* outCount = r.outCount ? &outFrames : nullptr;
            const HRESULT hr = pcm16 ? e.engine.ProcessBlockPcm16(r.mode, r.input ? in16 : nullptr, &inFrames,
                                                                  r.output ? out16 : nullptr, outCount)
                                     : e.engine.ProcessBlock(r.mode, r.input ? in : nullptr, &inFrames,
                                                             r.output ? out : nullptr, outCount);
            EXPECT_EQ(hr, r.result);
            if (SUCCEEDED(hr)) {
                EXPECT_EQ(outFrames, 0u) << "a block of 64 positions is not complete";
            }
        }
    }
}

// The 16-bit operations convert inside the engine's own loops: a stream,
// its drain included, needs no memory beyond the prepared buffers, so it
// cannot fail for lack of it.
TEST(EngineErrorPaths, Pcm16StreamAllocatesNothing) {
    const std::vector<float> x = RandomSignal(2 * 300, 2, 8000.0f, true);
    const std::vector<int16_t> x16(x.begin(), x.end());
    Engine e;
    ASSERT_EQ(e.Start(), S_OK);
    const int before = gAllocations;
    const std::vector<int16_t> out = Stream16(e.engine, x16, 2, 300, 400);
    EXPECT_EQ(gAllocations, before);
    EXPECT_GE(out.size(), x16.size()) << "the input and its tail";
}

// Every buffer of a full preparation, and the delay line of a quick update:
// a failure is reported, leaves nothing allocated and the status idle, and
// the next call prepares again.
TEST(EngineErrorPaths, EachPreparationAllocationThatFails) {
    int count = 0;
    {
        Engine e;
        const int before = gAllocations;
        ASSERT_EQ(e.Start(), S_OK);
        count = gAllocations - before;
    }
    // Spectrum, overlap, work, dry and delay line on each side, the
    // transform's tables.
    ASSERT_GE(count, 10);
    float in[2 * 100] = {}, out[2 * 200];
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        Engine e;
        {
            InjectedFailure failure(k);
            EXPECT_EQ(e.Start(), E_OUTOFMEMORY);
        }
        EXPECT_FALSE(e.engine.Layout().Prepared);
        EXPECT_EQ(e.engine.BufferBytes(), 0u);
        EXPECT_EQ(e.Status(), StatusIdle);
        uint32_t inFrames = 100, outFrames = 200;
        EXPECT_EQ(e.engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), S_OK);
        EXPECT_TRUE(e.engine.Layout().Prepared);
        EXPECT_EQ(e.Status(), StatusProcessing);
    }

    Engine e;
    ASSERT_EQ(e.Start(), S_OK);
    e.engine.SetResponseDelay(30);
    uint32_t inFrames = 100, outFrames = 200;
    {
        InjectedFailure failure(0);
        EXPECT_EQ(e.engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), E_OUTOFMEMORY);
    }
    EXPECT_EQ(outFrames, 0u);
    EXPECT_FALSE(e.engine.Layout().Prepared);
    EXPECT_EQ(e.Status(), StatusIdle);
    inFrames = 100;
    outFrames = 200;
    EXPECT_EQ(e.engine.ProcessBlock(ProcessContinuous, in, &inFrames, out, &outFrames), S_OK);
    EXPECT_EQ(e.engine.Layout().DelayFrames, 24u);
}

}  // namespace
