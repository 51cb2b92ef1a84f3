/*
 * Drives one engine from two threads and checks what the streaming side gets. In the first test a
 * control thread calls the setters in a loop while the test thread streams, until an atomic flag
 * ends the loop. In the second a helper thread holds the parameter lock while the test thread
 * streams, and three atomic flags order the two. A setter's change is taken by the next
 * ProcessBlock, so both tests make one more streaming call before they check that the last change
 * has been taken.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// One thread streams while another changes every parameter and the impulse
// in a loop; the last impulse set must be the one in use afterwards.
TEST(EngineThreads, ParametersChangeWhileStreaming) {
    ScratchFolder scratch;
    const std::string impulses[] = {
        WriteImpulse(scratch.Path("a.wav"), RandomImpulse(200, 1), {}, 8000),
        WriteImpulse(scratch.Path("b.wav"), RandomImpulse(300, 2), RandomImpulse(300, 3), 8000),
        WriteImpulse(scratch.Path("c.wav"), RandomImpulse(150, 4), {}, 16000),
    };
    // Frame counts of the three files, all different so that the length alone tells which impulse
    // is loaded. The third stays 150 although its file is at 16000 Hz and the stream at 8000.
    const uint32_t lengths[] = {200, 300, 150};

    TestEngine engine;
    engine.SetImpulseFile(impulses[0].c_str());
    const WAVEFORMATEX f = StreamFormat(2, 8000);
    ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);

    std::atomic<bool> stop{false};
    std::thread control([&] {
        IConvoControl& c = engine;
        // The generator lives in the control thread, so the two threads share only the engine, the
        // paths and the stop flag.
        std::mt19937 gen(5);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
        for (int round = 0; !stop.load(); ++round) {
            c.SetDryLevel(pick(-800, 0));
            c.SetWetLevel(pick(-800, 0));
            c.SetResponseWidth(pick(0, 100));
            c.SetResponseDelay(pick(-50, 50));
            c.SetQuality(pick(1, 5));
            c.SetApplyEnvelope(pick(0, 1));
            c.SetDecayLimit(pick(1, 5));
            c.SetLowShelfOn(pick(0, 1));
            c.SetLowShelfGain(pick(-150, 150));
            c.SetLowShelfFreq(pick(20, 2000));
            c.SetHighShelfOn(pick(0, 1));
            c.SetHighShelfGain(pick(-150, 150));
            c.SetHighShelfFreq(pick(1000, 20000));
            const EnvelopePoint points[] = {{0, pick(0, 100)}, {pick(0, 1000), pick(0, 100)}, {1000, 0}};
            c.SetEnvelopePoints(points, 3);
            c.SetImpulseFile(impulses[round % 3].c_str());
            // Rounds 0, 50, 100 and so on also read the whole parameter set and write it back,
            // which mixes bulk access with the single setters.
            if (round % 50 == 0) {
                ConvoParams p;
                c.GetParams(&p);
                c.SetParams(&p);
            }
            int32_t status = 0;
            c.GetStatus(&status);
        }
        // The loop can stop at any round, so the impulse is set once more here to make the third
        // file the last one whatever the timing.
        c.SetImpulseFile(impulses[2].c_str());
    });

    const std::vector<float> x = RandomSignal(2 * 256, 6);
    std::vector<float> out(2 * 1024);
    // Results are gathered in variables during the loop: a fatal assertion would return while the
    // control thread is still joinable, and destroying such a std::thread terminates the program.
    bool finite = true;
    HRESULT failure = S_OK;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (int call = 0; std::chrono::steady_clock::now() < end && SUCCEEDED(failure); ++call) {
        uint32_t inFrames = 256, outFrames = 1024;
        // Calls 96, 193, 290 and so on drain instead, so parameter changes also meet a drain and
        // the return to streaming after it.
        const HRESULT hr = engine.ProcessBlock(call % 97 == 96 ? ProcessDrain : ProcessContinuous, x.data(), &inFrames,
                                               out.data(), &outFrames);
        if (FAILED(hr)) {
            failure = hr;
        }
        // Only the frames reported in outFrames are looked at, two samples each; the rest of the
        // buffer may be left from earlier calls.
        for (uint32_t i = 0; SUCCEEDED(hr) && i < 2 * outFrames; ++i) {
            finite = finite && std::isfinite(out[i]);
        }
    }
    // The control thread is joined before anything is asserted.
    stop.store(true);
    control.join();
    EXPECT_EQ(failure, S_OK);
    EXPECT_TRUE(finite);

    // One frame is enough to make the engine take the changes still pending after the join; the
    // layout is read only after that.
    uint32_t inFrames = 1, outFrames = 1024;
    ASSERT_EQ(engine.ProcessBlock(ProcessContinuous, x.data(), &inFrames, out.data(), &outFrames), S_OK);
    EXPECT_EQ(engine.Layout().ImpulseTotal, lengths[2]) << "the last impulse set is in use";
    int32_t status = 0;
    engine.GetStatus(&status);
    EXPECT_EQ(status, StatusProcessing);
}

// A call with nothing changed takes no lock: it goes on while another
// thread holds the parameter lock (as a preset load does), in every mode;
// a change made under that hold is taken by the first call after it.
TEST(EngineThreads, CallsWithNothingChangedPassAHeldParameterLock) {
    ScratchFolder scratch;
    const std::string impulse = WriteImpulse(scratch.Path("ir.wav"), RandomImpulse(3000, 7), {}, 48000);
    for (const int32_t mode : {LatencyBlock, LatencyLow, LatencyZero}) {
        SCOPED_TRACE(mode);
        TestEngine engine;
        engine.SetImpulseFile(impulse.c_str());
        engine.SetLatencyMode(mode);
        const WAVEFORMATEX f = StreamFormat(2, 48000);
        ASSERT_EQ(engine.StartEngine(&f, &f), S_OK);
        const std::vector<float> x(2 * 64, 0.25f);
        std::vector<float> out(2 * 16384);
        uint32_t inFrames = 64, outFrames = 16384;
        // Streams once before the lock is held, so that no change from the setup is still pending
        // in the calls that follow.
        ASSERT_EQ(engine.ProcessBlock(ProcessContinuous, x.data(), &inFrames, out.data(), &outFrames), S_OK);

        std::atomic<bool> held{false}, release{false}, released{false};
        std::thread holder([&] {
            ConvoParamsHold hold(engine);
            hold.Params().ResponseWidth = 0;
            held.store(true);
            // A call that waits for the lock holds the test up to here.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!release.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            // Set while hold still exists, as its destructor runs when the lambda ends. A call
            // that had waited for the lock could therefore return only after this flag was true.
            released.store(true);
        });
        // Without this wait the calls below could run before the lock is taken and prove nothing.
        while (!held.load())
            std::this_thread::yield();
        for (int call = 0; call < 200; ++call) {
            inFrames = 64;
            outFrames = 16384;
            ASSERT_EQ(engine.ProcessBlock(ProcessContinuous, x.data(), &inFrames, out.data(), &outFrames), S_OK);
        }
        // Has to be read before release is set, since the holder sets released soon after that.
        // The 200 calls must also fit in the holder's two seconds.
        EXPECT_FALSE(released.load()) << "a call waited for the lock";
        release.store(true);
        holder.join();
        // The raw edit set no change flag; a setter does, and is taken.
        engine.SetResponseWidth(30);
        EXPECT_TRUE(engine.ChangePending());
        inFrames = 64;
        outFrames = 16384;
        ASSERT_EQ(engine.ProcessBlock(ProcessContinuous, x.data(), &inFrames, out.data(), &outFrames), S_OK);
        EXPECT_FALSE(engine.ChangePending());
    }
}

}  // namespace
