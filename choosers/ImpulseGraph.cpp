/*
 * Turns an impulse or WAVE file into a curve of logarithmic levels. ReadGraphSamples picks one of
 * two readers, and either fills a GraphSamples with interleaved 16-bit values. TraceImpulseGraph
 * then walks the frames column by column, reduces each column to one magnitude, maps it through
 * LogLevel to a height and reports the lines to a GraphPen. Tracing uses neither files nor a
 * device, so the two halves meet only in GraphSamples.
 */
#include "choosers/ImpulseGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "soundfile/ImpulseFile.h"
#include "soundfile/LittleEndian.h"
#include "soundfile/WaveReader.h"

// Zero needs its own case because log10(0) is minus infinity, which has no int32_t value. For
// 16384 the product is -2465.96, cut to -2465, which gives 30302.
int32_t LogLevel(int32_t v) {
    if (v == 0) {
        return 0;
    }
    return static_cast<int32_t>(std::trunc(8191.75 * std::log10(v / 32768.0))) + 32767;
}

namespace {

int32_t ReadImpulseFileSamples(const char* path, GraphSamples* samples) {
    ImpulseInfo info;
    if (!GetImpulseInfo(path, &info) || info.Channels == 0 || info.BytesPerSample != 2) {
        return -1;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(info.DataBytes);
    } catch (const std::bad_alloc&) {
        return -18;
    }
    // A short read fails as a whole, so a partly filled buffer is never graphed.
    if (info.DataBytes == 0 || ReadImpulseData16(path, bytes.data(), info.DataBytes) != info.DataBytes) {
        return -1;
    }
    samples->Channels = info.Channels;
    // Both divisors were checked above. 4000 bytes of 2-byte stereo samples make 1000 frames; a
    // trailing incomplete frame is dropped.
    samples->Frames = info.DataBytes / info.BytesPerSample / info.Channels;
    samples->Samples.resize(static_cast<size_t>(samples->Frames) * samples->Channels);
    for (size_t i = 0; i < samples->Samples.size(); ++i) {
        samples->Samples[i] = static_cast<int16_t>(Load16(bytes.data() + 2 * i));
    }
    return 0;
}

int32_t ReadWaveSamples(const char* path, GraphSamples* samples) {
    WaveReader reader;
    const int32_t opened = WaveOpen(path, reader);
    if (opened != 0) {
        return opened;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(reader.PcmBytes);
    } catch (const std::bad_alloc&) {
        // The reader is open from here on, so leaving early has to close it.
        WaveClose(reader);
        return -18;
    }
    const bool complete = WaveReadFrames(reader, bytes.data(), reader.FrameCount) == reader.PcmBytes;
    if (complete) {
        samples->Channels = reader.Channels;
        samples->Frames = reader.FrameCount;
        samples->Samples.resize(static_cast<size_t>(reader.FrameCount) * reader.Channels);
        for (size_t i = 0; i < samples->Samples.size(); ++i) {
            samples->Samples[i] = WaveSampleTo16(WaveSampleValue(reader, bytes.data(), static_cast<uint32_t>(i)));
        }
    }
    WaveClose(reader);
    return complete ? 0 : -1;
}

// The magnitude of -32768 is 32768, which does not fit in int16_t, hence the wider result.
int32_t Magnitude(int16_t sample) { return std::abs(static_cast<int32_t>(sample)); }

// The larger magnitude of channels 0 and 1 of one frame.
int32_t FrameLevel(const GraphSamples& s, uint32_t frame) {
    const int16_t* at = &s.Samples[static_cast<size_t>(frame) * s.Channels];
    return s.Channels >= 2 ? std::max(Magnitude(at[0]), Magnitude(at[1])) : Magnitude(at[0]);
}

// The largest magnitude of every channel of frames first..last - 1.
int32_t GroupLevel(const GraphSamples& s, uint32_t first, uint32_t last) {
    // Widened before multiplying, so that frames times channels cannot overflow 32 bits.
    const size_t end = static_cast<size_t>(std::min(last, s.Frames)) * s.Channels;
    int32_t level = 0;
    for (size_t i = static_cast<size_t>(first) * s.Channels; i < end; ++i) {
        level = std::max(level, Magnitude(s.Samples[i]));
    }
    return level;
}

}  // namespace

int32_t ReadGraphSamples(const char* path, bool isImpulseFile, GraphSamples* samples) {
    *samples = GraphSamples();
    try {
        return isImpulseFile ? ReadImpulseFileSamples(path, samples) : ReadWaveSamples(path, samples);
    } catch (const std::bad_alloc&) {
        *samples = GraphSamples();
        return -18;
    }
}

int32_t TraceImpulseGraph(const GraphSamples& samples, const GraphRect& rect, GraphPen& pen) {
    const int width = rect.Right - rect.Left;
    if (samples.Frames == 0 || samples.Channels == 0 || width <= 0) {
        return -1;
    }
    // y grows downwards, so levels are subtracted from the bottom edge. In a rectangle 100 pixels
    // high, level 24576 lies 75 pixels above it; a negative level falls below it.
    const int baseline = rect.Bottom;
    const double scale = (rect.Bottom - rect.Top) / 32767.0;
    const double framesPerColumn = static_cast<double>(samples.Frames) / width;
    auto levelY = [&](int32_t level) { return baseline - static_cast<int>(std::trunc(LogLevel(level) * scale)); };

    int previousY = levelY(FrameLevel(samples, 0));
    uint32_t first = 0;
    for (int x = rect.Left; x < rect.Right; ++x) {
        // With 1000 frames in 300 columns, the first column covers frames 0 to 2 and the second 3
        // to 5. Each bound is computed from the left edge, so rounding does not add up.
        uint32_t next = static_cast<uint32_t>(std::trunc((x + 1 - rect.Left) * framesPerColumn));
        if (next >= samples.Frames) {
            // Keeps first below Frames, which FrameLevel relies on for its index. The column then
            // shows the single frame at first, without a peak line.
            next = first;
        }
        // With fewer frames than columns, next often equals first and several columns repeat one
        // frame: 100 frames in 400 columns give each frame four.
        const bool peak = next >= first + 2;
        const int y = levelY(peak ? GroupLevel(samples, first, next) : FrameLevel(samples, first));
        pen.MoveTo(x - 1, previousY);
        pen.LineTo(x, y);
        if (peak) {
            pen.MoveTo(x, baseline);
            pen.LineTo(x, y);
        }
        previousY = y;
        first = next;
    }
    return 0;
}
