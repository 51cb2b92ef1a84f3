/*
 * Checks the partition plan on its own, then the convolver's output against a plain
 * double-precision convolution. The plan tests look at geometry alone: where each level starts,
 * how large its partitions are and where the last one ends. The output tests build noise impulses
 * and inputs from fixed seeds, prepare one convolver, stream the input through it twice with a
 * reset between, and sum the expected output from the same routing table the convolver was given.
 */
#include "engine/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The decay falls from 1 to about exp(-4), or 0.018, at the end, so the late part of an impulse is
// quiet but still counts. A given seed and length repeat the same samples.
std::vector<float> Noise(size_t n, uint32_t seed, bool decaying) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = dist(gen) * (decaying ? std::exp(-4.0f * float(i) / float(n)) : 1.0f);
    }
    return v;
}

// Output past `length` is cut off, so the result lines up with a stream stopped at that position,
// without its tail.
std::vector<double> Direct(const std::vector<float>& x, const std::vector<float>& h, size_t length) {
    std::vector<double> y(length, 0.0);
    for (size_t i = 0; i < x.size() && i < length; ++i) {
        for (size_t j = 0; j < h.size() && i + j < length; ++j) {
            y[i + j] += double(x[i]) * h[j];
        }
    }
    return y;
}

TEST(PartitionPlan, LevelsTileTheImpulseEachStartingAtTwiceItsSize) {
    for (uint32_t head : {32u, 64u}) {
        for (uint32_t first : {0u, head}) {
            for (uint32_t length : {1u, 64u, 65u, 1024u, 1025u, 100000u, 524287u}) {
                SCOPED_TRACE(testing::Message() << head << " " << first << " " << length);
                const PartitionPlan plan = PlanPartitions(length, head, first);
                if (length <= first) {
                    EXPECT_EQ(plan.Count, 0u);
                    continue;
                }
                ASSERT_GE(plan.Count, 1u);
                EXPECT_EQ(plan.Levels[0].Size, head);
                EXPECT_EQ(plan.Levels[0].Offset, first);
                for (uint32_t k = 0; k < plan.Count; ++k) {
                    const PartitionLevel& l = plan.Levels[k];
                    if (k > 0) {
                        // A block of Size inputs is complete only after Size positions, and its
                        // first output falls Offset positions after its first input. With Size 128
                        // and Offset 256, the block from 0 is full at 128 and due at 256, which
                        // leaves 128 positions to compute it.
                        EXPECT_GE(l.Offset, 2 * l.Size) << "a level's block has one block of time";
                        const PartitionLevel& p = plan.Levels[k - 1];
                        EXPECT_EQ(l.Offset, p.Offset + p.Count * p.Size) << "no gap, no overlap";
                        EXPECT_LE(l.Size, PartitionPlan::kMaxSize);
                    }
                }
                const PartitionLevel& last = plan.Levels[plan.Count - 1];
                EXPECT_GE(last.Offset + last.Count * last.Size, length);
                // The last partition must hold some of the impulse. For length 65 in one level of
                // size 64 from offset 0, two partitions reach 128, while one would stop at 64.
                EXPECT_LT(last.Offset + (last.Count - 1) * last.Size, length);
            }
        }
    }
}

struct ConvolverCase {
    uint32_t length;
    uint32_t head;
    // True feeds runs of varied length through ProcessPositions; false feeds exactly `head`
    // positions a call through ProcessPartition.
    bool direct;
    int routing;  // 0 mono, 1 stereo, 2 true stereo
};

class ConvolverMatchesDirect : public ::testing::TestWithParam<ConvolverCase> {};

