/*
 * Checks how the transforms count their progress and how a callback can stop them. Each operation
 * adds units to the context's total through FftProgress, which consults the callback only when the
 * report time has come and hands a refusal back as zero. A recording callback stores the totals it
 * is shown, so with an interval of zero the list of totals reveals the steps a transform took.
 * Other tests cover the fields of a new context, the refused sizes, the twiddle table and a
 * convolution stopped by its product function.
 */
#include "engine/Fft.h"

#include "engine/FftClock.h"
#include "tests/engine/FftTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// What the callback saw, and the answer it gives: nonzero lets the transform go on, zero stops it.
struct Recorder {
    std::vector<uint32_t> Totals;
    uint32_t StageCount = 0;
    FftContext* Context = nullptr;
    int Answer = 1;
};

int Record(uintptr_t userData, FftContext* context, uint32_t progressTotal, uint32_t stageCount) {
    // The context carries the recorder's address as a plain integer, so the recorder must outlive
    // every progress step run on that context.
    Recorder& recorder = *reinterpret_cast<Recorder*>(userData);
    recorder.Totals.push_back(progressTotal);
    recorder.StageCount = stageCount;
    recorder.Context = context;
    return recorder.Answer;
}

// A context whose callback is due at once and, with no interval, at every
// progress step afterwards.
ContextPtr EagerContext(uint32_t n, Recorder& recorder) {
    ContextPtr context(FftCreateContext(reinterpret_cast<uintptr_t>(&recorder), n, Record));
    if (context) {
        context->Interval = 0;
        context->NextReport = FftMilliseconds();
    }
    return context;
}

