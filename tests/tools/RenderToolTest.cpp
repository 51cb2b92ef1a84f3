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
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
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
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
            _exit(126);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
        alarm(60);
        std::vector<char*> argv{const_cast<char*>(KV_KVRENDER)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KV_KVRENDER, argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status))
        run.Exit = WEXITSTATUS(status);
    const Bytes outBytes = ReadBytes(out), errBytes = ReadBytes(err);
    run.Out.assign(outBytes.begin(), outBytes.end());
    run.Err.assign(errBytes.begin(), errBytes.end());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

constexpr uint32_t kWaveHeaderBytes = 44;  // a plain 16-bit PCM file as the tools write it

}  // namespace

// A write that fails part-way, while the next chunk is convolved and the one
// after is read: the tool says so and fails, and the file of the output's
// name from before is kept whole, with no temporary beside it.
TEST(RenderTool, AWriteFailureKeepsTheEarlierOutput) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav");
    const uint64_t inputFrames = 2 * kEngineChunkFrames + 1001, impulseFrames = 1000;
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(inputFrames * 2, 3000.0f, 3));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 44100, TestImpulse(impulseFrames, 1, 5));
    // At quality 5 the output is the input plus the impulse's length.
    const rlim_t fullSize = kWaveHeaderBytes + (inputFrames + impulseFrames) * 4;
    const Bytes earlier = {'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'r', 'e', 'n', 'd', 'e', 'r'};
    WriteBytes(out, earlier);
    const std::set<std::string> files = FolderEntries(out);

    const struct {
        const char* Where;
        rlim_t Limit;
    } cuts[] = {
        {"in the first chunk", kWaveHeaderBytes + 1000 * 4},
        {"in the second chunk", kWaveHeaderBytes + kEngineChunkFrames * 6},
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
    for (const std::string& p : {in, hall, out})
        std::remove(p.c_str());
}

// An input cut off part-way through its data (a download or a copy that
// stopped) renders the whole frames it holds, as a complete file of just
// those frames would; one cut inside its header is refused by name.
TEST(RenderTool, AnInputCutShortRendersWhatItHolds) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      whole = FixturePath("whole.wav"), wholeOut = FixturePath("whole-out.wav");
    const uint32_t inputFrames = kEngineChunkFrames + 5000, impulseFrames = 300;
    const std::vector<float> dry = TestNoise(size_t{inputFrames} * 2, 3000.0f, 12);
    WriteWave(in, WAVE_FORMAT_PCM, 2, 22050, dry);
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 22050, TestImpulse(impulseFrames, 2, 2));
    const Bytes file = ReadBytes(in);
    ASSERT_EQ(file.size(), kWaveHeaderBytes + inputFrames * 4);

    // Frames kept: past the first chunk and in the middle of a frame; right
    // after the data chunk's header (the reverb of nothing: silence).
    for (const uint32_t kept : {kEngineChunkFrames + 17, 0u}) {
        SCOPED_TRACE(kept);
        WriteBytes(in, Bytes(file.begin(), file.begin() + kWaveHeaderBytes + kept * 4 + (kept ? 3 : 0)));
        const ToolRun run = RunKvrender({"--quality", "5", "--impulse", hall, in, out});
        ASSERT_EQ(run.Exit, RenderExitOk) << run.Err;
        EXPECT_EQ(run.Err, "kvrender: warning: " + in + " is shorter than its header says: " +
                               std::to_string(inputFrames) + " frames declared, " + std::to_string(kept) +
                               " held; rendered the " + std::to_string(kept) + "\n");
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
    for (const std::string& p : {in, hall, out, whole, wholeOut})
        std::remove(p.c_str());
}

