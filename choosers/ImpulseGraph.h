// The impulse's level over time on an 80 dB logarithmic scale, drawn behind
// the envelope editor.
#pragma once

#include <cstdint>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

// Level units of a non-negative 16-bit amplitude: 0 for 0, else
// trunc(8191.75 * log10(v / 32768)) + 32767: full scale 32767, -80 dB 0, and
// negative below.
int32_t LogLevel(int32_t v);

// The samples of an impulse on the 16-bit scale, interleaved.
struct GraphSamples {
    std::vector<int16_t> Samples;
    uint32_t Channels = 0;
    uint32_t Frames = 0;
};

// Reads every sample of an impulse file (isImpulseFile) or a WAVE file. 0, the
// WAVE reader's open code, or -1 when fewer bytes than the file declares come
// back (a reference impulse file has none of its own).
int32_t ReadGraphSamples(const char* path, bool isImpulseFile, GraphSamples* samples);

// Where the lines of the graph go: from the pen position to a point, or a new
// pen position.
struct GraphPen {
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;

protected:
    ~GraphPen() = default;
};

struct GraphRect {
    int Left, Top, Right, Bottom;
};

// Traces the graph of samples into rect: one column per pixel, a peak line
// from the baseline where a column covers two or more frames, and a line from
// the previous column's level in every column. -1 with nothing drawn when
// there are no frames or the rectangle has no width.
int32_t TraceImpulseGraph(const GraphSamples& samples, const GraphRect& rect, GraphPen& pen);

#ifdef _WIN32
// Reads the impulse at path and draws its graph into rect with the device
// context's current pen (lines only), under the wait cursor. 0, or the read
// code (nothing drawn).
int32_t DrawImpulseGraph(HDC dc, const char* path, bool isImpulseFile, const RECT& rect);
#endif
