/*
 * Convolves a stream with an impulse cut into levels of partitions and sums what the levels
 * contribute. Prepare lays out and transforms the partitions. Each tick of head_ positions then
 * passes through history_ into the levels' input halves; a full half becomes a block for
 * ConvolveBlock, which fills the ring half that SumLevels later reads. WaitDue must run before a
 * background level's ring half is read or its input half refilled.
 */
#include "engine/PartitionedConvolver.h"

#include <algorithm>

bool PartitionedConvolver::Prepare(const float* const* impulses, uint32_t length, const ConvolverRouting& routing,
                                   uint32_t head, bool directHead) {
    Release();
    routing_ = routing;
    head_ = head;
    direct_ = directHead;
    plan_ = PlanPartitions(length, head, directHead ? head : 0);
    uint32_t largest = head;
    for (uint32_t k = 0; k < plan_.Count; ++k) {
        largest = std::max(largest, plan_.Levels[k].Size);
    }
    // One context serves the transforms of all levels; largest starts at head, so an empty plan
    // still gets a usable size.
    fft_.reset(FftCreateContext(0, 2 * largest, nullptr));
    bool ok = fft_ && history_.Allocate(size_t(2) * head * routing.Inputs);
    if (ok && directHead) {
        ok = reversed_.Allocate(size_t(head) * routing.Impulses);
        for (uint32_t m = 0; ok && m < routing.Impulses; ++m) {
            float* taps = reversed_.Data() + size_t(m) * head;
            for (uint32_t k = 0; k < head && k < length; ++k) {
                // Reversed taps let the direct sum walk the history forwards: with head 16,
                // impulse position 0 goes to index 15 and meets the newest input.
                taps[head - 1 - k] = impulses[m][k];
            }
        }
    }
    for (uint32_t k = 0; ok && k < plan_.Count; ++k) {
        levels_[k].Part = plan_.Levels[k];
        ok = PrepareLevel(levels_[k], impulses, length);
    }
    if (!ok) {
        Release();
        return false;
    }
    if (plan_.Count > kInlineLevels) {
        // Without a thread the long blocks are convolved as they complete.
        worker_.Start(RunLevel, this);
    }
    return true;
}

bool PartitionedConvolver::PrepareLevel(Level& level, const float* const* impulses, uint32_t length) {
    const ConvolverRouting& r = routing_;
    const uint32_t S = level.Part.Size;
    const size_t n = 2 * size_t(S);
    const size_t count = level.Part.Count;
    const size_t spectra = n * count * r.Impulses;
    // One store holds the arrays in the order of the pointers below. Spectra comes first so that
    // Reset can clear from Delay to the end and keep the transformed impulse.
    const size_t total = spectra + n * count * r.Inputs + n * r.Inputs + n * r.Outputs + S * r.Outputs + n;
    if (!level.Store.Allocate(total)) {
        return false;
    }
    level.Spectra = level.Store.Data();
    level.Delay = level.Spectra + spectra;
    level.Input = level.Delay + n * count * r.Inputs;
    level.Ring = level.Input + n * r.Inputs;
    level.Overlap = level.Ring + n * r.Outputs;
    level.Sum = level.Overlap + size_t(S) * r.Outputs;
    level.Block = 0;
    for (uint32_t m = 0; m < r.Impulses; ++m) {
        for (size_t p = 0; p < count; ++p) {
            float* spectrum = level.Spectra + (m * count + p) * n;
            const size_t from = level.Part.Offset + p * S;
            const size_t to = std::min<size_t>(from + S, length);
            std::copy(impulses[m] + from, impulses[m] + to, spectrum);
            // Scaled by n, so that the inverse transform gives the plain
            // convolution.
            RealFftForwardBitReversed(fft_.get(), spectrum, static_cast<uint32_t>(n), static_cast<float>(n));
        }
    }
    return true;
}

void PartitionedConvolver::Release() {
    // The worker ends first, since a posted task still uses the stores and the transform context
    // freed below.
    worker_.Stop();
    for (Level& level : levels_) {
        level.Store.Release();
        level.Part = PartitionLevel{};
        level.Block = 0;
    }
    plan_ = PartitionPlan{};
    fft_.reset();
    history_.Release();
    reversed_.Release();
    tick_ = 0;
    fill_ = 0;
}

void PartitionedConvolver::Reset() {
    // A block under way still writes the delay line, ring and overlap, so it finishes before they
    // are cleared.
    worker_.WaitAll();
    for (uint32_t k = 0; k < plan_.Count; ++k) {
        Level& level = levels_[k];
        std::fill(level.Delay, level.Store.Data() + level.Store.Count(), 0.0f);
        level.Block = 0;
    }
    if (history_) {
        std::fill(history_.Data(), history_.Data() + history_.Count(), 0.0f);
    }
    tick_ = 0;
    fill_ = 0;
}

