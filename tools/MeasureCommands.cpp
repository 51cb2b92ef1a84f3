/*
 * Turns a measurement command line into one of two jobs: writing a test tone, or recovering a
 * room's impulse from a recording of that tone. Each option is checked as it is read and their
 * combination last, so a bad command line ends before any file is touched. MeasureToolMain then
 * hands the parsed options to the tone writer or to the recovery. The recovery talks back through
 * a TextReport, which puts progress, messages and questions on stderr and holds the results until
 * the job has succeeded.
 */
#include "tools/MeasureCommands.h"

#include "recovery/AtomicWave.h"
#include "recovery/RecoverImpulse.h"
#include "recovery/TestTone.h"
#include "tools/ProgressLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The rates a tone is written at: the recovery works at any rate the tone
// and the recording share; beyond 192 kHz a long sweep outgrows its transform.
constexpr long kLowestRate = 8000;
constexpr long kHighestRate = 192000;

// The initial values stand for options that are left out. There is no separate field for the
// command: once CheckMeasureCommand has passed, exactly one of ToneOutput and Recorded is
// non-empty, and MeasureToolMain branches on that.
struct MeasureOptions {
    std::string ToneOutput;  // --test-tone
    std::string Recorded;    // --recover
    std::string ToneFile;
    std::string Output;
    uint32_t Rate = 48000;
    double Length = 10;
    uint32_t Channels = 1;
    int32_t Mode = RecoveryFindSpikes;
    bool RemoveLowFreqs = false;
    RecoveryAnswer Answer = RecoveryAnswer::No;  // the questions' default button
};

struct Choice {
    const char* Name;
    int Value;
};

// MeasureUsage spells these names out as plain text, so a name added or changed here has to be
// changed there too.
const Choice kModes[] = {{"auto", RecoveryFindSpikes}, {"exact", RecoveryEdgeSpikes}, {"none", RecoveryNoSpikes}};
const Choice kAnswers[] = {
    {"yes", int(RecoveryAnswer::Yes)}, {"no", int(RecoveryAnswer::No)}, {"cancel", int(RecoveryAnswer::Cancel)}};

// The match is exact and case-sensitive. Without one, *value stays as it was and the message lists
// the table, as in "--mode: 'x' is not one of auto exact none".
bool Pick(const char* option, const std::string& text, const Choice* choices, size_t count, int* value,
          std::string* message) {
    for (size_t i = 0; i < count; ++i) {
        if (text == choices[i].Name) {
            *value = choices[i].Value;
            return true;
        }
    }
    *message = std::string("--") + option + ": '" + text + "' is not one of";
    for (size_t i = 0; i < count; ++i)
        *message += std::string(" ") + choices[i].Name;
    return false;
}

// One option that takes a value.
bool SetMeasureOption(const std::string& name, const std::string& value, MeasureOptions* options,
                      std::string* message) {
    // Pick writes a plain int so that one table type serves both the modes and the answers; the
    // result is cast back where it is stored.
    int picked = 0;
    char* end = nullptr;
    if (name == "test-tone") {
        options->ToneOutput = value;
    } else if (name == "recover") {
        options->Recorded = value;
    } else if (name == "test-tone-file") {
        options->ToneFile = value;
    } else if (name == "rate") {
        // end stops at the first character that is not part of the number, so "48k" is refused at
        // the k. A number too large for long is clamped by strtol to the type's limit and then
        // fails the range check.
        const long rate = std::strtol(value.c_str(), &end, 10);
        if (*end || rate < kLowestRate || rate > kHighestRate) {
            *message = "--rate: '" + value + "' is not a whole number of Hz from 8000 to 192000";
            return false;
        }
        options->Rate = static_cast<uint32_t>(rate);
    } else if (name == "length") {
        options->Length = std::strtod(value.c_str(), &end);
        // The lower bound is written as a negated >= because strtod also accepts "nan": every
        // comparison with it is false, so a plain < would let it pass.
        if (*end || !(options->Length >= kTestToneMinSweepSeconds) || options->Length > kTestToneMaxSweepSeconds) {
            *message = "--length: '" + value + "' is outside 1..60 s";
            return false;
        }
    } else if (name == "channels") {
        // Compared as text, so spellings such as "01" or "2.0" are refused as well.
        if (value != "1" && value != "2") {
            *message = "--channels: '" + value + "' is neither 1 nor 2";
            return false;
        }
        options->Channels = value == "1" ? 1 : 2;
    } else if (name == "mode") {
        if (!Pick("mode", value, kModes, std::size(kModes), &picked, message))
            return false;
        options->Mode = picked;
    } else if (name == "answer") {
        if (!Pick("answer", value, kAnswers, std::size(kAnswers), &picked, message))
            return false;
        options->Answer = static_cast<RecoveryAnswer>(picked);
    } else {
        *message = "unknown option '--" + name + "'";
        return false;
    }
    return true;
}

