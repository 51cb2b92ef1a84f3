/*
 * Draws the traced graph on a Windows device context: DcPen passes the pen calls on to GDI, while
 * DrawImpulseGraph reads the file and traces it.
 */
#include "choosers/ImpulseGraph.h"

namespace {

class DcPen final : public GraphPen {
public:
    explicit DcPen(HDC dc) : dc_(dc) {}
    void MoveTo(int x, int y) override { MoveToEx(dc_, x, y, nullptr); }
    // The leading :: picks the GDI function; the bare name would find this member.
    void LineTo(int x, int y) override { ::LineTo(dc_, x, y); }

private:
    HDC dc_;
};

}  // namespace

int32_t DrawImpulseGraph(HDC dc, const char* path, bool isImpulseFile, const RECT& rect) {
    // Refused before the file is read, since tracing would fail anyway.
    if (rect.right - rect.left <= 0) {
        return -1;
    }
    GraphSamples samples;
    const int32_t read = ReadGraphSamples(path, isImpulseFile, &samples);
    if (read != 0) {
        return read;
    }
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DcPen pen(dc);
    const int32_t drawn = TraceImpulseGraph(samples, {rect.left, rect.top, rect.right, rect.bottom}, pen);
    SetCursor(previous);
    return drawn;
}