namespace {

bool IsKind(const std::string& path, mode_t kind) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

// What is not a regular file is never replaced: a folder is refused and
// stays, a pipe or a device takes the stream in place (its header holds the
// placeholder lengths a stream's writer leaves, as sox's does).
TEST(RenderTool, OutputsThatAreNotRegularFiles) {
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      folder = FixturePath("folder"), fifo = FixturePath("fifo"), device = FixturePath("null");
    WriteWave(in, WAVE_FORMAT_PCM, 2, 22050, TestNoise(4000 * 2, 3000.0f, 21));
    WriteWave(hall, WAVE_FORMAT_PCM, 1, 22050, TestImpulse(300, 1, 22));
    ASSERT_EQ(RunKvrender({"--impulse", hall, in, out}).Exit, RenderExitOk);
    const Bytes file = ReadBytes(out);
    ASSERT_EQ(file.size(), kWaveHeaderBytes + 4300 * 4);

    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const ToolRun refused = RunKvrender({"--impulse", hall, in, folder});
    EXPECT_EQ(refused.Exit, RenderExitFailed);
    EXPECT_EQ(refused.Err, "kvrender: " + folder + ": is a folder; name a file to write\n");
    EXPECT_TRUE(IsKind(folder, S_IFDIR));
    EXPECT_FALSE(FileExists(folder + ".part"));

    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Open without waiting for a writer; the reading waits for one (at most
    // half a minute, should the pipe have been replaced) and ends when it
    // leaves.
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    Bytes streamed;
    std::thread reader([&] {
        pollfd wait{readEnd, POLLIN, 0};
        uint8_t buffer[65536];
        while (poll(&wait, 1, 30000) > 0) {
            const ssize_t n = read(readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            streamed.insert(streamed.end(), buffer, buffer + n);
        }
    });
    const ToolRun piped = RunKvrender({"--impulse", hall, in, fifo});
    reader.join();
    close(readEnd);
    EXPECT_EQ(piped.Exit, RenderExitOk) << piped.Err;
    EXPECT_TRUE(IsKind(fifo, S_IFIFO));
    ASSERT_EQ(streamed.size(), file.size());
    EXPECT_TRUE(std::equal(file.begin() + kWaveHeaderBytes, file.end(), streamed.begin() + kWaveHeaderBytes));
    EXPECT_EQ(Bytes(streamed.begin() + 40, streamed.begin() + 44), (Bytes{0x00, 0xF0, 0xFF, 0x7F}));
    EXPECT_FALSE(FileExists(fifo + ".part"));

    // A node of the null device (only root may make one).
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        const ToolRun nulled = RunKvrender({"--impulse", hall, in, device});
        EXPECT_EQ(nulled.Exit, RenderExitOk) << nulled.Err;
        EXPECT_TRUE(IsKind(device, S_IFCHR));
        EXPECT_FALSE(FileExists(device + ".part"));
        std::remove(device.c_str());
    }
    rmdir(folder.c_str());
    for (const std::string& p : {in, hall, out, fifo})
        std::remove(p.c_str());
}

// "-" reads and writes WAVE streams on pipes, with sox on either side: the
// samples are those of a render from file to file.
TEST(RenderTool, StreamsOnPipesAsSoxDoes) {
    ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0) << "sox comes with scripts/setup.sh";
    const std::string in = FixturePath("in.wav"), hall = FixturePath("hall.wav"), out = FixturePath("out.wav"),
                      piped = FixturePath("piped.wav"), err = FixturePath("err.txt");
    WriteWave(in, WAVE_FORMAT_PCM, 2, 44100, TestNoise(100000 * 2, 3000.0f, 31));
    WriteWave(hall, WAVE_FORMAT_PCM, 2, 44100, TestImpulse(2000, 2, 32));
    ASSERT_EQ(RunKvrender({"--impulse", hall, in, out}).Exit, RenderExitOk);
    const std::string line =
        "sox " + in + " -t wav - | " KV_KVRENDER " --impulse " + hall + " - - 2>" + err + " | sox -t wav - " + piped;
    ASSERT_EQ(std::system(line.c_str()), 0);
    const WaveData direct = ReadWave(out), streamed = ReadWave(piped);
    EXPECT_EQ(streamed.Format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(streamed.Frames(), 100000u + 2000u);
    EXPECT_EQ(streamed.Samples, direct.Samples);
    const Bytes said = ReadBytes(err);
    EXPECT_EQ(std::string(said.begin(), said.end()).rfind("wrote -: 16-bit PCM, stereo, 44100 Hz", 0), 0u);
    for (const std::string& p : {in, hall, out, piped, err})
        std::remove(p.c_str());
}
