// Recovering a room's impulse response from a recording of the test tone
// played in it: the recording is aligned with the tone (by its timing spikes
// or from its start), moved onto the tone's clock, deconvolved with the
// sweep's inverse filter, trimmed, normalised and written as a 16-bit WAVE
// file. Portable: the page and the command line each bring the window or the
// text through which the messages and the progress reach the user.
#pragma once

#include <cstdint>
#include <string>

// Message ids, which are also the string ids of their texts.
enum RecoveryMessage : int32_t {
    RecoveryCancelled = 0,  // no message: the user cancelled
    MsgRecordedTooShort = 64284,
    MsgOutOfMemory = 64285,
    MsgWriteFailed = 64286,
    MsgNotATestFile = 64287,
    MsgSecondSpikeLow = 64288,
    MsgEndSpikeMissing = 64289,
    MsgSpikesMisaligned = 64290,
    MsgFirstSpikeLow = 64291,
    MsgRecovered = 64292,
    MsgTestFileUnreadable = 64293,
    MsgRecordedUnreadable = 64294,
    MsgRecordedSilent = 64295,
    MsgRecordedTooLong = 64296,
    MsgNamesMissing = 64297,
    MsgRecordedNotFound = 64298,
    MsgTestFileNotFound = 64299,
    MsgRatesDiffer = 64302,          // details: each file with its rate
    MsgOutputFolderMissing = 64303,  // details: the folder
};

// The recovery modes, which are also the page's radio button ids.
enum RecoveryMode : int32_t {
    RecoveryNoSpikes = 1503,    // the tone starts at the recording's start
    RecoveryFindSpikes = 1504,  // spikes auto-detected, the first within the first second
    RecoveryEdgeSpikes = 1505,  // spikes at the recording's very first and last samples
};

enum class RecoveryAnswer { Yes, No, Cancel };

// The user's side of a recovery.
class RecoveryReport {
public:
    // An information message, or MsgRecovered.
    virtual void Tell(int32_t message) = 0;
    // The same with a paragraph of its own after the text: the files and
    // rates that differ, the decay times of the recovered impulse. A report
    // that shows only the message's text leaves it out.
    virtual void TellWithDetails(int32_t message, const std::string& details) {
        (void)details;
        Tell(message);
    }
    // A spike question (MsgFirstSpikeLow, MsgSecondSpikeLow, MsgSpikesMisaligned).
    virtual RecoveryAnswer Ask(int32_t message) = 0;
    // Between units of work, done of total; false cancels the recovery.
    virtual bool Progress(uint32_t done, uint32_t total) = 0;

protected:
    ~RecoveryReport() = default;
};

struct RecoveryRequest {
    std::string RecordedFile;
    std::string TestFile;
    std::string OutputFile;
    int32_t Mode = RecoveryNoSpikes;
    bool RemoveLowFreqs = false;
};

// Runs the recovery and returns the last message told (MsgRecovered on
// success) or RecoveryCancelled. Nothing is written unless it succeeds; an
// earlier output file is replaced only by a complete one.
int32_t RecoverImpulse(const RecoveryRequest& request, RecoveryReport& report);

// The text of a message id, as the string table holds it; "" for other ids.
const char* RecoveryMessageText(int32_t message);
