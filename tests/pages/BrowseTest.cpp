// The pages' Browse buttons with the system's own Open and Save As dialogs,
// answered as the user would: a file typed into the dialog and confirmed, or
// the dialog cancelled.
#include "tests/pages/PageFrame.h"

#include "controls/CtlLibConstants.h"
#include "resources/PageResources.h"
#include "tests/choosers/FreshIni.h"
#include "tests/pages/PageFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pagefixtures::SilentImpulse;

// Presses a Browse button, answers the dialog that opens, and checks that the chosen path shows on
// the page and can be read back from IConvoControl. Cancelling must leave both as they were.
// BrowseAndAnswer carries out the whole exchange, from the click to the page answering again. One
// test goes through the same steps itself, because it needs to see where the keyboard focus
// starts.
constexpr int kGeneralPageIndex = 0;
constexpr int kRecoverPageIndex = 3;
constexpr int kFileNameCombo = 1148;
constexpr int kFileNameEdit = 1152;

// The dialog's file name box: the old style's edit, or the edit inside the
// explorer style's name combo box.
HWND NameEdit(HWND dialog) {
    if (const HWND edit = GetDlgItem(dialog, kFileNameEdit)) {
        return edit;
    }
    const HWND combo = GetDlgItem(dialog, kFileNameCombo);
    // The extended combo box wraps an ordinary one that holds the edit, while a plain combo box
    // holds the edit directly; the next line handles both.
    const HWND inner = FindWindowExA(combo, nullptr, "ComboBox", nullptr);
    return FindWindowExA(inner ? inner : combo, nullptr, "Edit", nullptr);
}

std::vector<std::string> ComboItems(HWND page, int id) {
    std::vector<std::string> items;
    for (int index = 0; ComboItem(page, id, index) != "<none>"; ++index) {
        items.push_back(ComboItem(page, id, index));
    }
    return items;
}

class Browse : public PageTest {
protected:
    // Members of this class are destroyed before those of the base, so without this the INI would
    // go while the frame is still open.
    void TearDown() override { frame_.Close(); }

    // Presses Browse button `button` and answers the dialog titled `title`:
    // `path` typed and confirmed, or the dialog cancelled when it is empty.
    // True once the dialog is gone again.
    bool BrowseAndAnswer(int button, const char* title, const std::string& path) {
        // Posted, because the click opens a modal dialog: a sent message would not return until
        // the dialog had closed, and nothing would be left to answer it.
        PostMessageA(GetDlgItem(page_, button), BM_CLICK, 0, 0);
        const HWND dialog = WaitForDialog(page_, title);
        if (!dialog) {
            ADD_FAILURE() << "no dialog \"" << title << "\"";
            return false;
        }
        if (path.empty()) {
            // The notification a real button click gives its dialog: ID and BN_CLICKED in wParam,
            // the button's window in lParam.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        } else {
            const HWND name = NameEdit(dialog);
            EXPECT_NE(name, nullptr) << title;
            // Sent and not posted, so that the text is in the box before the dialog handles the OK
            // posted next.
            SendBounded(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }
        const bool gone = WaitUntilGone(dialog);
        // The page has finished with the button once it answers again.
        SendBounded(page_, WM_NULL, 0, 0);
        return gone;
    }
    // Takes the getter as a member pointer, so one helper reads any of the path settings. The
    // buffer starts empty, so a getter that writes nothing gives an empty string.
    std::string Text(HRESULT (STDMETHODCALLTYPE IConvoControl::*get)(char*)) const {
        char text[MAX_PATH] = "";
        (frame_.Control()->*get)(text);
        return text;
    }

    // The dialogs remember their folders in the INI: a fresh one per test.
    FreshIni ini_;
};

TEST_F(Browse, ImpulseChosenInTheOpenDialog) {
    const std::string first = scratch_.Write("first.wav", SilentImpulse(44100));  // 1 s
    const std::string hall = scratch_.Write("hall.wav", SilentImpulse(22050));    // 0.5 s
    Open(kGeneralPageIndex, [&](IConvoControl* control) { control->SetImpulseFile(first.c_str()); });
    // The trackbar's end follows the impulse's length in hundredths of a second: 44100 samples
    // last 1 s and give 100, the 22050 of hall.wav last 0.5 s and give 50. Checking it first shows
    // that the later 50 is a change.
    ASSERT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMAX, 0, 0), 100);

    ASSERT_TRUE(BrowseAndAnswer(IDC_BROWSE_IMPULSE, "Open Impulse File", hall));
    EXPECT_TRUE(WaitForText(page_, IDC_IMPULSE_COMBO, hall)) << ControlText(page_, IDC_IMPULSE_COMBO);
    EXPECT_EQ(ComboItem(page_, IDC_IMPULSE_COMBO, 0), hall) << "the chosen file heads the list";
    EXPECT_EQ(Text(&IConvoControl::GetImpulseFile), hall);
    EXPECT_EQ(Value(&IConvoControl::GetImpulsePackaged), 0);
    EXPECT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMAX, 0, 0), 50) << "the page shows the new impulse's length";

    // Taken after the first choice, so the cancel is measured against a list that already has the
    // new file at its head.
    const std::vector<std::string> listed = ComboItems(page_, IDC_IMPULSE_COMBO);
    ASSERT_TRUE(BrowseAndAnswer(IDC_BROWSE_IMPULSE, "Open Impulse File", ""));
    EXPECT_EQ(ControlText(page_, IDC_IMPULSE_COMBO), hall);
    EXPECT_EQ(ComboItems(page_, IDC_IMPULSE_COMBO), listed) << "a cancel changes nothing";
    EXPECT_EQ(Text(&IConvoControl::GetImpulseFile), hall);
    EXPECT_EQ(SendTo(IDC_DECAY_TRACKBAR, RCM_GETMAX, 0, 0), 50);
}

