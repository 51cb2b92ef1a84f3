// The envelope editor driven through its window: the control's messages,
// mouse and key messages, the notifications a host window receives, cursors
// and the painted pixels. With KV_SHOTS=<folder> in the environment every
// editor picture the tests read is also saved there for a person to look at.
#include "controls/CtlLib.h"
#include "controls/EnvelopeEditor.h"
#include "tests/controls/ControlHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Points = std::vector<EnvelopeEditorPoint>;

HINSTANCE Self() { return GetModuleHandleA(nullptr); }

constexpr int kWidth = 500;  // client pixels: x = time / 2, y = 100 - level
constexpr int kHeight = 100;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGrid = RGB(0x5C, 0x5C, 0x5C);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// One notification as the host window got it. The tests compare the lParam, whose meaning depends
// on the message.
struct Notice {
    UINT message;
    LPARAM lParam;
};

// Filled by HostProc, which is a plain function without access to the fixture. The host window
// outlives the single tests, so SetUp and TearDown empty the list.
std::vector<Notice> g_notices;

// Records the editor's three notifications. They are posted, so they arrive here when Pump
// dispatches the queue and not during the mouse or key message that caused them.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ENVN_CHANGED || message == ENVN_HOVER || message == ENVN_LIMITCHANGED) {
        g_notices.push_back({message, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Turns a curve into text such as "(0,80)(200,60)", so that curves can be compared in one step and
// a failure prints both of them.
std::string Text(const Points& points) {
    std::string s;
    for (const EnvelopeEditorPoint& p : points) {
        s += "(" + std::to_string(p.Time) + "," + std::to_string(p.Level) + ")";
    }
    return s;
}

// The curve most tests start from. In pixels its inner points are at (100, 40), (200, 50), (300,
// 60) and (400, 70), with the ends at the left edge, y = 20, and the right edge, y = 80. The mouse
// coordinates in the tests are picked from these.
const Points kSix = {{0, 80}, {200, 60}, {400, 50}, {600, 40}, {800, 30}, {1000, 20}};

// The host window and its class are made once for the suite, and each test gets an editor of its
// own. That editor has a time axis up to 1000, room for 16 points and the host as target for curve
// and limit changes.
class EnvelopeEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The library is started before the first editor is created and shut down after the host
        // window is gone.
        CtlLib_Startup(Self());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = Self();
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "KvEnvelopeHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "KvEnvelopeHost", "host", WS_CHILD | WS_VISIBLE, 0, 0, 600, 240, TestFrame(),
                                nullptr, Self(), nullptr);
    }
    static void TearDownTestSuite() {
        // The window has to go first, since Windows does not unregister a class that still has a
        // window.
        DestroyWindow(host_);
        UnregisterClassA("KvEnvelopeHost", Self());
        CtlLib_Shutdown();
    }

    void SetUp() override {
        ASSERT_NE(host_, nullptr);
        // WS_BORDER takes one pixel on each side, hence the 2 added to both sizes. The checks on
        // the client area below guard the pixel arithmetic of all the tests.
        editor_ = CreateWindowExA(0, CTL_ENVELOPE_CLASS, "envelope", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 20,
                                  20, kWidth + 2, kHeight + 2, host_, nullptr, Self(), nullptr);
        ASSERT_NE(editor_, nullptr);
        RECT client;
        GetClientRect(editor_, &client);
        ASSERT_EQ(client.right, kWidth);
        ASSERT_EQ(client.bottom, kHeight);
        Send(ENVM_SETTIMEMAX, 0, 1000);
        // Setting the capacity also replaces the curve, so tests that change it have to set their
        // points afterwards.
        ASSERT_EQ(Send(ENVM_SETCAPACITY, 0, 16), 16);
        // The 1 in wParam makes the changes quiet: a drag is reported once at its end and not for
        // every move.
        Send(ENVM_SETCHANGETARGET, 1, reinterpret_cast<LPARAM>(host_));
        Send(ENVM_SETLIMITTARGET, 0, reinterpret_cast<LPARAM>(host_));
        // Delivers what the setup messages may have posted, so that a test starts with an empty
        // list.
        Pump();
        g_notices.clear();
    }

    void TearDown() override {
        // A test that stops in the middle of a drag leaves the capture set. It is released before
        // the window goes, and the pump then drains what is still queued before the list is
        // cleared.
        ReleaseCapture();
        DestroyWindow(editor_);
        Pump();
        g_notices.clear();
        SetModifiers(false, false);
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageA(editor_, message, wParam, lParam); }

    void SetPoints(const Points& points) {
        // The message returns how many points it took. A failed check here ends just this helper
        // and not the calling test. Where a limit shortens the curve the count differs, so such
        // tests send the message themselves.
        ASSERT_EQ(Send(ENVM_SETPOINTS, points.size(), reinterpret_cast<LPARAM>(points.data())),
                  static_cast<LRESULT>(points.size()));
    }

    Points Curve() {
        Points out(32);
        // The message returns the number of points copied, and the vector shrinks to it. The 32
        // places are twice the capacity set in SetUp.
        out.resize(Send(ENVM_GETPOINTS, out.size(), reinterpret_cast<LPARAM>(out.data())));
        return out;
    }

    // MAKELPARAM keeps 16 bits of each coordinate, so negative positions outside the client area
    // can be passed as well.
    void Mouse(UINT message, int x, int y, WPARAM keys = 0) { Send(message, keys, MAKELPARAM(x, y)); }

    // Presses, moves by way of the halfway point and releases at the end. What the drag does
    // depends on what lies under the press: a point, the curve, the limit line or empty space,
    // which starts a rubber band.
    void Drag(int x0, int y0, int x1, int y1) {
        Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x1, y1);
    }

    static void SetModifiers(bool ctrl, bool shift) {
        // Sent key messages do not change the thread's keyboard state, so Ctrl and Shift are set
        // in it directly. The high bit, 0x80, means that a key is down.
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    void Key(WPARAM key, bool ctrl = false, bool shift = false) {
        SetModifiers(ctrl, shift);
        Send(WM_KEYDOWN, key, 1);
        // Bits 30 and 31 are set, as in a real key-up: the key was down and is now being released.
        Send(WM_KEYUP, key, 0xC0000001);
        // Both modifiers are cleared right away, so that a later mouse or key message is not taken
        // as a Ctrl or Shift combination.
        SetModifiers(false, false);
    }

    // Dispatches what the control posted. Real pointer input, which other
    // test programs on the display can cause, is dropped: the tests send
    // their own mouse messages.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // The notifications of one kind posted since the last call.
    std::vector<LPARAM> Notices(UINT message) {
        // The queue has to be dispatched first, because notifications still waiting in it are not
        // yet in the list.
        Pump();
        std::vector<LPARAM> out;
        std::vector<Notice> others;
        for (const Notice& n : g_notices) {
            if (n.message == message) {
                out.push_back(n.lParam);
            } else {
                // Notifications of other kinds are kept for a later call. Reading takes the
                // requested kind out of the list, so a second call returns just what came after
                // the first.
                others.push_back(n);
            }
        }
        g_notices.swap(others);
        return out;
    }

    // The client area: freshly painted, or as the control left it. No
    // message is taken from the queue here: another program's window taking
    // the foreground would otherwise remove the editor's focus rectangle
    // between two pictures that are compared.
    ClientCapture Capture(bool repaint = true) {
        if (repaint) {
            // RDW_UPDATENOW paints before the call returns, so the picture is complete without
            // taking anything from the message queue.
            RedrawWindow(editor_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        ClientCapture pixels(editor_);
        // The name joins the test's name and a running number, so pictures of one test do not
        // overwrite each other. The number starts again in each test, since gtest builds a new
        // fixture object for it.
        const std::string shot = std::string("envelope-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(++shots_);
        pixels.Save(shot.c_str());
        return pixels;
    }

    static HWND host_;
    HWND editor_ = nullptr;
    int shots_ = 0;
};

HWND EnvelopeEditorTest::host_ = nullptr;

TEST_F(EnvelopeEditorTest, MessageResults) {
    SetPoints(kSix);
    int32_t limit = -1;
    // The rows run in order on one editor and build on each other: the minimum of 3 is set and
    // then read, and the bounds of point 2 are cleared once with success and once more with 0. An
    // index equal to the count of 6 is still accepted for a lock, while 7 is refused.
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    } cases[] = {
        {"capacity 4096 refused", ENVM_SETCAPACITY, 0, 4096, 0},
        {"capacity 1 refused", ENVM_SETCAPACITY, 0, 1, 0},
        {"capacity kept", ENVM_GETCAPACITY, 0, 0, 16},
        {"minimum above the capacity", ENVM_SETMINPOINTS, 0, 17, 0},
        {"minimum 3", ENVM_SETMINPOINTS, 0, 3, 3},
        {"minimum read", ENVM_GETMINPOINTS, 0, 0, 3},
        {"minimum 2", ENVM_SETMINPOINTS, 0, 2, 2},
        {"lock up to the count", ENVM_LOCKPOINT, 1, 6, 1},
        {"lock beyond the count", ENVM_LOCKPOINT, 1, 7, 0},
        {"unlock what is not locked", ENVM_LOCKPOINT, 0, 3, 1},
        {"unlock", ENVM_LOCKPOINT, 0, 6, 1},
        {"bounds beyond the count", ENVM_SETPOINTLEVELMIN, 7, 10, 0},
        {"level bounds", ENVM_SETPOINTLEVELMAX, 2, 90, 1},
        {"time bounds", ENVM_SETPOINTTIMEMIN, 2, 100, 1},
        {"clear bounds", ENVM_CLEARPOINTBOUNDS, 2, 0, 1},
        {"clear absent bounds", ENVM_CLEARPOINTBOUNDS, 2, 0, 0},
        {"level minimum echoes", ENVM_SETLEVELMIN, 0, 0, 0},
        {"level maximum echoes", ENVM_SETLEVELMAX, 0, 100, 100},
        {"time minimum echoes", ENVM_SETTIMEMIN, 0, 0, 0},
        {"time maximum", ENVM_GETTIMEMAX, 0, 0, 1000},
        {"level maximum", ENVM_GETLEVELMAX, 0, 0, 100},
        {"hover target", ENVM_SETHOVERTARGET, 0, 0, 1},
        {"read-only", ENVM_SETREADONLY, 0, 0, 1},
        {"limit target", ENVM_SETLIMITTARGET, 0, 0, 1},
        {"limit read", ENVM_GETLIMIT, 0, reinterpret_cast<LPARAM>(&limit), 0},
        {"diagonal", ENVM_SETDIAGONAL, 1, 0, 0},
        {"0x605 is not the control's", 0x605, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.result) << c.name;
    }
    // None of the settings above may have touched the points.
    EXPECT_EQ(Text(Curve()), Text(kSix));

    const EnvelopeEditorPoint one{500, 50};
    // A curve needs at least two points. A single one is refused with 0 and the old curve stays.
    EXPECT_EQ(Send(ENVM_SETPOINTS, 1, reinterpret_cast<LPARAM>(&one)), 0);
    EXPECT_EQ(Text(Curve()), Text(kSix));
    Points twenty;
    for (int32_t i = 0; i < 20; ++i) {
        // The times run from 10 to 770 in steps of 40. The first sixteen fit; the sixteenth has
        // time 610 and is moved to 1000, because the curve ends at the time maximum.
        twenty.push_back({10 + i * 40, i});
    }
    EXPECT_EQ(Send(ENVM_SETPOINTS, 20, reinterpret_cast<LPARAM>(twenty.data())), 16);
    EXPECT_EQ(Curve().size(), 16u);
    EXPECT_EQ(Curve().back().Time, 1000);
    // Setting the capacity starts a new curve even when the value is the same: two points at full
    // level, one at each end.
    EXPECT_EQ(Send(ENVM_SETCAPACITY, 0, 16), 16);
    EXPECT_EQ(Text(Curve()), "(0,100)(1000,100)");
    EXPECT_EQ(Send(ENVM_RESET, 1, 0), 1);
    EXPECT_EQ(Send(ENVM_NORMALIZE, 0, 0), 1);
}

TEST_F(EnvelopeEditorTest, LimitMessagesCutTheCurve) {
    // Lowering the limit moves the last point to it with its own level. At 250 the end is
    // (250,40), although the line between 200 and 300 passes level 50 there. At 200 the end takes
    // the place of the point (200,60).
    struct Case {
        int32_t limit;
        const char* expected;
    } cases[] = {{250, "(0,90)(100,70)(200,60)(250,40)"}, {200, "(0,90)(100,70)(200,40)"}};
    for (const Case& c : cases) {
        Send(ENVM_SETLIMITMODE, 0, 0);
        Send(ENVM_SETLIMITMODE, 1, 0);
        Send(ENVM_SETLIMIT, 0, 300);
        SetPoints({{0, 90}, {100, 70}, {200, 60}, {300, 40}});
        Send(ENVM_SETLIMIT, 0, c.limit);
        EXPECT_EQ(Text(Curve()), c.expected);
        int32_t limit = 0;
        Send(ENVM_GETLIMIT, 0, reinterpret_cast<LPARAM>(&limit));
        EXPECT_EQ(limit, c.limit);
    }
}

TEST_F(EnvelopeEditorTest, PressOnTheCurveInsertsAndDragsThePoint) {
    SetPoints(kSix);
    // On segment 1 at x 150 (the curve is at y 45): a point (300, 55) is
    // inserted as index 2, then dragged to (320, 70).
    Mouse(WM_LBUTTONDOWN, 150, 45, MK_LBUTTON);
    // The point is there as soon as the button goes down, before any movement.
    EXPECT_EQ(Curve().size(), 7u);
    EXPECT_EQ(GetCapture(), editor_);
    Mouse(WM_MOUSEMOVE, 160, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 160, 30);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(320,70)(400,50)(600,40)(800,30)(1000,20)");
    // The low word is the first changed index and the high word the last. Insertion and drag
    // together give one notification, because the target is set to quiet.
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(2, 2)});
}