size_t PartitionedConvolver::BufferBytes() const {
    size_t floats = history_.Count() + reversed_.Count();
    for (uint32_t k = 0; k < plan_.Count; ++k) {
        floats += levels_[k].Store.Count();
    }
    return floats * sizeof(float);
}

void PartitionedConvolver::RunLevel(void* owner, uint32_t level) {
    PartitionedConvolver& c = *static_cast<PartitionedConvolver*>(owner);
    c.ConvolveBlock(c.levels_[level]);
}

// Block j of the level: its spectrum joins the delay line, each output sums
// the products of the last Count block spectra with the partitions, and the
// result, overlap-added, is the output of positions jS + Offset onwards.
void PartitionedConvolver::ConvolveBlock(Level& level) {
    const ConvolverRouting& r = routing_;
    const uint32_t S = level.Part.Size;
    const uint32_t n = 2 * S;
    const uint32_t count = level.Part.Count;
    const uint64_t j = level.Block;
    // Block j replaces the spectrum of block j - count, which no partition needs any more. This
    // and the overlap require the blocks to run in order, each once.
    const uint32_t slot = static_cast<uint32_t>(j % count);
    // Input and output use the half of the same parity, so the calling thread can fill and read
    // the other halves while a background block runs.
    const size_t half = (j % 2) * S;
    for (uint32_t i = 0; i < r.Inputs; ++i) {
        float* x = level.Delay + (size_t(i) * count + slot) * n;
        const float* block = level.Input + size_t(i) * n + half;
        std::copy(block, block + S, x);
        RealFftForwardBitReversed(fft_.get(), x, n, 1.0f);
    }
    for (uint32_t o = 0; o < r.Outputs; ++o) {
        std::fill(level.Sum, level.Sum + n, 0.0f);
        for (uint32_t t = 0; t < r.Terms[o]; ++t) {
            const ConvolverRouting::Term term = r.Sum[o][t];
            const float* delay = level.Delay + size_t(term.Input) * count * n;
            const float* spectra = level.Spectra + size_t(term.Impulse) * count * n;
            for (uint32_t p = 0; p < count; ++p) {
                // Partition p meets the block p before this one; adding count keeps the unsigned
                // difference from wrapping. With count 3 and j 4, p 0, 1, 2 reads slots 1, 0, 2,
                // holding blocks 4, 3, 2.
                const uint32_t older = (slot + count - p) % count;
                MultiplyAddPackedSpectra(level.Sum, delay + size_t(older) * n, spectra + size_t(p) * n, n);
            }
        }
        RealFftInverseBitReversed(fft_.get(), level.Sum, n, 1.0f);
        float* out = level.Ring + size_t(o) * n + half;
        float* overlap = level.Overlap + size_t(o) * S;
        for (uint32_t k = 0; k < S; ++k) {
            // The second half of the sum belongs to the next S outputs and is kept for the next
            // block to add.
            out[k] = level.Sum[k] + overlap[k];
            overlap[k] = level.Sum[S + k];
        }
    }
}

const float* PartitionedConvolver::TickOutput(const Level& level, uint32_t output, uint64_t tick) const {
    // With head 64, S 512 and Offset 1024, tick 26 is position 1664, which is 640 past the offset:
    // block 1, 128 positions in, so the result points at 512 + 128 in this output's ring.
    const uint64_t at = tick * head_;
    if (at < level.Part.Offset) {
        return nullptr;
    }
    const uint64_t S = level.Part.Size;
    const uint64_t j = (at - level.Part.Offset) / S;
    const uint64_t within = at - level.Part.Offset - j * S;
    return level.Ring + size_t(output) * 2 * S + (j % 2) * S + within;
}

void PartitionedConvolver::WaitDue(uint64_t tick) {
    const uint64_t at = tick * head_;
    for (uint32_t k = kInlineLevels; k < plan_.Count; ++k) {
        const PartitionLevel& part = levels_[k].Part;
        // Only a tick that opens a new output block has to wait; the ticks after it read on in the
        // same finished half.
        if (at >= part.Offset && (at - part.Offset) % part.Size == 0) {
            worker_.Wait(k);
        }
    }
}

void PartitionedConvolver::FeedLevels(uint32_t first, uint32_t end) {
    const uint64_t at = tick_ * head_;
    for (uint32_t k = first; k < end && k < plan_.Count; ++k) {
        Level& level = levels_[k];
        const uint32_t S = level.Part.Size;
        const uint64_t block = at / S;
        const size_t within = static_cast<size_t>(at - block * S);
        for (uint32_t i = 0; i < routing_.Inputs; ++i) {
            const float* tick = history_.Data() + size_t(i) * 2 * head_ + head_;
            std::copy(tick, tick + head_, level.Input + size_t(i) * 2 * S + (block % 2) * S + within);
        }
        // The block is complete once its last tick is copied: with head 64 and S 512 that is tick
        // 7, where 448 + 64 reaches 512.
        if (within + head_ < S) {
            continue;
        }
        if (k < kInlineLevels) {
            level.Block = block;
            ConvolveBlock(level);
        } else {
            // The level's last block is done before its number changes.
            worker_.Wait(k);
            level.Block = block;
            // The due time is the tick that first reads this block's output: with S 512, Offset
            // 1024 and head 64, block 0 is complete at tick 7 and due at tick 16.
            worker_.Post(k, (block * S + level.Part.Offset) / head_);
        }
    }
}