// Signed distance between two millisecond readings, right across the wrap of the 32-bit counter:
// from 0xFFFFFFFB to 5 the unsigned difference is 10. It holds for distances below half the
// counter's range.
int32_t Since(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

TEST(FftContext, CreationSetsEveryField) {
    for (uint32_t n : {4u, 16u, 1024u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const uint32_t before = FftMilliseconds();
        // 77 is no valid recorder address; that does no harm because this test runs no progress
        // step, so Record is not called.
        ContextPtr context(FftCreateContext(77, n, Record));
        const uint32_t after = FftMilliseconds();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->UserData, 77u);
        EXPECT_EQ(context->Size, n);
        EXPECT_EQ(context->ProgressTotal, 0u);
        // One more than the base-2 logarithm of the size: 3 for 4, 5 for 16 and 11 for 1024.
        EXPECT_EQ(context->StageCount, 1u + static_cast<uint32_t>(std::log2(n)));
        EXPECT_EQ(context->Callback, &Record);
        EXPECT_EQ(context->Interval, 128u);
        // The creation time lies between the two readings, so the first report is at least 128 ms
        // after the earlier one and at most 128 ms after the later one, however slow the machine.
        EXPECT_GE(Since(context->NextReport, before), 128);
        EXPECT_LE(Since(context->NextReport, after), 128);
    }
}

TEST(FftContext, SizesThatAreNotPowersOfTwoFromFourAreRefused) {
    // 1 and 2 are powers of two but too small; 0x80000001 has the top bit set and one bit more.
    for (uint32_t n : {0u, 1u, 2u, 3u, 6u, 100u, 0x80000001u}) {
        EXPECT_EQ(FftCreateContext(0, n, nullptr), nullptr) << n;
    }
    FftFreeContext(nullptr);
}

TEST(FftContext, TwiddleTableHoldsHalvingAngles) {
    EXPECT_EQ(TwiddleTable[0].CosMinusOne, -2.0f);
    EXPECT_EQ(TwiddleTable[0].Sin, 0.0f);
    EXPECT_EQ(TwiddleTable[1].CosMinusOne, -1.0f);
    EXPECT_EQ(TwiddleTable[1].Sin, 1.0f);
    EXPECT_EQ(TwiddleTable[2].CosMinusOne, -0.29289323f);
    EXPECT_EQ(TwiddleTable[2].Sin, 0.70710677f);
    // Entry k holds the angle pi / 2^k. Entry 0 is checked only above, because std::sin of the
    // rounded pi gives a tiny nonzero value where the table has exactly 0.
    for (int k = 1; k < kFftTwiddleCount; ++k) {
        const double angle = 3.14159265358979323846 / std::ldexp(1.0, k);
        const double half = std::sin(angle / 2);
        // cos(a) - 1 equals -2 sin²(a/2). This form keeps its precision at small angles, where the
        // cosine rounds to 1 and the subtraction would lose everything; the comparison is exact,
        // so that matters.
        EXPECT_EQ(TwiddleTable[k].CosMinusOne, static_cast<float>(-2 * half * half)) << k;
        EXPECT_EQ(TwiddleTable[k].Sin, static_cast<float>(std::sin(angle))) << k;
    }
}

TEST(FftProgress, WithoutCallbackGoesOnAndCountsNothing) {
    ContextPtr context(FftCreateContext(0, 16, nullptr));
    EXPECT_NE(FftProgress(context.get(), 5), 0);
    EXPECT_EQ(context->ProgressTotal, 0u);
}

TEST(FftProgress, CallbackIsConsultedOncePerInterval) {
    Recorder recorder;
    ContextPtr context(FftCreateContext(reinterpret_cast<uintptr_t>(&recorder), 64, Record));
    // With the report 100 seconds away the steps only add up, 2 + 3 = 5, and the callback stays
    // silent.
    context->NextReport = FftMilliseconds() + 100000;
    EXPECT_NE(FftProgress(context.get(), 2), 0);
    EXPECT_NE(FftProgress(context.get(), 3), 0);
    EXPECT_TRUE(recorder.Totals.empty());
    EXPECT_EQ(context->ProgressTotal, 5u);

    // Now the report is overdue: the next unit makes the total 6, the callback sees it, and its
    // zero becomes the result.
    context->NextReport = FftMilliseconds() - 1;
    context->Interval = 100000;
    recorder.Answer = 0;
    EXPECT_EQ(FftProgress(context.get(), 1), 0);
    const uint32_t now = FftMilliseconds();
    EXPECT_EQ(recorder.Totals, std::vector<uint32_t>{6});
    EXPECT_EQ(recorder.StageCount, 7u);
    EXPECT_EQ(recorder.Context, context.get());
    // The next report is counted from the time of the call. The reading in now comes slightly
    // later, so the report may lie up to a second before now + 100000 but not after it.
    EXPECT_GE(Since(now + 100000, context->NextReport), 0);
    EXPECT_LT(Since(now + 100000, context->NextReport), 1000);

    // Not due again within the interval.
    EXPECT_NE(FftProgress(context.get(), 1), 0);
    // The recorder would still answer zero, yet the step above succeeded: a refusal is not
    // remembered, it only counts when the callback is asked.
    EXPECT_EQ(recorder.Totals.size(), 1u);
}

enum class Operation { ComplexForward, ComplexInverse, RealForward, RealInverse, Convolve, ConvolveBitReversed };

// Product function that leaves the spectrum as it is and counts its calls through data.
int Identity(FftContext*, float*, uint32_t, void* data) {
    ++*static_cast<int*>(data);
    return 1;
}

int RunOperation(Operation operation, FftContext* context, std::vector<float>& buffer, int* products) {
    const uint32_t n = static_cast<uint32_t>(buffer.size());
    switch (operation) {
    case Operation::ComplexForward:
        return ComplexFft(context, buffer.data(), n, FftForward, 1.0f);
    case Operation::ComplexInverse:
        return ComplexFft(context, buffer.data(), n, FftInverse, 1.0f);
    case Operation::RealForward:
        return RealFftForward(context, buffer.data(), n, 1.0f);
    case Operation::RealInverse:
        return RealFftInverse(context, buffer.data(), n, 1.0f);
    case Operation::Convolve:
        return FftConvolve(context, buffer.data(), n, 1.0f, 1.0f, Identity, products);
    case Operation::ConvolveBitReversed: {
        // Only has to live until the call returns. Its values do not matter here, as the tests
        // look at progress and the result, not at the samples.
        const std::vector<float> spectrum(n, 1.0f);
        return FftConvolveBitReversed(context, buffer.data(), n, 1.0f, 1.0f, spectrum.data());
    }
    }
    return 0;
}

// The totals seen at each progress step show which form ran: one unit per
// stage below 32, fused pairs of stages (two units) from 32, a single
// radix-2 stage where a pair would overshoot the last stage.
TEST(FftProgress, StepsFollowTheStagesOfEachForm) {
    struct Case {
        uint32_t N;
        Operation Op;
        std::vector<uint32_t> Totals;
    };
    // For 64 forward, 1 is followed by two pairs, 3 and 5, and a single stage, 6. The convolution
    // runs both directions on one total and ends at 14, twice the context's StageCount of 7.
    const Case cases[] = {
        {16, Operation::ComplexForward, {1, 2, 3, 4, 5}},
        {16, Operation::ComplexInverse, {1, 2, 3, 4, 5}},
        {32, Operation::ComplexForward, {1, 3, 4, 5}},
        {32, Operation::ComplexInverse, {1, 2, 4, 5}},
        {64, Operation::ComplexForward, {1, 3, 5, 6}},
        {64, Operation::ComplexInverse, {1, 2, 4, 6}},
        {8192, Operation::RealForward, {1, 3, 5, 7, 9, 11, 12, 13}},
        {16384, Operation::RealInverse, {1, 2, 4, 6, 8, 10, 12, 14}},
        {64, Operation::Convolve, {1, 3, 5, 6, 7, 8, 9, 10, 12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.N) + ", operation " + std::to_string(static_cast<int>(c.Op)));
        Recorder recorder;
        ContextPtr context = EagerContext(c.N, recorder);
        std::vector<float> buffer(c.N, 0.25f);
        int products = 0;
        EXPECT_NE(RunOperation(c.Op, context.get(), buffer, &products), 0);
        EXPECT_EQ(recorder.Totals, c.Totals);
        EXPECT_EQ(products, c.Op == Operation::Convolve ? 1 : 0);
    }
}

TEST(FftProgress, CallbackRefusingAtItsFirstCallAbortsEveryOperation) {
    // One size on each side of 32, so that both forms have to pass the refusal up.
    for (uint32_t n : {16u, 64u}) {
        for (Operation op : {Operation::ComplexForward, Operation::ComplexInverse, Operation::RealForward,
                             Operation::RealInverse, Operation::Convolve, Operation::ConvolveBitReversed}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", operation " + std::to_string(static_cast<int>(op)));
            Recorder recorder;
            recorder.Answer = 0;
            ContextPtr context = EagerContext(n, recorder);
            std::vector<float> buffer(n, 1.0f);
            int products = 0;
            EXPECT_EQ(RunOperation(op, context.get(), buffer, &products), 0);
            // Exactly one call shows that nothing went on to another progress step after the
            // refusal.
            EXPECT_EQ(recorder.Totals.size(), 1u);
            EXPECT_EQ(products, 0);
        }
    }
}

int Refuse(FftContext*, float*, uint32_t, void*) { return 0; }

TEST(FftConvolve, ProductRefusingStopsBeforeTheInverse) {
    ContextPtr context(FftCreateContext(0, 64, nullptr));
    std::vector<float> buffer(64);
    for (size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<float>(i % 5);
    }
    std::vector<float> spectrum = buffer;
    // Same input and scale as the forward half of the convolution below, which gives the spectrum
    // to compare with.
    ASSERT_NE(RealFftForward(context.get(), spectrum.data(), 64, 2.0f), 0);
    EXPECT_EQ(FftConvolve(context.get(), buffer.data(), 64, 2.0f, 1.0f, Refuse, nullptr), 0);
    // The buffer is left holding the forward spectrum, exactly equal value by value; an inverse
    // that had started would have changed it.
    EXPECT_EQ(buffer, spectrum);
}

}  // namespace