TEST_F(EnvelopeEditorTest, AFullCurveTakesNoPoint) {
    Points sixteen;
    for (int32_t i = 0; i < 16; ++i) {
        // The last point gets 100 extra, 15 * 60 + 100 = 1000, so that the curve already ends at
        // the time maximum and the sixteen points fill the capacity.
        sixteen.push_back({i * 60 + (i == 15 ? 100 : 0), 50});
    }
    SetPoints(sixteen);
    const std::string before = Text(Curve());
    Mouse(WM_LBUTTONDOWN, 45, 50, MK_LBUTTON);  // on the curve between points 1 and 2
    Mouse(WM_LBUTTONUP, 45, 50);
    EXPECT_EQ(Text(Curve()), before);
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());
}

TEST_F(EnvelopeEditorTest, PointDrags) {
    // An inner point stays one time unit away from its neighbours: dragged to the left edge, point
    // 2 stops at 201, and dragged far right at 599. A pointer below the window is held at the last
    // row, 99, which is level 1.
    struct Case {
        const char* name;
        int index, pressX, pressY, x, y;
        const char* expected;
    } cases[] = {
        {"the first point only moves vertically", 0, 0, 20, 200, 10, "(0,90)"},
        {"the last point only moves vertically", 5, 498, 80, 300, 70, "(1000,30)"},
        {"an inner point stops before its left neighbour", 2, 200, 50, 0, 60, "(201,40)"},
        {"and before its right neighbour", 2, 200, 50, 499, 70, "(599,30)"},
        {"the pointer is kept inside the client area", 3, 300, 60, 350, 300, "(700,1)"},
    };
    for (const Case& c : cases) {
        SetPoints(kSix);
        Drag(c.pressX, c.pressY, c.x, c.y);
        EXPECT_EQ(Text({Curve()[c.index]}), c.expected) << c.name;
        EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(c.index, c.index)}) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, DoubleClickDeletes) {
    // The last column lists the expected notifications: a deletion reports the point's index in
    // the low word and 0 in the high word, and a refused one reports nothing. With the minimum at
    // 6, the six points cannot become fewer.
    struct Case {
        const char* name;
        int x, y;
        int minPoints;
        size_t count;
        std::vector<LPARAM> notices;
    } cases[] = {
        {"inner point", 200, 50, 2, 5, {MAKELONG(2, 0)}},
        {"first point", 0, 20, 2, 6, {}},
        {"last point", 498, 80, 2, 6, {}},
        {"at the minimum count", 200, 50, 6, 6, {}},
    };
    for (const Case& c : cases) {
        SetPoints(kSix);
        Send(ENVM_SETMINPOINTS, 0, c.minPoints);
        // Windows delivers a full click before the double-click message, so the test sends one
        // too.
        Mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, c.x, c.y);
        // Throws away whatever that first click reported.
        Notices(ENVN_CHANGED);
        Mouse(WM_LBUTTONDBLCLK, c.x, c.y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, c.x, c.y);
        EXPECT_EQ(Curve().size(), c.count) << c.name;
        EXPECT_EQ(Notices(ENVN_CHANGED), c.notices) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, RightClickDeletes) {
    SetPoints(kSix);
    Key(VK_TAB, true);  // selects point 0
    Mouse(WM_RBUTTONDOWN, 300, 60);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(400,50)(800,30)(1000,20)");
    // Here the low word is 0, the index of the selected point, and the high word is 3, the index
    // of the deleted one.
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(0, 3)});
    Mouse(WM_RBUTTONDOWN, 250, 10);  // beside the points
    Mouse(WM_RBUTTONDOWN, 0, 20);    // the first point
    EXPECT_EQ(Curve().size(), 5u);
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());
}