// Exactly one of the two commands, with the files it takes.
bool CheckMeasureCommand(const std::vector<std::string>& files, MeasureOptions* options, std::string* message) {
    // The two flags are equal both when neither command was given and when both were, so one test
    // refuses either case.
    if (options->ToneOutput.empty() == options->Recorded.empty()) {
        *message = "give either --test-tone or --recover";
        return false;
    }
    if (!options->ToneOutput.empty()) {
        if (!files.empty()) {
            *message = "--test-tone takes no other file";
            return false;
        }
        return true;
    }
    if (options->ToneFile.empty()) {
        *message = "--recover needs --test-tone-file";
        return false;
    }
    if (files.size() != 1) {
        *message = "--recover needs one output file";
        return false;
    }
    options->Output = files[0];
    return true;
}

// Takes "--name=value" and "--name value", mixed with file names in any order. An option given
// twice keeps its last value. File names are only collected here, since how many are allowed
// depends on the command.
bool ParseMeasureOptions(int argc, const char* const* argv, MeasureOptions* options, std::string* message) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // A bare "--" and anything with a single dash count as file names too; "--x" is the
        // shortest text read as an option.
        if (name.size() < 3 || name.compare(0, 2, "--") != 0) {
            files.push_back(name);
            continue;
        }
        name = name.substr(2);
        // This is the one option without a value. It has to be handled before a value is looked
        // for, or it would swallow the next argument, such as the output file.
        if (name == "remove-low-freqs") {
            options->RemoveLowFreqs = true;
            continue;
        }
        std::string value;
        // Only the first '=' splits, so a file name may contain one: "recover=a=b.wav" gives
        // "recover" and "a=b.wav". The value is copied out before resize cuts it off the name.
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            *message = "--" + name + " needs a value";
            return false;
        }
        // An empty value must not get through, because CheckMeasureCommand reads an empty string
        // as an option that was not given.
        if (value.empty()) {
            *message = "--" + name + ": the value is empty";
            return false;
        }
        if (!SetMeasureOption(name, value, options, message))
            return false;
    }
    return CheckMeasureCommand(files, options, message);
}

// The recovery's messages as text; questions are answered as the command
// line says, and the answer is shown.
class TextReport : public RecoveryReport {
public:
    // The program name is kept as a pointer, so its text has to outlive the report.
    TextReport(const char* program, RecoveryAnswer answer) : program_(program), answer_(answer) {}

    void Tell(int32_t message) override {
        // The progress line is destroyed before anything else is printed; the next Progress call
        // makes a new one.
        progress_.reset();
        std::fprintf(stderr, "%s: %s\n", program_, OneLine(message).c_str());
    }
    // The success message's details are results: they go to stdout with
    // what was written; a failure's go to stderr with its message.
    void TellWithDetails(int32_t message, const std::string& details) override {
        Tell(message);
        if (message == MsgRecovered)
            results_ = details;
        else
            std::fprintf(stderr, "%s\n", details.c_str());
    }
    const std::string& Results() const { return results_; }
    // Nothing is read from the user: each question gets the same answer, the one from the command
    // line.
    RecoveryAnswer Ask(int32_t message) override {
        progress_.reset();
        // Indexed by the numeric value of RecoveryAnswer, so the order here has to follow that
        // enum.
        static const char* const names[] = {"yes", "no", "cancel"};
        std::fprintf(stderr, "%s: %s [%s]\n", program_, OneLine(message).c_str(), names[int(answer_)]);
        return answer_;
    }
    bool Progress(uint32_t done, uint32_t total) override {
        // The line is made at the first call because the total is not known earlier. While it
        // exists, a different total is ignored.
        if (!progress_)
            progress_.reset(new ProgressLine("recovering", total));
        progress_->Update(done);
        return true;
    }

private:
    static std::string OneLine(int32_t message) {
        std::string text = RecoveryMessageText(message);
        // Each pair of line breaks becomes one space, while a single break stays. Every
        // replacement shortens the text by one character, so the loop ends.
        for (size_t at; (at = text.find("\n\n")) != std::string::npos;)
            text.replace(at, 2, " ");
        return text;
    }