// The Open dialog starts with the keyboard in its file name box: a name typed
// straight away and Enter choose the file.
TEST_F(Browse, TheOpenDialogTakesATypedName) {
    const std::string hall = scratch_.Write("hall.wav", SilentImpulse(22050));
    Open(kGeneralPageIndex);
    // BrowseAndAnswer is not used here: it puts the text straight into the box and would hide a
    // focus that starts elsewhere.
    PostMessageA(GetDlgItem(page_, IDC_BROWSE_IMPULSE), BM_CLICK, 0, 0);
    const HWND dialog = WaitForDialog(page_, "Open Impulse File");
    ASSERT_NE(dialog, nullptr);
    const HWND name = NameEdit(dialog);
    GUITHREADINFO focus = {};
    // GetGUIThreadInfo fails unless the size is filled in.
    focus.cbSize = sizeof focus;
    // The dialog runs on another thread, whose focus GetFocus would not report, so that thread is
    // asked. It is asked repeatedly, as the focus may settle only after the dialog has appeared.
    EXPECT_TRUE(Eventually([&] {
        return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &focus) && focus.hwndFocus == name;
    })) << "the focus is in window "
        << GetDlgCtrlID(focus.hwndFocus);
    for (char c : hall) {
        // The characters go to whichever window has the focus, as real typing would. The cast
        // keeps a character above 127 from being sign-extended.
        SendBounded(focus.hwndFocus, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!WaitUntilGone(dialog)) {
        // A dialog that is still up is cancelled, so that the page is free again for the rest of
        // the test and for closing.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ADD_FAILURE() << "the dialog did not take the typed name";
        WaitUntilGone(dialog);
    }
    SendBounded(page_, WM_NULL, 0, 0);
    EXPECT_EQ(Text(&IConvoControl::GetImpulseFile), hall);
}

TEST_F(Browse, RecoveryFilesChosenInTheirDialogs) {
    const std::string recorded = scratch_.Write("room.wav", SilentImpulse(4410));
    const std::string sweep = scratch_.Write("sweep.wav", SilentImpulse(4410));
    // Only a path, with no file written: this one is a destination and need not exist yet.
    const std::string output = scratch_.Path("recovered.wav");
    const struct {
        int button;
        const char* title;
        int box;
        HRESULT (STDMETHODCALLTYPE IConvoControl::*get)(char*);
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& path;
    } cases[] = {
        {IDC_BROWSE_RECORDED, "Open Recorded File", IDC_RECORDED_EDIT, &IConvoControl::GetRecordedFile, recorded},
        {IDC_BROWSE_TEST_FILE, "Open Sweep File", IDC_TEST_FILE_COMBO, &IConvoControl::GetTestFile, sweep},
        {IDC_BROWSE_OUTPUT, "Dest File", IDC_OUTPUT_EDIT, &IConvoControl::GetImpulseOutputFile, output},
    };
    Open(kRecoverPageIndex);
    for (const auto& c : cases) {
        ASSERT_TRUE(BrowseAndAnswer(c.button, c.title, c.path));
        EXPECT_TRUE(WaitForText(page_, c.box, c.path)) << c.title << ": " << ControlText(page_, c.box);
        EXPECT_EQ(Text(c.get), c.path) << c.title;

        // Read for all three buttons, not just the sweep's own: a cancel in any of the dialogs
        // must leave this list alone.
        const std::vector<std::string> listed = ComboItems(page_, IDC_TEST_FILE_COMBO);
        ASSERT_TRUE(BrowseAndAnswer(c.button, c.title, ""));
        EXPECT_EQ(ControlText(page_, c.box), c.path) << c.title << ", cancelled";
        EXPECT_EQ(Text(c.get), c.path) << c.title << ", cancelled";
        EXPECT_EQ(ComboItems(page_, IDC_TEST_FILE_COMBO), listed) << c.title << ", cancelled";
    }
    EXPECT_EQ(ComboItem(page_, IDC_TEST_FILE_COMBO, 0), sweep) << "the sweep heads its list";
}

}  // namespace