TEST_F(EnvelopeEditorTest, EscapeUndoesADrag) {
    struct Case {
        const char* name;
        bool block;
    } cases[] = {{"point drag", false}, {"block drag", true}};
    for (const Case& c : cases) {
        SetPoints(kSix);
        if (c.block) {
            // Selects a block first, so the press on point 2 below moves points 1 to 4 together
            // instead of the one point.
            Drag(90, 10, 410, 90);  // rubber band over points 1..4
        }
        Notices(ENVN_CHANGED);
        Mouse(WM_LBUTTONDOWN, 200, 50, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 230, 20, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 250, 30, MK_LBUTTON);
        // Makes sure that the drag changed something; otherwise the comparison after Escape would
        // prove nothing.
        ASSERT_NE(Text(Curve()), Text(kSix)) << c.name;
        Send(WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_EQ(Text(Curve()), Text(kSix)) << c.name;
        const std::vector<LPARAM> notices = Notices(ENVN_CHANGED);
        ASSERT_FALSE(notices.empty()) << c.name;
        // The first notification after Escape carries -1 instead of a pair of indexes.
        EXPECT_EQ(notices.front(), -1) << c.name;
        // The key-down restores the curve but keeps the mouse; the capture is given up at the
        // key-up. Both messages are needed to end the drag completely.
        EXPECT_EQ(GetCapture(), editor_) << c.name;
        Send(WM_KEYUP, VK_ESCAPE, 0xC0000001);
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        // A later move must not pick the drag up again.
        Mouse(WM_MOUSEMOVE, 300, 10);
        EXPECT_EQ(Text(Curve()), Text(kSix)) << c.name;
    }
}

// Keys that would edit the curve or move the selection are refused while a
// drag holds a point, so Escape still restores the dragged points; a new
// curve from the host ends the drag, and Escape then leaves it alone.
TEST_F(EnvelopeEditorTest, EditsDuringADragAreRefusedOrEndIt) {
    struct KeyCase {
        const char* name;
        WPARAM key;
        bool ctrl, shift;
    } const keys[] = {{"Insert", VK_INSERT, false, false},    {"Delete", VK_DELETE, false, false},
                      {"Ctrl+A", 'A', true, false},           {"Ctrl+Shift+A", 'A', true, true},
                      {"Ctrl+Shift+Tab", VK_TAB, true, true}, {"Shift+End", VK_END, false, true}};
    for (const KeyCase& k : keys) {
        SetPoints(kSix);
        Drag(90, 10, 410, 90);  // rubber band over points 1..4
        Mouse(WM_LBUTTONDOWN, 200, 50, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 230, 20, MK_LBUTTON);
        // The curve in the middle of the drag. A refused key has to leave exactly this state.
        const std::string dragged = Text(Curve());
        Key(k.key, k.ctrl, k.shift);
        EXPECT_EQ(Text(Curve()), dragged) << k.name;
        Send(WM_KEYDOWN, VK_ESCAPE, 1);
        // Getting the starting curve back also shows that the refused key did not disturb the
        // points saved at the press.
        EXPECT_EQ(Text(Curve()), Text(kSix)) << k.name;
        Send(WM_KEYUP, VK_ESCAPE, 0xC0000001);
    }
    for (UINT replace : {ENVM_RESET, ENVM_NORMALIZE}) {
        SetPoints(kSix);
        Mouse(WM_LBUTTONDOWN, 200, 50, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 230, 20, MK_LBUTTON);
        Send(replace, 0, 0);
        // The host's message ends the drag at once, without a button release or a key.
        EXPECT_NE(GetCapture(), editor_) << replace;
        const std::string replaced = Text(Curve());
        Send(WM_KEYDOWN, VK_ESCAPE, 1);
        Send(WM_KEYUP, VK_ESCAPE, 0xC0000001);
        Mouse(WM_MOUSEMOVE, 300, 10);
        EXPECT_EQ(Text(Curve()), replaced) << replace;
    }
}

TEST_F(EnvelopeEditorTest, RubberBandThenCtrlUp) {
    SetPoints(kSix);
    // Points 2..4 lie at (200, 50), (300, 60), (400, 70); the band starts off the curve.
    Drag(420, 45, 190, 75);
    // Ctrl with an arrow moves the selected points by one unit: Up adds 1 to their levels, Right
    // adds 1 to their times. The selection stays, so the second key moves the same points 2 to 4.
    Key(VK_UP, true);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(400,51)(600,41)(800,31)(1000,20)");
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(2, 4)});
    Key(VK_RIGHT, true);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(401,51)(601,41)(801,31)(1000,20)");
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(2, 4)});
}

