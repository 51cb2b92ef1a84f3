/*
 * Checks that the window classes of the control library and the envelope editor exist as long as
 * some filter object does, and go with the last one. Both tests create two filters, release the
 * first, use a real window to prove that the class still works, and release the second. The
 * windows must be destroyed before that last release, because Windows does not unregister a class
 * that still has a window.
 */
#include "controls/CtlLibConstants.h"
#include "controls/CtlLibMetrics.h"
#include "controls/EnvelopeEditor.h"
#include "filter/ConvoFilter.h"
#include "module/ModuleLifetime.h"

#include <gtest/gtest.h>

namespace {

ConvoFilter* NewFilter() {
    HRESULT hr = S_OK;
    CUnknown* created = ConvoFilter::CreateInstance(nullptr, &hr, CtlLib_ReadMetricClamped);
    if (created == nullptr) {
        return nullptr;
    }
    // This reference is the caller's, who gives it back with NonDelegatingRelease.
    created->NonDelegatingAddRef();
    return static_cast<ConvoFilter*>(created);
}

bool FaderClassRegistered() {
    WNDCLASSA info = {};
    return GetClassInfoA(GetModuleHandleA(nullptr), CTL_FADER_CLASS, &info) != FALSE;
}

// Rows of the fader's inner channel column painted in the window-frame
// colour: the thumb's top and bottom edges among them.
int FrameRows(HWND fader) {
    InvalidateRect(fader, nullptr, FALSE);
    // Forces the paint to happen now, so the pixels read below are current.
    UpdateWindow(fader);
    HDC dc = GetDC(fader);
    int rows = 0;
    // Covers the full height of the 14 by 150 faders made below; column 7 is their middle.
    for (int y = 0; y < 150; ++y) {
        rows += GetPixel(dc, 7, y) == GetSysColor(COLOR_WINDOWFRAME);
    }
    ReleaseDC(fader, dc);
    return rows;
}

// Linked into this program, the module's objects register the window classes
// for the program itself, from the first object to the last.
TEST(ConvoFilterControls, OnlyTheLastFilterTakesTheControlLibraryAway) {
    AttachModule(GetModuleHandleA(nullptr));
    // Needs a start with no filter alive: one left over from elsewhere in the program would keep
    // the class registered.
    ASSERT_FALSE(FaderClassRegistered());
    ConvoFilter* first = NewFilter();
    ConvoFilter* second = NewFilter();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HWND fader = CreateWindowExA(0, CTL_FADER_CLASS, "", WS_POPUP | WS_VISIBLE | 0x0001, 40, 40, 14, 150, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(fader, nullptr);
    SendMessageA(fader, RCM_SETPOS, 1, 20);
    const int painted = FrameRows(fader);
    ASSERT_GE(painted, 2);

    first->NonDelegatingRelease();
    EXPECT_TRUE(FaderClassRegistered());
    // The same count as before shows that the thumb is still drawn after the first filter has
    // gone.
    EXPECT_EQ(FrameRows(fader), painted) << "the second filter's fader still paints";
    HWND another = CreateWindowExA(0, CTL_FADER_CLASS, "", WS_POPUP | 0x0001, 0, 0, 14, 150, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(another, nullptr);
    DestroyWindow(another);
    DestroyWindow(fader);

    second->NonDelegatingRelease();
    EXPECT_FALSE(FaderClassRegistered());
}

TEST(ConvoFilterControls, EnvelopeEditorClassLivesWithTheFilters) {
    AttachModule(GetModuleHandleA(nullptr));
    HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA info;
    // Each call also fills info, which the checks on the class's properties then read.
    auto registered = [&] { return GetClassInfoA(module, CTL_CONVO_ENVELOPE_CLASS, &info) != 0; };
    ASSERT_FALSE(registered());
    ConvoFilter* first = NewFilter();
    ConvoFilter* second = NewFilter();
    ASSERT_TRUE(registered());
    EXPECT_EQ(info.lpfnWndProc, EnvelopeEditor_WindowProc);
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(info.cbWndExtra, static_cast<int>(sizeof(void*)));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    first->NonDelegatingRelease();
    EXPECT_TRUE(registered());
    HWND editor =
        CreateWindowExA(0, CTL_CONVO_ENVELOPE_CLASS, "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, module, nullptr);
    ASSERT_NE(editor, nullptr);
    // An answer from the editor shows that its window procedure still works with one filter left.
    EXPECT_EQ(SendMessageA(editor, ENVM_GETCAPACITY, 0, 0), 2);
    DestroyWindow(editor);
    second->NonDelegatingRelease();
    EXPECT_FALSE(registered());
}

}  // namespace