// Each output against a double-precision direct convolution of its terms,
// fed in runs of varied length (whole partitions without a direct head).
TEST_P(ConvolverMatchesDirect, EveryOutputPosition) {
    const ConvolverCase c = GetParam();
    ConvolverRouting r;
    if (c.routing == 0) {
        r.Inputs = 1, r.Outputs = 1, r.Impulses = 1, r.Terms[0] = 1, r.Sum[0][0] = {0, 0};
    } else if (c.routing == 1) {
        r.Inputs = 2, r.Outputs = 2, r.Impulses = 2, r.Terms[0] = r.Terms[1] = 1;
        r.Sum[0][0] = {0, 0}, r.Sum[1][0] = {1, 1};
    } else {
        r.Inputs = 2, r.Outputs = 2, r.Impulses = 4, r.Terms[0] = r.Terms[1] = 2;
        // Each term is {input, impulse}: output 0 sums input 0 through impulse 0 and input 1
        // through impulse 2, output 1 takes impulses 1 and 3.
        r.Sum[0][0] = {0, 0}, r.Sum[0][1] = {1, 2}, r.Sum[1][0] = {0, 1}, r.Sum[1][1] = {1, 3};
    }
    std::vector<std::vector<float>> h;
    std::vector<const float*> hp;
    for (uint32_t m = 0; m < r.Impulses; ++m) {
        h.push_back(Noise(c.length, 10 + m, true));
    }
    for (const auto& v : h) {
        hp.push_back(v.data());
    }
    PartitionedConvolver conv;
    ASSERT_TRUE(conv.Prepare(hp.data(), c.length, r, c.head, c.direct));
    // This is the impulse length plus 43 heads, so the stream runs on after the impulse's last
    // sample has come into play.
    const size_t total = c.length + 5 * size_t(c.head) * 8 + 3 * c.head;
    std::vector<std::vector<float>> x, y(r.Outputs, std::vector<float>(total));
    for (uint32_t i = 0; i < r.Inputs; ++i) {
        x.push_back(Noise(total, 50 + i, false));
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass after a reset: the same output again.
        size_t pos = 0;
        uint32_t step = 0;
        const uint32_t runs[] = {1, 7, c.head, 3, c.head - 1};
        while (pos < total) {
            // A run is cut to PartitionRoom() and to what is left of the signal, so the direct
            // case ends exactly at `total`.
            const uint32_t n = c.direct ? std::min<uint32_t>(std::min<uint32_t>(runs[step++ % 5], conv.PartitionRoom()),
                                                             static_cast<uint32_t>(total - pos))
                                        : c.head;
            // Whole partitions may not fit evenly: length 3000 with head 64 gives 5752 positions,
            // so 89 partitions stop at 5696. The comparison below therefore covers `pos`
            // positions, not `total`.
            if (!c.direct && pos + n > total) {
                break;
            }
            const float* in[2] = {x[0].data() + pos, r.Inputs > 1 ? x[1].data() + pos : nullptr};
            float* out[2] = {y[0].data() + pos, r.Outputs > 1 ? y[1].data() + pos : nullptr};
            if (c.direct) {
                conv.ProcessPositions(in, out, n);
            } else {
                conv.ProcessPartition(in, out);
            }
            pos += n;
        }
        for (uint32_t o = 0; o < r.Outputs; ++o) {
            std::vector<double> want(pos, 0.0);
            for (uint32_t t = 0; t < r.Terms[o]; ++t) {
                const std::vector<double> part = Direct(x[r.Sum[o][t].Input], h[r.Sum[o][t].Impulse], pos);
                for (size_t k = 0; k < pos; ++k) {
                    want[k] += part[k];
                }
            }
            double peak = 0.0, worst = 0.0;
            for (size_t k = 0; k < pos; ++k) {
                peak = std::max(peak, std::fabs(want[k]));
                worst = std::max(worst, std::fabs(want[k] - y[o][k]));
            }
            // The bound scales with the loudest expected sample, and being strict it also fails if
            // the expected output is all zero.
            EXPECT_LT(worst, 1e-6 * peak) << "output " << o << " pass " << pass;
        }
        // The next pass starts again at position 0 and expects silence before it; history left
        // from this pass would add its tail to the first outputs.
        conv.Reset();
    }
}

// Lengths 1, 64 and 65 lie below, at and just past one head of 64; the longer ones span many
// partitions.
INSTANTIATE_TEST_SUITE_P(Plans, ConvolverMatchesDirect,
                         ::testing::Values(ConvolverCase{1, 64, false, 0}, ConvolverCase{1, 64, true, 0},
                                           ConvolverCase{64, 64, true, 1}, ConvolverCase{65, 64, true, 0},
                                           ConvolverCase{3000, 64, false, 1}, ConvolverCase{3000, 32, true, 2},
                                           ConvolverCase{12000, 64, true, 1}, ConvolverCase{12000, 64, false, 2},
                                           ConvolverCase{36000, 32, false, 0}));

}  // namespace