TEST_F(EnvelopeEditorTest, BlockDragWithTheMouse) {
    SetPoints(kSix);
    Drag(190, 70, 320, 45);  // points 2 and 3
    Notices(ENVN_CHANGED);
    // 100 pixels left is 200 time units: point 2 lands on point 1's time and swallows it.
    Mouse(WM_LBUTTONDOWN, 300, 60, MK_LBUTTON);
    // The pointer also rises by 5 pixels, so the levels grow by 5: 50 becomes 55 and 40 becomes
    // 45. Point 3 goes from time 600 to 400.
    Mouse(WM_MOUSEMOVE, 200, 55, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 200, 55);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,55)(400,45)(800,30)(1000,20)");
    // The indexes are those after the merge: with old point 1 gone, the dragged points are now 1
    // and 2.
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(1, 2)});
}

// With the minimum count at the capacity a press on the curve cannot insert:
// the segment's two points move as a block for that one drag.
TEST_F(EnvelopeEditorTest, FixedCountCurveMovesTheSegment) {
    ASSERT_EQ(Send(ENVM_SETCAPACITY, 0, 4), 4);
    // With minimum and capacity both at 4 the number of points is fixed: none can be added and
    // none removed.
    ASSERT_EQ(Send(ENVM_SETMINPOINTS, 0, 4), 4);
    SetPoints({{0, 80}, {200, 60}, {600, 40}, {1000, 20}});
    // Segment 1 runs from (100, 40) to (300, 60); at x 200 the curve is at y 50.
    Mouse(WM_LBUTTONDOWN, 200, 50, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 200, 40, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 200, 40);
    // Ten pixels up add 10 to the levels of points 1 and 2. Their times stay, since the pointer
    // did not move sideways.
    EXPECT_EQ(Text(Curve()), "(0,80)(200,70)(600,50)(1000,20)");
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(1, 2)});
    // The selection lasted only for the drag: a nudge now moves nothing.
    Key(VK_UP, true);
    EXPECT_EQ(Text(Curve()), "(0,80)(200,70)(600,50)(1000,20)");
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());
}

