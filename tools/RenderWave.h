// The WAVE files the render tools stream: integer PCM of 8, 16, 24 or 32
// bits or 32-bit float, plain or extensible, mono or stereo, any rate. The
// reader hands out the samples in the stream format that carries them
// (RenderSampleFormat.h); the writer converts them back to the file format it
// is given and puts the file in place only when it is complete, so a failed
// render never leaves a half-written file or destroys an earlier one. Sample
// bytes are little-endian on disk and in memory (the tools run on
// little-endian machines only).
//
// Long files: RF64 and BW64 files (a "ds64" chunk with the 64-bit sizes) are
// read; an output that may grow past what a plain WAVE file holds gets a
// "JUNK" chunk in its header, which becomes the "ds64" chunk of an RF64 file
// if it does (the layout of EBU Tech 3306). Streams: the path "-" reads
// standard input or writes standard output, and a pipe or a device named as
// the output is written in place; a stream's header cannot be completed, so
// it carries the placeholder lengths that sox writes, and a stream read runs
// to its end when its header holds such a placeholder.
#pragma once

#include "platform/PlatformTypes.h"
#include "soundfile/FourCC.h"
#include "tools/RenderSampleFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Frames per media sample of the graph tool's source filter. Large, because
// every sample costs the graph a few waits and signals on kernel objects (the
// allocators'), which are slow under Wine; 6 s at 44.1 kHz.
constexpr uint32_t kRenderChunkFrames = 262144;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A stream format of the tools: wFormatTag 1 with 16 bits or 3 with 32
// bits, 1 or 2 channels, a nonzero rate. The record is normalised (block
// align and byte rate recomputed, cbSize 0).
bool IsRenderFormat(const WAVEFORMATEX& format);
WAVEFORMATEX MakeRenderFormat(WORD tag, WORD channels, DWORD rate);

// The largest plain WAVE file: its RIFF size field holds 32 bits.
constexpr uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

class RenderWaveReader {
public:
    // Opens the file ("-": standard input) and checks its format; on
    // failure *message says why.
    bool Open(const char* path, std::string* message);

    // The stream format of the samples Read delivers.
    const WAVEFORMATEX& Format() const { return format_; }
    // The file's own format, for writing the output in it.
    const RenderFileFormat& FileFormat() const { return fileFormat_; }
    // The frames the data holds; for a stream whose header gives no length,
    // 0 until the end is read.
    uint64_t FrameCount() const { return frameCount_; }
    uint64_t FramesRead() const { return framesRead_; }
    bool AtEnd() const { return atEnd_; }
    // After the last read: a warning when the header declared more frames
    // than the file held, with both counts; empty otherwise.
    std::string Shortfall() const;

    // Reads up to maxFrames whole frames into destination; returns the frames
    // read, 0 at the end of the data. A read failure sets Failed().
    uint32_t Read(void* destination, uint32_t maxFrames);
    bool Failed() const { return failed_; }
    // Lets go of the file once everything is read, so that the output may
    // replace it (Windows replaces no open file).
    void Close() { file_.reset(); }

private:
    struct ChunkWalk;
    // The header's steps: the RIFF (or RF64, BW64) form, the walk to the
    // format and data chunks, and the reader's state from what it found.
    bool ReadHeader(bool seekable, uint64_t fileSize, std::string* message);
    bool ReadForm(bool* wide);
    void WalkChunks(ChunkWalk& walk);
    // Takes what the walk needs from one chunk whose header is read; false
    // when the walk ends at it.
    bool TakeChunk(ChunkWalk& walk, uint64_t offset, FourCC id, uint32_t size, uint64_t* bodySize, uint64_t* consumed);
    bool FinishHeader(const ChunkWalk& walk, std::string* message);

    FileHandle file_;
    std::string path_;
    WAVEFORMATEX format_{};
    RenderFileFormat fileFormat_;
    std::vector<uint8_t> fileSamples_;  // a read's file bytes before a conversion
    uint64_t frameCount_ = 0;
    uint64_t declaredFrames_ = 0;  // by the header; 0 for a placeholder
    uint64_t framesRead_ = 0;
    bool stream_ = false;  // a pipe or a device: read through once, it ends where its writer stopped
    bool toEnd_ = false;   // a stream without a length: the data run to its end
    bool atEnd_ = false;
    bool failed_ = false;
};

class RenderWaveWriter {
public:
    // riffLimit: the largest plain WAVE file written; beyond it the file
    // becomes RF64.
    explicit RenderWaveWriter(uint64_t riffLimit = kMaxRiffBytes) : riffLimit_(riffLimit) {}
    RenderWaveWriter(const RenderWaveWriter&) = delete;
    RenderWaveWriter& operator=(const RenderWaveWriter&) = delete;
    // A writer that was not finished removes what it wrote.
    ~RenderWaveWriter();

    // Starts the file beside path, in a file format (from a reader) or a
    // render format stored as it is. A folder is refused; "-", a pipe or a
    // device is written in place. expectedFrames (the input's length) makes
    // room in the header for RF64 when the output may pass riffLimit.
    bool Create(const char* path, const RenderFileFormat& format, std::string* message, uint64_t expectedFrames = 0);
    bool Create(const char* path, const WAVEFORMATEX& format, std::string* message);
    // Appends whole frames of the format's stream format.
    bool Write(const void* frames, uint32_t count, std::string* message);
    // Completes the header and moves the file to its path; a stream is
    // flushed.
    bool Finish(std::string* message);

    // Removes what was written of an unfinished file (a stream keeps it).
    void Discard();

    uint64_t FramesWritten() const { return framesWritten_; }

private:
    const uint64_t riffLimit_;
    FileHandle file_;
    std::string path_;
    std::string partialPath_;  // empty for a stream, written in place
    bool reserved_ = false;    // the header has room for "ds64"
    RenderFileFormat format_;
    std::vector<uint8_t> fileSamples_;  // a write's file bytes after a conversion
    uint64_t framesWritten_ = 0;
};