void PartitionedConvolver::SumLevels(uint64_t tick, uint32_t from, uint32_t n, float* const* out) const {
    for (uint32_t o = 0; o < routing_.Outputs; ++o) {
        float* y = out[o];
        std::fill(y, y + n, 0.0f);
        for (uint32_t k = 0; k < plan_.Count; ++k) {
            // The pointer covers one tick of output, so from + n must not exceed head_.
            const float* part = TickOutput(levels_[k], o, tick);
            if (part != nullptr) {
                for (uint32_t i = 0; i < n; ++i) {
                    y[i] += part[from + i];
                }
            }
        }
    }
}

void PartitionedConvolver::ProcessPartition(const float* const* in, float* const* out) {
    for (uint32_t i = 0; i < routing_.Inputs; ++i) {
        std::copy(in[i], in[i] + head_, history_.Data() + size_t(i) * 2 * head_ + head_);
    }
    // A level's input half is free again once the block before it is done.
    WaitDue(tick_);
    // Without a direct head this level starts at impulse position 0, so its block must be
    // convolved before this tick's sum.
    FeedLevels(0, 1);
    SumLevels(tick_, 0, head_, out);
    // After the sum: a long block posted now overwrites the output half
    // this tick has just read.
    FeedLevels(1, plan_.Count);
    ++tick_;
}

namespace {

// The direct head over a run of positions, tap by tap across the run so
// that the inner loop vectorises.
void DirectRun(const float* __restrict taps, const float* __restrict x, float* __restrict y, uint32_t count,
               uint32_t run) {
    for (size_t m = 0; m < count; ++m) {
        const float tap = taps[m];
        const float* __restrict from = x + m;
        for (size_t q = 0; q < run; ++q) {
            y[q] += tap * from[q];
        }
    }
}

}  // namespace

void PartitionedConvolver::ProcessPositions(const float* const* in, float* const* out, uint32_t n) {
    const uint32_t P = head_;
    for (uint32_t i = 0; i < routing_.Inputs; ++i) {
        // The input goes behind what the tick already holds; n may be at most P - fill_, or it
        // would pass the end of this input's history.
        std::copy(in[i], in[i] + n, history_.Data() + size_t(i) * 2 * P + P + fill_);
    }
    float direct[2][64];
    for (uint32_t done = 0; done < n;) {
        // The direct sums in short runs, added to the partitions' output.
        const uint32_t run = std::min<uint32_t>(n - done, 64);
        for (uint32_t o = 0; o < routing_.Outputs; ++o) {
            std::fill(direct[o], direct[o] + run, 0.0f);
            for (uint32_t t = 0; t < routing_.Terms[o]; ++t) {
                const ConvolverRouting::Term term = routing_.Sum[o][t];
                // The P inputs that end at the current position start at fill_ + done + 1: for the
                // first position of a tick with P 64 they are indexes 1 to 64, and 64 is the new
                // input.
                DirectRun(reversed_.Data() + size_t(term.Impulse) * P,
                          history_.Data() + size_t(term.Input) * 2 * P + fill_ + done + 1, direct[o], P, run);
            }
        }
        float* runOut[2] = {out[0] + done, routing_.Outputs > 1 ? out[1] + done : nullptr};
        // SumLevels clears the run before it adds, so the direct sums are held apart and added
        // afterwards. The levels start at impulse position P here, so their output comes from
        // earlier ticks and is ready while this one still fills.
        SumLevels(tick_, fill_ + done, run, runOut);
        for (uint32_t o = 0; o < routing_.Outputs; ++o) {
            for (uint32_t q = 0; q < run; ++q) {
                runOut[o][q] += direct[o][q];
            }
        }
        done += run;
    }
    fill_ += n;
    if (fill_ < P) {
        return;
    }
    // The tick's outputs have all been read, so the levels may overwrite their rings; tick_ must
    // still name the tick being fed.
    FeedLevels(0, plan_.Count);
    for (uint32_t i = 0; i < routing_.Inputs; ++i) {
        float* h = history_.Data() + size_t(i) * 2 * P;
        std::copy(h + P, h + 2 * P, h);
    }
    ++tick_;
    fill_ = 0;
    // The wait comes here because the next call may bring just a part of a tick and sums the
    // levels without waiting.
    WaitDue(tick_);
}