TEST_F(EnvelopeEditorTest, SelectAllThenDeleteChangesNothing) {
    SetPoints(kSix);
    Key('A', true);
    // With the whole curve selected, ends included, Delete leaves it as it is and posts nothing.
    Key(VK_DELETE);
    EXPECT_EQ(Text(Curve()), Text(kSix));
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());

    // Ctrl+Shift+A drops the selection, so the two Tabs count from the start: the first selects
    // point 0 and the second point 1. Shift+Right then extends the selection to point 2.
    Key('A', true, true);
    Key(VK_TAB, true);
    Key(VK_TAB, true);
    Key(VK_RIGHT, false, true);  // points 1..2
    Key(VK_DELETE);
    EXPECT_EQ(Text(Curve()), "(0,80)(600,40)(800,30)(1000,20)");
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(1, 0)});
}

TEST_F(EnvelopeEditorTest, InsertKey) {
    SetPoints(kSix);
    Key(VK_TAB, true);
    Key(VK_TAB, true);  // point 1 at (100, 40)
    Key(VK_INSERT);
    // The new point is placed relative to the selected one, 20 time units later and one level
    // higher. It is not on the old line, which passes level 59 at time 220.
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(220,61)(400,50)(600,40)(800,30)(1000,20)");
    // The low word is 1, the point that was selected, and the high word 2, the new one.
    EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>{MAKELONG(1, 2)});
}

TEST_F(EnvelopeEditorTest, LimitDrag) {
    Send(ENVM_SETLIMITMODE, 1, 0);
    Send(ENVM_SETLIMIT, 0, 1000);
    SetPoints(kSix);
    // The limit line is drawn at 1000 * 499 / 1000 = 499.
    Mouse(WM_LBUTTONDOWN, 498, 30, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), editor_);
    // The limit follows the pointer to x = 400 and then to x = 350, which is time 700.
    Mouse(WM_MOUSEMOVE, 400, 30, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 350, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 350, 30);
    // Point (800,30) falls beyond the new limit and is gone. The last point keeps its level 20 and
    // moves to 700.
    EXPECT_EQ(Text(Curve()), "(0,80)(200,60)(400,50)(600,40)(700,20)");
    // The two moves lead to one notification with the final time. The cut curve is not reported as
    // a change of its own.
    EXPECT_EQ(Notices(ENVN_LIMITCHANGED), std::vector<LPARAM>{700});
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());
}

