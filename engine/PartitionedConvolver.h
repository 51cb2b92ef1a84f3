// The convolution of the low- and zero-latency modes: the prepared impulse
// cut into the levels of a PartitionPlan, each level convolved by overlap-add
// with a frequency-domain delay line on the project's FFT. The head level
// and the first longer level run on the calling thread; the longer ones run
// on a PartitionWorker, each block due one block after it is complete. With a
// direct head the first head-size positions are a direct-form filter, and
// every output position is ready as soon as its input is.
//
// One, two or four impulses route one or two inputs to one or two outputs:
// each output is the sum of at most two input-impulse terms. Outputs are the
// plain convolution, without any gain.
#pragma once

#include "engine/AlignedFloats.h"
#include "engine/Fft.h"
#include "engine/PartitionPlan.h"
#include "engine/PartitionWorker.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct ConvolverRouting {
    struct Term {
        uint32_t Input;
        uint32_t Impulse;
    };
    uint32_t Inputs = 1;
    uint32_t Outputs = 1;
    uint32_t Impulses = 1;
    uint32_t Terms[2] = {1, 1};  // per output
    Term Sum[2][2] = {};
};

class PartitionedConvolver {
public:
    static constexpr uint32_t kMaxImpulses = 4;
    // The head and the first longer level run on the calling thread: the
    // first level's block costs about one head partition, less than handing
    // it to another thread and back.
    static constexpr uint32_t kInlineLevels = 2;

    PartitionedConvolver() = default;
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;
    ~PartitionedConvolver() { Release(); }

    // impulses[k] holds `length` positions for each of routing.Impulses;
    // head is the head partition's size, a power of two from 16. False, and
    // nothing held, when memory is short.
    bool Prepare(const float* const* impulses, uint32_t length, const ConvolverRouting& routing, uint32_t head,
                 bool directHead);
    void Release();
    // Back to the start of a stream: no input history, no tail.
    void Reset();

    // Without a direct head: one head partition of input positions per input
    // in, their output positions per output out (out may be in).
    void ProcessPartition(const float* const* in, float* const* out);
    // With a direct head: n input positions, at most PartitionRoom(), and
    // their output positions.
    void ProcessPositions(const float* const* in, float* const* out, uint32_t n);
    uint32_t PartitionRoom() const { return head_ - fill_; }

    const PartitionPlan& Plan() const { return plan_; }
    bool LongLevelsInBackground() const { return worker_.Running(); }
    // The background thread at the calling thread's real-time priority.
    void FollowCallerPriority() { worker_.FollowCallerPriority(); }
    size_t BufferBytes() const;

private:
    struct FftContextFree {
        void operator()(FftContext* context) const { FftFreeContext(context); }
    };
    struct Level {
        PartitionLevel Part;
        AlignedFloats Store;
        float* Spectra = nullptr;  // per impulse, Count partitions of 2S
        float* Delay = nullptr;    // per input, the spectra of the last Count blocks
        float* Input = nullptr;    // per input, two halves of S: the block filling and the one convolved
        float* Ring = nullptr;     // per output, two halves of S: the output read and the one made
        float* Overlap = nullptr;  // per output, S
        float* Sum = nullptr;      // 2S
        uint64_t Block = 0;        // the block the task convolves
    };

    static void RunLevel(void* owner, uint32_t level);
    void ConvolveBlock(Level& level);
    bool PrepareLevel(Level& level, const float* const* impulses, uint32_t length);
    // The output positions of tick t made by the level, or nullptr before
    // its first block's output.
    const float* TickOutput(const Level& level, uint32_t output, uint64_t tick) const;
    // Waits for the background levels whose output begins at tick t.
    void WaitDue(uint64_t tick);
    // The current tick's input into the blocks of levels [first, end); a
    // complete block is convolved, at once for the head, in the background
    // for the others.
    void FeedLevels(uint32_t first, uint32_t end);
    void SumLevels(uint64_t tick, uint32_t from, uint32_t n, float* const* out) const;

    ConvolverRouting routing_;
    PartitionPlan plan_;
    uint32_t head_ = 0;
    bool direct_ = false;
    Level levels_[PartitionPlan::kMaxLevels];
    std::unique_ptr<FftContext, FftContextFree> fft_;
    AlignedFloats history_;   // per input, 2 x head: the last tick's input, then this tick's
    AlignedFloats reversed_;  // per impulse, the direct head's taps in reverse order
    uint64_t tick_ = 0;
    uint32_t fill_ = 0;
    PartitionWorker worker_;
};
