// kvrender run as a user runs it, as a process, on files that fail under it:
// an output that cannot be written to the end, an input cut short.
#include "tools/EngineRender.h"
#include "tools/RenderMain.h"

#include "tests/tools/RenderFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::set<std::string> FolderEntries(const std::string& anyFile) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(anyFile).parent_path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct ToolRun {
    int Exit = -1;  // -1 when the tool did not exit by itself (a crash, or killed after the time limit)
    std::string Out, Err;
};

// Runs kvrender with the arguments, its files limited to fileLimit bytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write past the limit fails
// with EFBIG as on a full disk). A run that hangs is ended after a minute.
ToolRun RunKvrender(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY) {
    const std::string out = FixturePath("stdout.txt"), err = FixturePath("stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        alarm(60);
        std::vector<char*> argv{const_cast<char*>(KV_KVRENDER)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KV_KVRENDER, argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) run.Exit = WEXITSTATUS(status);
    const Bytes outBytes = ReadBytes(out), errBytes = ReadBytes(err);
    run.Out.assign(outBytes.begin(), outBytes.end());
    run.Err.assign(errBytes.begin(), errBytes.end());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

constexpr uint32_t WaveHeaderBytes = 44;  // a plain 16-bit PCM file as the tools write it

}  // namespace

// A write that fails part-way, while the next chunk is convolved and the one
// after is read: the tool says so and fails, and the file of the output's
// name from before is kept whole, with no temporary beside it.
TEST(RenderTool, AWriteFailureKeepsTheEarlierOutput) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    const uint64_t inputFrames = 2 * EngineChunkFrames + 1001, impulseFrames = 1000;
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(inputFrames * 2, 3000.0f, 3));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 44100, TestImpulse(impulseFrames, 1, 5));
    // At quality 5 the output is the input plus the impulse's length.
    const rlim_t fullSize = WaveHeaderBytes + (inputFrames + impulseFrames) * 4;
    const Bytes earlier = {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'e', 'n', 'd', 'e', 'r'};
    WriteBytes(out, earlier);
    const std::set<std::string> files = FolderEntries(out);

    const struct {
        const char* Where;
        rlim_t Limit;
    } cuts[] = {
        {"in the first chunk", WaveHeaderBytes + 1000 * 4},
        {"in the second chunk", WaveHeaderBytes + EngineChunkFrames * 6},
        {"at the last byte", fullSize - 1},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.Where);
        WriteBytes(out, earlier);
        const ToolRun run = RunKvrender({"--quality", "5", "--impulse", hall, in, out}, cut.Limit);
        EXPECT_EQ(run.Exit, RenderExitFailed);
        EXPECT_EQ(run.Err, "kvrender: " + out + ": write failed (disk full?)\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadBytes(out), earlier);
        EXPECT_EQ(FolderEntries(out), files);
    }

    // The limit itself leaves room for the whole output.
    const ToolRun run = RunKvrender({"--quality", "5", "--impulse", hall, in, out}, fullSize);
    EXPECT_EQ(run.Exit, RenderExitOk) << run.Err;
    EXPECT_EQ(ReadBytes(out).size(), fullSize);
    EXPECT_EQ(FolderEntries(out), files);
    for (const std::string& p : {in, hall, out}) std::remove(p.c_str());
}

// An input cut off part-way through its data (a download or a copy that
// stopped) renders the whole frames it holds, as a complete file of just
// those frames would; one cut inside its header is refused by name.
TEST(RenderTool, AnInputCutShortRendersWhatItHolds) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      whole = FixturePath("whole.wav"), wholeOut = FixturePath("whole-out.wav");
    const uint32_t inputFrames = EngineChunkFrames + 5000, impulseFrames = 300;
    const std::vector<float> dry = TestNoise(size_t{inputFrames} * 2, 3000.0f, 12);
    WriteWave(in, WAVE_FORMAT_PCM, 2, 22050, dry);
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 22050, TestImpulse(impulseFrames, 2, 2));
    const Bytes file = ReadBytes(in);
    ASSERT_EQ(file.size(), WaveHeaderBytes + inputFrames * 4);

    // Frames kept: past the first chunk and in the middle of a frame; right
    // after the data chunk's header (the reverb of nothing: silence).
    for (const uint32_t kept : {EngineChunkFrames + 17, 0u}) {
        SCOPED_TRACE(kept);
        WriteBytes(in, Bytes(file.begin(), file.begin() + WaveHeaderBytes + kept * 4 + (kept ? 3 : 0)));
        const ToolRun run = RunKvrender({"--quality", "5", "--impulse", hall, in, out});
        ASSERT_EQ(run.Exit, RenderExitOk) << run.Err;
        const WaveData rendered = ReadWave(out);
        ASSERT_EQ(rendered.Frames(), kept + impulseFrames);
        if (kept == 0) {
            EXPECT_EQ(rendered.Samples, std::vector<float>(impulseFrames * 2, 0.0f));
            continue;
        }
        WriteWave(whole, WAVE_FORMAT_PCM, 2, 22050, std::vector<float>(dry.begin(), dry.begin() + kept * 2));
        ASSERT_EQ(RunKvrender({"--quality", "5", "--impulse", hall, whole, wholeOut}).Exit, RenderExitOk);
        EXPECT_EQ(ReadBytes(out), ReadBytes(wholeOut));
    }

    const struct {
        size_t Bytes;
        const char* Message;
    } headers[] = {
        {10, "not a WAVE file"},
        {30, "no valid format chunk"},
        {40, "no data chunk"},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.Bytes);
        std::remove(out.c_str());
        WriteBytes(in, Bytes(file.begin(), file.begin() + h.Bytes));
        const ToolRun run = RunKvrender({"--impulse", hall, in, out});
        EXPECT_EQ(run.Exit, RenderExitFailed);
        EXPECT_EQ(run.Err, "kvrender: " + in + ": " + h.Message + "\n");
        EXPECT_FALSE(FileExists(out));
        EXPECT_FALSE(FileExists(out + ".part"));
    }
    for (const std::string& p : {in, hall, out, whole, wholeOut}) std::remove(p.c_str());
}