TEST_F(EnvelopeEditorTest, HoverAndChangesDuringADrag) {
    SetPoints(kSix);
    Send(ENVM_SETHOVERTARGET, 0, reinterpret_cast<LPARAM>(host_));
    Mouse(WM_MOUSEMOVE, 150, 30);
    EXPECT_EQ(Notices(ENVN_HOVER), std::vector<LPARAM>{MAKELONG(300, 70)});
    // A pointer outside the client area is held at its edge, so the values stay within time 1000
    // and level 100.
    Mouse(WM_MOUSEMOVE, 600, -20);
    EXPECT_EQ(Notices(ENVN_HOVER), std::vector<LPARAM>{MAKELONG(1000, 100)});

    // Quiet: no changes while dragging; otherwise one per move.
    for (bool quiet : {true, false}) {
        SetPoints(kSix);
        Send(ENVM_SETCHANGETARGET, quiet ? 1 : 0, reinterpret_cast<LPARAM>(host_));
        Mouse(WM_LBUTTONDOWN, 200, 50, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 210, 30, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, 220, 20, MK_LBUTTON);
        // During a drag the hover reports the pressed point before each move.
        EXPECT_EQ(Notices(ENVN_HOVER), (std::vector<LPARAM>{MAKELONG(400, 50), MAKELONG(420, 70)}));
        Mouse(WM_LBUTTONUP, 220, 20);
        // Without quiet, the two moves and the release each report a change; with it, the release
        // alone does.
        const size_t expected = quiet ? 1 : 3;
        EXPECT_EQ(Notices(ENVN_CHANGED), std::vector<LPARAM>(expected, MAKELONG(2, 2))) << quiet;
    }
}

TEST_F(EnvelopeEditorTest, ReadOnlyChangesNothing) {
    SetPoints(kSix);
    Send(ENVM_SETREADONLY, 1, 0);
    // Other tests show that these inputs insert a point, delete one and move the selected points.
    // Read-only has to stop all of them, and the press may not even take the mouse.
    Mouse(WM_LBUTTONDOWN, 150, 45, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 45);
    Mouse(WM_RBUTTONDOWN, 200, 50);
    Key('A', true);
    Key(VK_UP, true);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Text(Curve()), Text(kSix));
    EXPECT_TRUE(Notices(ENVN_CHANGED).empty());
}

TEST_F(EnvelopeEditorTest, CursorsFollowThePointer) {
    SetPoints(kSix);
    // Index 3 is the point (600,40), drawn at (300, 60). The lock outlasts the second SetPoints
    // below, or that point would get the cursor of an unlocked one.
    Send(ENVM_LOCKPOINT, 1, 3);
    Send(ENVM_SETLIMITMODE, 1, 0);
    Send(ENVM_SETLIMIT, 0, 1000);
    SetPoints(kSix);
    struct Case {
        const char* name;
        int x, y;
        HCURSOR cursor;
    } cases[] = {
        {"unlocked point", 200, 50, CtlLib_GetCursor(105)},
        {"locked point", 300, 60, LoadCursor(nullptr, IDC_ARROW)},
        {"curve", 150, 45, CtlLib_GetCursor(106)},
        {"limit line", 499, 20, LoadCursor(nullptr, IDC_SIZEWE)},
        {"elsewhere", 250, 10, LoadCursor(nullptr, IDC_ARROW)},
    };
    // If the library's cursor were the plain arrow, the cases below could not tell an unlocked
    // point from a locked one.
    ASSERT_NE(CtlLib_GetCursor(105), LoadCursor(nullptr, IDC_ARROW));
    for (const Case& c : cases) {
        POINT p = {c.x, c.y};
        ClientToScreen(editor_, &p);
        // WM_SETCURSOR carries no coordinates, so the real pointer has to be moved to the spot
        // being tested.
        SetCursorPos(p.x, p.y);
        // Clears the cursor, so that the one found afterwards was set by this message and is not
        // left from the previous case.
        SetCursor(nullptr);
        Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(editor_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.cursor) << c.name;
    }
}

TEST_F(EnvelopeEditorTest, PaintsGridLimitLineAndHandles) {
    Send(ENVM_SETLIMITMODE, 1, 0);
    Send(ENVM_SETLIMIT, 0, 900);
    SetPoints(kSix);  // ends at (900, 20), drawn at (450, 80); the limit line at 900 * 499 / 1000 = 449
    Key(VK_TAB, true);
    Key(VK_TAB, true);
    Key(VK_TAB, true);  // point 2 at (200, 50) selected
    const ClientCapture pixels = Capture();
    // The grid samples lie away from the curve, so nothing but the grid can colour them. The lines
    // run at a quarter, half and three quarters: x = 125, 250 and 375, y = 25, 50 and 75. The
    // selected handle is sampled at both sides, x = 195 and 204.
    struct Case {
        const char* name;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {"centre level line", 460, 50, kGrid},
        {"upper quarter line", 60, 25, kGrid},
        {"lower quarter line", 30, 75, kGrid},
        {"centre time line", 250, 90, kGrid},
        {"left quarter time line", 125, 90, kGrid},
        {"right quarter time line", 375, 30, kGrid},
        {"background", 460, 10, kWhite},
        {"limit line", 449, 5, kRed},
        {"limit line, second pixel", 450, 5, kRed},
        {"right of the limit line", 451, 5, kWhite},
        {"curve", 50, 30, kBlack},
        {"unselected handle", 95, 37, kBlack},
        {"selected handle", 195, 46, kRed},
        {"selected handle, right edge", 204, 46, kRed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixels.At(c.x, c.y), c.colour) << c.name;
    }

    // The style is changed on the living window, and the repaint in Capture shows the result. With
    // centre lines alone, the quarter lines turn back into background.
    SetWindowLongA(editor_, GWL_STYLE, GetWindowLongA(editor_, GWL_STYLE) | ENVS_CENTERLINES);
    const ClientCapture centre = Capture();
    EXPECT_EQ(centre.At(460, 50), kGrid);
    EXPECT_EQ(centre.At(250, 90), kGrid);
    EXPECT_EQ(centre.At(60, 25), kWhite);
    EXPECT_EQ(centre.At(125, 90), kWhite);
    // The old grid bits are masked out before the new ones are set, because the grid styles share
    // one field.
    SetWindowLongA(editor_, GWL_STYLE, (GetWindowLongA(editor_, GWL_STYLE) & ~ENVS_GRIDMASK) | ENVS_NOGRID);
    const ClientCapture none = Capture();
    EXPECT_EQ(none.At(460, 50), kWhite);
    EXPECT_EQ(none.At(250, 90), kWhite);
    // The limit line does not belong to the grid and stays when the grid is switched off.
    EXPECT_EQ(none.At(449, 5), kRed);

    EnableWindow(editor_, FALSE);
    const ClientCapture disabled = Capture();
    EXPECT_EQ(disabled.At(50, 30), kWhite) << "no curve";
    EXPECT_EQ(disabled.At(449, 5), kWhite) << "no limit line";
}