    const char* program_;
    RecoveryAnswer answer_;
    std::unique_ptr<ProgressLine> progress_;
    std::string results_;
};

}  // namespace

// The character after the name must be the end or '=', so that --test-tone-file alone is not taken
// for --test-tone: its character 11 is a '-'. Reading that position is within the string, since
// the first 11 characters have already matched.
bool IsMeasureCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--test-tone", 11) == 0 && (argv[i][11] == 0 || argv[i][11] == '='))
            return true;
        if (std::strncmp(argv[i], "--recover", 9) == 0 && (argv[i][9] == 0 || argv[i][9] == '='))
            return true;
    }
    return false;
}

bool AsksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

// The limits and defaults are repeated here as text, so a change in MeasureOptions or
// SetMeasureOption has to be made here as well.
std::string MeasureUsage(const char* program) {
    const std::string p = program;
    return "usage: " + p + " --test-tone OUT.wav [--rate HZ] [--length S] [--channels 1|2]\n" + "       " + p +
           " --recover RECORDED.wav --test-tone-file TONE.wav [--mode auto|exact|none]\n" +
           "              [--remove-low-freqs] [--answer yes|no|cancel] OUT.wav\n"
           "--test-tone writes the tone to play in the room: a timing spike, 2 s of silence,\n"
           "  a sweep from 20 Hz to 0.45 of the rate of --length seconds (1..60) [10], 2 s of\n"
           "  silence and a second spike; 16-bit, --rate 8000..192000 [48000], --channels [1].\n"
           "  Record it at the rate it was written at.\n"
           "--recover turns a recording of the tone into the room's impulse (a 16-bit WAVE file\n"
           "  from 20 ms before the direct sound) and prints its decay times (EDT, T20, T30 per\n"
           "  octave from 125 Hz to 8 kHz and broadband):\n"
           "  --mode auto    the spikes are found, the first within the recording's first second [auto]\n"
           "  --mode exact   the recording is trimmed to the spikes: its first and last samples\n"
           "  --mode none    no spikes: the tone starts at the recording's start\n"
           "  --remove-low-freqs  remove what lies below 30 Hz, with zero phase\n"
           "  --answer       how the questions about doubtful spikes are answered [no]\n"
           "  -h, --help     this text\n"
           "Exit status: 0 written, 1 failed or cancelled (nothing written), 2 bad command line.\n";
}

int MeasureToolMain(int argc, const char* const* argv, const char* program) {
    // Help comes before parsing, so it is shown even when the rest of the command line is wrong.
    if (AsksForHelp(argc, argv)) {
        std::fputs(MeasureUsage(program).c_str(), stdout);
        return 0;
    }
    MeasureOptions options;
    std::string message;
    if (!ParseMeasureOptions(argc, argv, &options, &message)) {
        std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), MeasureUsage(program).c_str());
        return 2;
    }
    if (!options.ToneOutput.empty()) {
        // Checked ahead of the write because WriteTestTone's result is only tested for zero here,
        // which could not tell the user that the folder is the reason.
        const std::string folder = MissingFolder(options.ToneOutput.c_str());
        if (!folder.empty()) {
            std::fprintf(stderr, "%s: %s: the folder %s does not exist\n", program, options.ToneOutput.c_str(),
                         folder.c_str());
            return 1;
        }
        if (WriteTestTone(options.ToneOutput.c_str(), options.Rate, options.Length, options.Channels) != 0) {
            std::fprintf(stderr, "%s: %s: cannot write the test tone\n", program, options.ToneOutput.c_str());
            return 1;
        }
        std::printf("wrote %s: test tone, %u Hz, %u channel%s, %.1f s sweep\n", options.ToneOutput.c_str(),
                    options.Rate, options.Channels, options.Channels == 1 ? "" : "s", options.Length);
        return 0;
    }
    RecoveryRequest request;
    request.RecordedFile = options.Recorded;
    request.TestFile = options.ToneFile;
    request.OutputFile = options.Output;
    request.Mode = options.Mode;
    request.RemoveLowFreqs = options.RemoveLowFreqs;
    TextReport report(program, options.Answer);
    // Any result but MsgRecovered, a cancelled run included, ends with status 1. What the recovery
    // told the report is on stderr by then.
    if (RecoverImpulse(request, report) != MsgRecovered)
        return 1;
    std::printf("wrote %s: recovered impulse\n", options.Output.c_str());
    // Filled only when the success message came with details, so there may be nothing to print.
    if (!report.Results().empty())
        std::printf("%s\n", report.Results().c_str());
    return 0;
}
