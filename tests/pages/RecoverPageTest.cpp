// The Recover page in the property frame: its boxes, the test-file list and
// the recovery options stored in the filter.
#include "tests/pages/PageFrame.h"

#include "resources/PageResources.h"
#include "tests/soundfile/WaveFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Zero-based, so this is the last of the four pages.
constexpr int kRecoverPageIndex = 3;
constexpr int kResetPresetCommand = 40500;

// Opens the Recover page before each test, so page_ and frame_ are ready in the test bodies. The
// tests act on the page's controls and read the result back through the filter's interface, which
// shows that a value was stored and not merely displayed.
class RecoverPage : public PageTest {
protected:
    void SetUp() override { Open(kRecoverPageIndex); }

    std::string Recorded() {
        // Starts empty, so a getter that writes nothing reads as "".
        char text[MAX_PATH] = "";
        frame_.Control()->GetRecordedFile(text);
        return text;
    }
};

TEST_F(RecoverPage, BoxesStoreTheirTextWhenLeft) {
    // WM_SETTEXT clears an edit control's modified flag, so the next message has to set it again
    // to look like typing.
    SendBounded(GetDlgItem(page_, IDC_RECORDED_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("C:\\takes\\room.wav"));
    SendBounded(GetDlgItem(page_, IDC_RECORDED_EDIT), EM_SETMODIFY, TRUE, 0);  // as typing leaves it
    SendCommand(page_, IDC_RECORDED_EDIT, EN_CHANGE);
    EXPECT_EQ(Recorded(), "") << "typing alone stores nothing";
    SendCommand(page_, IDC_RECORDED_EDIT, EN_KILLFOCUS);
    EXPECT_EQ(Recorded(), "C:\\takes\\room.wav");

    TypeAndLeave(page_, IDC_OUTPUT_EDIT, "C:\\impulses\\room.wav");
    char text[MAX_PATH] = "";
    frame_.Control()->GetImpulseOutputFile(text);
    EXPECT_STREQ(text, "C:\\impulses\\room.wav");
}

TEST_F(RecoverPage, TestFileGoesToTheTopOfItsList) {
    // Four letters are not a complete wave file, yet the name is expected in the list. The
    // contrast with the missing file below is whether the file exists.
    const std::string sweep = scratch_.Write("sweep.wav", wavefixtures::Text("RIFF"));
    TypeAndLeave(page_, IDC_TEST_FILE_COMBO, sweep.c_str());
    char text[MAX_PATH] = "";
    frame_.Control()->GetTestFile(text);
    EXPECT_EQ(text, sweep);
    EXPECT_EQ(ComboItem(page_, IDC_TEST_FILE_COMBO, 0), sweep);

    const std::string missing = scratch_.Path("missing.wav");
    TypeAndLeave(page_, IDC_TEST_FILE_COMBO, missing.c_str());
    // The same buffer is used again, so the comparison also fails if the getter leaves the earlier
    // name in it.
    frame_.Control()->GetTestFile(text);
    EXPECT_EQ(text, missing) << "stored even when it is not there";
    EXPECT_EQ(ComboItem(page_, IDC_TEST_FILE_COMBO, 0), sweep) << "a missing file is never listed";
}

// Counts the visible top-level windows of the whole desktop, those of other programs included. The
// result only has meaning as a difference between two calls.
int VisibleTopWindows() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            *reinterpret_cast<int*>(param) += IsWindowVisible(window) ? 1 : 0;
            // TRUE keeps the enumeration going to the last window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST_F(RecoverPage, HelpWithoutTheHelpFileOpensNothing) {
    const int before = VisibleTopWindows();
    HELPINFO help = {};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = IDC_RECORDED_EDIT;
    help.hItemHandle = GetDlgItem(page_, IDC_RECORDED_EDIT);
    SendBounded(page_, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    help.iCtrlId = IDC_RECOVER_HEADER;
    SendBounded(page_, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    SendCommand(page_, 41000, 0);
    // A help viewer would need time to put up its window, and counting at once could miss it.
    Sleep(2000);
    EXPECT_EQ(VisibleTopWindows(), before) << "no help viewer and no message box";
}

TEST_F(RecoverPage, ModesAndTheResetPreset) {
    int32_t value = 0;
    // The stored mode is the control ID of the chosen radio button, so the value is compared with
    // the same constant that was clicked.
    ClickButton(page_, IDC_MODE_AUTO_SPIKES);
    frame_.Control()->GetRecoveryMode(&value);
    EXPECT_EQ(value, IDC_MODE_AUTO_SPIKES);
    ClickButton(page_, IDC_MODE_NO_SPIKES);
    frame_.Control()->GetRecoveryMode(&value);
    EXPECT_EQ(value, IDC_MODE_NO_SPIKES);
    ClickButton(page_, IDC_REMOVE_LOW_FREQS);
    frame_.Control()->GetRemoveLowFreqs(&value);
    // The box's state before the click is not assumed. Whatever it was, the filter must agree with
    // what the box shows now.
    EXPECT_EQ(value, IsDlgButtonChecked(page_, IDC_REMOVE_LOW_FREQS) == BST_CHECKED ? 1 : 0);
    // A second click clears the option if the first one set it. The preset below then has
    // something to change.
    if (value) {
        ClickButton(page_, IDC_REMOVE_LOW_FREQS);
    }
    frame_.Control()->GetRemoveLowFreqs(&value);
    ASSERT_EQ(value, 0);

    // The page now stands at "no spikes" with the option off, so both settings must move. The old
    // radio button has to go out as well, and the filter must hold the new mode.
    SendCommand(page_, kResetPresetCommand, 0);
    EXPECT_EQ(IsDlgButtonChecked(page_, IDC_MODE_END_SPIKES), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, IDC_MODE_NO_SPIKES), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page_, IDC_REMOVE_LOW_FREQS), BST_CHECKED);
    frame_.Control()->GetRecoveryMode(&value);
    EXPECT_EQ(value, IDC_MODE_END_SPIKES);
}

}  // namespace