// Counts the client pixels in which two pictures differ; 0 means that they are identical.
int Differences(const ClientCapture& a, const ClientCapture& b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            n += a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
    }
    return n;
}

// The overlay is erased and drawn piecewise while the mouse moves: what the
// window shows then must be what a full repaint shows.
TEST_F(EnvelopeEditorTest, DragsLeaveNoTrails) {
    // The last two numbers describe what may differ. A drag that is still going on keeps its
    // overlay, which the repaint after Escape no longer shows: two columns of full height for the
    // limit line, or one pixel for a band shrunk to its starting point.
    struct Case {
        const char* name;
        int pressX, pressY;
        bool release;
        bool limitMode;
        int remaining;  // pixels of the line or band drawn at the press position
        bool selected;  // a press that ends a selection repaints the control mid-drag
    } cases[] = {
        {"inserting and dragging a point", 150, 45, true, false, 0, false},
        {"dragging the last point", 498, 80, true, false, 0, false},
        // The limit line is at 700 * 499 / 1000 = 349; the drag line covers 350..351.
        {"a limit drag moving back", 350, 30, false, true, 2 * kHeight, false},
        {"a rubber band moving back", 250, 5, false, false, 1, false},
        {"a rubber band over a repaint", 250, 5, false, false, 1, true},
    };
    for (const Case& c : cases) {
        Send(ENVM_SETLIMITMODE, c.limitMode, 0);
        Send(ENVM_SETLIMIT, 0, 700);
        // Sent directly, because in limit mode the curve is cut at 700 to five points and the
        // count check in SetPoints would fail.
        Send(ENVM_SETPOINTS, kSix.size(), reinterpret_cast<LPARAM>(kSix.data()));
        if (c.selected) {
            Key('A', true);
        }
        // The picture is not used. The call brings the window fully up to date, so that later
        // differences come from the drag.
        Capture();
        Mouse(WM_LBUTTONDOWN, c.pressX, c.pressY, MK_LBUTTON);
        for (int i = 0; i < 6; ++i) {
            // The path goes 9 pixels left and 6 down per step, starting on the press itself, and
            // ends 45 left and 30 down.
            Mouse(WM_MOUSEMOVE, c.pressX - 9 * i, c.pressY + 6 * i, MK_LBUTTON);
            if (i == 2) {
                // Lets a pending paint happen halfway through the drag, while the overlay is on
                // the window. Overlay and repaint then have to fit together.
                UpdateWindow(editor_);
            }
        }
        if (c.release) {
            Mouse(WM_LBUTTONUP, c.pressX - 45, c.pressY + 30);
        } else {
            // Going back to the press position shrinks the overlay to its smallest, so anything
            // beyond the allowed rest is a trail.
            Mouse(WM_MOUSEMOVE, c.pressX, c.pressY, MK_LBUTTON);
        }
        // Taken without a repaint and before the next Capture, since repainting would wipe out the
        // trails being looked for.
        const ClientCapture shown = Capture(false);
        if (!c.release) {
            // Ends the unfinished drag, so that the full repaint shows the control without any
            // overlay.
            Send(WM_KEYDOWN, VK_ESCAPE, 1);
            Send(WM_KEYUP, VK_ESCAPE, 0xC0000001);
        }
        const ClientCapture painted = Capture();
        EXPECT_LE(Differences(shown, painted), c.remaining) << c.name;
        Send(ENVM_SETLIMITMODE, 0, 0);
    }
}

// Another window taking the mouse mid-drag, as a dialog or a menu opening
// does, ends the drag: nothing of its overlay stays on the control, and
// points it moved stay where they are shown and are reported.
TEST_F(EnvelopeEditorTest, LosingTheCaptureEndsTheDrag) {
    struct Case {
        const char* name;
        bool block;
        bool limitMode;
        int pressX, pressY, toX, toY;
        const char* moved;  // the curve after the drag; nullptr: unchanged and nothing reported
        LPARAM words;
    } cases[] = {
        {"point drag", false, false, 100, 40, 100, 70, "(0,80)(200,30)(400,50)(600,40)(800,30)(1000,20)",
         MAKELONG(1, 1)},
        {"block drag", true, false, 200, 50, 200, 45, "(0,80)(200,65)(400,55)(600,45)(800,35)(1000,20)",
         MAKELONG(1, 4)},
        {"rubber band", false, false, 250, 5, 150, 60, nullptr, 0},
        // The limit line is at 700 * 499 / 1000 = 349.
        {"limit drag", false, true, 350, 30, 300, 30, nullptr, 0},
    };
    for (const Case& c : cases) {
        Send(ENVM_SETLIMITMODE, c.limitMode, 0);
        Send(ENVM_SETLIMIT, 0, 700);
        Send(ENVM_SETPOINTS, kSix.size(), reinterpret_cast<LPARAM>(kSix.data()));  // cut at the limit in limit mode
        if (c.block) {
            Drag(90, 10, 410, 90);  // rubber band over points 1..4
        }
        // The focus is set before the first picture, so that a focus rectangle cannot make the
        // later ones differ.
        SetFocus(editor_);
        const std::string unchanged = Text(Curve());
        const ClientCapture before = Capture();
        // Drops the notifications posted so far, so the list at the end holds what the interrupted
        // drag reported.
        Notices(ENVN_CHANGED);
        Mouse(WM_LBUTTONDOWN, c.pressX, c.pressY, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, (c.pressX + c.toX) / 2, (c.pressY + c.toY) / 2, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, c.toX, c.toY, MK_LBUTTON);
        // Giving the capture to the host makes Windows tell the editor that it lost the mouse.
        // Releasing it afterwards leaves no window with the capture.
        SetCapture(host_);
        ReleaseCapture();
        Mouse(WM_MOUSEMOVE, c.pressX, c.pressY, MK_LBUTTON);  // no longer the editor's
        // The order matters: first the window as the editor left it, then a full repaint to
        // compare it with.
        const ClientCapture shown = Capture(false);
        const ClientCapture painted = Capture();
        EXPECT_EQ(Differences(shown, painted), 0) << c.name;
        // An interrupted drag is kept and not undone as with Escape: the point stays at level 30,
        // and the block stays 5 levels higher.
        EXPECT_EQ(Text(Curve()), c.moved != nullptr ? c.moved : unchanged) << c.name;
        if (c.moved == nullptr) {
            EXPECT_EQ(Differences(before, painted), 0) << c.name << ": nothing of the drag is drawn";
        }
        EXPECT_EQ(Notices(ENVN_CHANGED), c.moved != nullptr ? std::vector<LPARAM>{c.words} : std::vector<LPARAM>{})
            << c.name;
        // An interrupted limit drag reports no new limit, and the curve is not cut.
        EXPECT_TRUE(Notices(ENVN_LIMITCHANGED).empty()) << c.name;
        Send(ENVM_SETLIMITMODE, 0, 0);
    }
}

TEST_F(EnvelopeEditorTest, PaintsTheBackdropAndTheDiagonal) {
    SetPoints(kSix);
    HDC screen = GetDC(nullptr);
    // Half green and half blue, 100 x 20 pixels. Stretched to 500 x 100 the colours meet at x =
    // 250, so the samples at 240 and 260 lie on either side.
    HBITMAP backdrop = CreateCompatibleBitmap(screen, 100, 20);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, backdrop);
    const RECT left = {0, 0, 50, 20};
    const RECT right = {50, 0, 100, 20};
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160));
    FillRect(dc, &left, green);
    FillRect(dc, &right, blue);
    // The bitmap is taken out of the device context before it is handed over, because a bitmap can
    // be selected into just one context at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(green);
    DeleteObject(blue);
    ReleaseDC(nullptr, screen);
    Send(ENVM_SETBACKDROP, 0, reinterpret_cast<LPARAM>(backdrop));  // owned by the editor from here

    const ClientCapture pixels = Capture();
    EXPECT_EQ(pixels.At(240, 10), RGB(0, 160, 0));  // the backdrop is stretched over the client area
    EXPECT_EQ(pixels.At(260, 10), RGB(0, 0, 160));

    Send(ENVM_SETBACKDROP, 0, 0);
    Send(ENVM_SETDIAGONAL, 1, 0);
    const ClientCapture diagonal = Capture();
    int dotted = 0;
    for (int x = 10; x < 30; ++x) {  // the diagonal runs from (0, 99) to (499, 0)
        const int y = 99 - x * 99 / 499;
        // A dot counts when it is in the computed row or one beside it, which allows for another
        // way of rounding the line. No grid line crosses this corner, so the grid colour here can
        // come from the diagonal alone.
        dotted += diagonal.At(x, y - 1) == kGrid || diagonal.At(x, y) == kGrid || diagonal.At(x, y + 1) == kGrid;
    }
    // Of 20 columns, more than 4 but fewer than 20 have a dot: the line is there, and it is dotted
    // instead of solid.
    EXPECT_GT(dotted, 4);
    EXPECT_LT(dotted, 20);
}

TEST_F(EnvelopeEditorTest, EditorClassRegistration) {
    EXPECT_TRUE(EnvelopeEditor_RegisterClass(Self(), "KvEnvelopeSecond"));
    // The name is taken now, so a second registration has to fail.
    EXPECT_FALSE(EnvelopeEditor_RegisterClass(Self(), "KvEnvelopeSecond"));
    HWND second = CreateWindowExA(0, "KvEnvelopeSecond", "", WS_CHILD, 0, 0, 50, 50, host_, nullptr, Self(), nullptr);
    ASSERT_NE(second, nullptr);
    // A new editor has room for 2 points until the host sets a capacity, which the fixture does
    // for its own editor in SetUp.
    EXPECT_EQ(SendMessageA(second, ENVM_GETCAPACITY, 0, 0), 2);
    DestroyWindow(second);
    EnvelopeEditor_UnregisterClass(Self(), "KvEnvelopeSecond");
    WNDCLASSA info;
    // Unregistering reports nothing here, so the test asks Windows whether the class still exists.
    // The window was destroyed first, as it would have kept the class alive.
    EXPECT_FALSE(GetClassInfoA(Self(), "KvEnvelopeSecond", &info));
}

}  // namespace
