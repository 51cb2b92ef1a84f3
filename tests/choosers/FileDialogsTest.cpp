// The Open and Save As dialogs of the system, driven from a timer with real
// messages, and what they leave in a fresh INI file.
#include "choosers/FileDialogs.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>

#include <filesystem>

#include "controls/CtlLib.h"
#include "tests/choosers/DialogDriver.h"
#include "tests/choosers/FreshIni.h"
#include "tests/choosers/WindowShot.h"
#include "tests/soundfile/WaveFixtures.h"

namespace {

using namespace wavefixtures;

// Pairs of description and pattern, each ended by a null. The literal's own terminator supplies
// the second null that ends the list.
constexpr char kImpulseFilter[] = "Impulse File (*.wvi;*.wav)\0*.wvi;*.wav\0";
// Type 1 is the WAV pattern and type 2 is all files; in the type combo box they are items 0 and 1.
constexpr char kSaveFilter[] = "Microsoft WAV File (*.wav)\0*.wav\0All Files (*.*)\0*.*\0";
// The titles are passed to the prompt and also given to DialogDriver, which finds the dialog by an
// exact match.
constexpr char kOpenTitle[] = "Open Impulse File";
constexpr char kSaveTitle[] = "Dest File";
// In the Explorer style this combo box is in the child template; in the old style it is in the
// dialog itself.
constexpr int kFolderCombo = 110;
constexpr int kTypeCombo = 1136;

std::string ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    // Cuts before the last backslash, so C:\t\x.exe gives C:\t without a trailing one.
    return folder.substr(0, folder.find_last_of('\\'));
}

// Ignores case, since Windows may return a path in another case than the one it was given.
bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::string FolderOf(HWND dialog) {
    char folder[MAX_PATH] = "";
    // Explorer-style dialogs answer this message; the old-style test reads the folder from control
    // 1088 instead. Without an answer the result is empty.
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return folder;
}

// The file name edit: 1152, or the edit inside the name combo box 1148.
HWND NameEdit(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, 1152)) {
        return edit;
    }
    HWND combo = GetDlgItem(dialog, 1148);
    // The edit may sit two levels down, in a ComboBox inside the control 1148. Without that inner
    // box it is looked for directly under 1148.
    HWND inner = FindWindowExA(combo, nullptr, "ComboBox", nullptr);
    return FindWindowExA(inner != nullptr ? inner : combo, nullptr, "Edit", nullptr);
}

void Press(HWND dialog, int id) {
    // Posted, not sent: the step returns and the driver moves on before the dialog acts. If it
    // were sent, a message box raised by the click would run inside the tick, and the driver skips
    // ticks while one is running.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Picks an item of a combo box as the user would, with its notifications.
void PickComboItem(HWND owner, int id, int item) {
    HWND combo = GetDlgItem(owner, id);
    // CB_SETCURSEL raises no notifications, so the two below are sent by hand. As they are sent
    // and not posted, the owner has handled them when this function returns.
    SendMessageA(combo, CB_SETCURSEL, item, 0);
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// The custom controls of an Explorer-style dialog live in a child dialog, which has the dialog
// window class too. This searches direct children and returns null if there is none.
HWND ChildTemplate(HWND dialog) { return FindWindowExA(dialog, nullptr, "#32770", nullptr); }

// Gives each test two scratch folders, of which only Impulses holds a file, hall.wav. A test
// builds its DialogDriver first and then calls the prompt, which blocks while the driver's timer
// runs the steps; what the steps saw is checked after the prompt has returned.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        CtlLib_Startup(GetModuleHandleA(nullptr));
        impulses_ = dir_.Path("Impulses");
        others_ = dir_.Path("Others");
        std::filesystem::create_directory(impulses_);
        std::filesystem::create_directory(others_);
        hall_ = impulses_ + "\\hall.wav";
        dir_.Write("Impulses\\hall.wav", Wave(Format(1, 1, 44100, 16), Samples16({1, 2, 3})));
    }
    void TearDown() override {
        // The forced style is not part of the fixture, so it would carry over into the next test.
        ForceFileDialogStyle(FileDialogStyle::System);
        CtlLib_Shutdown();
    }

    FreshIni ini_;
    ScratchDir dir_;
    std::string impulses_;
    std::string others_;
    std::string hall_;
};

TEST_F(FileDialogs, ExplorerOpenStartsInTheModuleFolderAndRemembersTheChoice) {
    std::string startFolder;
    // No combo box item has the index -1, so a step that did not run cannot pass the check for 0
    // below.
    LRESULT startType = -1;
    std::string hall = hall_;
    // The driver must exist before the prompt is called, because the prompt returns only when the
    // dialog closes. The step's captures by reference stay valid, since the locals outlive that
    // call.
    DialogDriver driver(kOpenTitle, {[&](HWND dialog) {
                            startFolder = FolderOf(dialog);
                            startType = SendDlgItemMessageA(dialog, kTypeCombo, CB_GETCURSEL, 0, 0);
                            SaveWindowShot(dialog, "open-explorer");
                            SetWindowTextA(NameEdit(dialog), hall.c_str());
                            Press(dialog, IDOK);
                            return true;
                        }});
    char path[MAX_PATH] = "";
    int filterIndex = -1;
    // The prompt returns 0 for a confirmed file and -1 for a cancelled dialog.
    ASSERT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", &filterIndex), 0);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(SameText(startFolder, ProgramFolder())) << startFolder;
    EXPECT_EQ(startType, 0);
    EXPECT_TRUE(SameText(path, hall_)) << path;
    // Counted from 1, while the combo box counts from 0: item 0 above and index 1 here are the
    // same type.
    EXPECT_EQ(filterIndex, 1);
    EXPECT_TRUE(SameText(FreshIni::Read("Halvora", "ImpulseLastDir"), impulses_));
    // The type is stored in a section of its own, under the folder's key with Flt added.
    EXPECT_EQ(FreshIni::Read("Directories", "ImpulseLastDirFlt"), "1");
    EXPECT_TRUE(SameText(FreshIni::Read("MRU Folders", "Dir0"), impulses_)) << FreshIni::Read("MRU Folders", "Dir0");
    // One confirmed file makes one folder entry and no more.
    EXPECT_EQ(FreshIni::Read("MRU Folders", "Dir1"), FreshIni::kAbsent);
}

TEST_F(FileDialogs, CancelLeavesTheSettingsAlone) {
    for (FileDialogStyle style : {FileDialogStyle::Explorer, FileDialogStyle::OldStyle}) {
        ForceFileDialogStyle(style);
        // Built anew in each pass. The driver keeps itself in a static pointer that its destructor
        // clears, so two must not overlap.
        DialogDriver driver(kOpenTitle, {[](HWND dialog) {
                                Press(dialog, IDCANCEL);
                                return true;
                            }});
        char path[MAX_PATH] = "";
        EXPECT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", nullptr), -1);
        EXPECT_TRUE(driver.AllStepsRan());
        // The keys must be missing altogether, not just empty: cancelling writes neither folder,
        // type nor recent folder.
        EXPECT_EQ(FreshIni::Read("Halvora", "ImpulseLastDir"), FreshIni::kAbsent);
        EXPECT_EQ(FreshIni::Read("Directories", "ImpulseLastDirFlt"), FreshIni::kAbsent);
        EXPECT_EQ(FreshIni::Read("MRU Folders", "Dir0"), FreshIni::kAbsent);
    }
}

TEST_F(FileDialogs, ExplorerMruFolderChangesTheFolderWithoutClosing) {
    // The combo box shows Others first, then Impulses.
    FreshIni::Write("MRU Folders", "Dir0", impulses_.c_str());
    // The higher number is shown first, so Dir1 becomes item 0 and Dir0 item 1.
    FreshIni::Write("MRU Folders", "Dir1", others_.c_str());
    FreshIni::Write("Halvora", "ImpulseLastDir", others_.c_str());
    std::string startFolder, reachedFolder;
    // -2 is neither an item nor CB_ERR, which is -1, so a value that was not filled in stands out.
    LRESULT selectedAtStart = -2, selectedAfter = -2;
    const std::string impulses = impulses_;
    DialogDriver driver(
        kOpenTitle, {[&](HWND dialog) {
                         startFolder = FolderOf(dialog);
                         selectedAtStart = SendDlgItemMessageA(ChildTemplate(dialog), kFolderCombo, CB_GETCURSEL, 0, 0);
                         // Item 1 is Impulses, while the dialog starts in Others.
                         PickComboItem(ChildTemplate(dialog), kFolderCombo, 1);
                         return true;
                     },
                     [&](HWND dialog) {
                         // The folder may change only after the first step has ended. Returning
                         // false runs this step again on the next tick, 50 ms later, until the
                         // folder matches or the driver's time limit ends the dialog.
                         if (!SameText(FolderOf(dialog), impulses)) {
                             return false;
                         }
                         reachedFolder = FolderOf(dialog);
                         selectedAfter = SendDlgItemMessageA(ChildTemplate(dialog), kFolderCombo, CB_GETCURSEL, 0, 0);
                         Press(dialog, IDCANCEL);
                         return true;
                     }});
    char path[MAX_PATH] = "";
    EXPECT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", nullptr), -1);
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(SameText(startFolder, others_)) << startFolder;
    EXPECT_EQ(selectedAtStart, 0);
    EXPECT_TRUE(SameText(reachedFolder, impulses_)) << reachedFolder;
    // The selection has followed the folder from item 0 to item 1.
    EXPECT_EQ(selectedAfter, 1);
    // Moving to a listed folder and cancelling adds no third entry.
    EXPECT_EQ(FreshIni::Read("MRU Folders", "Dir2"), FreshIni::kAbsent);
}

// A WAVE file with an INFO list of the given fields and, when dib is given, a
// DISP chunk holding it.
std::string SummaryWave(const ScratchDir& dir, const char* name,
                        std::initializer_list<std::pair<const char*, std::string>> fields, const Bytes& dib = {}) {
    Bytes info;
    // The list type comes first and the field chunks follow it; the LIST header is put around them
    // when the file is written.
    PutId(info, "INFO");
    for (const auto& field : fields) {
        const Bytes chunk = Chunk(field.first, Text(field.second));
        info.insert(info.end(), chunk.begin(), chunk.end());
    }
    Bytes disp;
    // A DISP chunk begins with a clipboard format number, and 8 is CF_DIB. The bitmap follows
    // directly after these four bytes.
    Put32(disp, 8);
    disp.insert(disp.end(), dib.begin(), dib.end());
    // An empty dib leaves the DISP chunk out altogether, rather than writing one that holds just
    // the format number.
    if (dib.empty()) {
        return dir.Write(name, Riff("WAVE", {Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Samples16({1})),
                                             Chunk("LIST", info)}));
    }
    return dir.Write(name, Riff("WAVE", {Chunk("fmt ", Format(1, 1, 8000, 16)), Chunk("data", Samples16({1})),
                                         Chunk("LIST", info), Chunk("DISP", disp)}));
}

// A 16 x 12 24-bit packed DIB: a red, a green and a blue band.
Bytes BandsDib() {
    // A row is 16 x 3 = 48 bytes, already a multiple of 4, so the rows need no padding. Another
    // width could need some.
    constexpr int kW = 16, kH = 12;
    Bytes b;
    // The header's own size: three 32-bit fields, two 16-bit ones and the six zeros below make 12
    // + 4 + 24 = 40 bytes.
    Put32(b, 40);
    Put32(b, kW);
    Put32(b, kH);
    Put16(b, 1);
    Put16(b, 24);
    // Zeros for compression, image size, the two resolutions and the two colour counts, which
    // means uncompressed pixels and no palette before them.
    for (int i = 0; i < 6; ++i) {
        Put32(b, 0);
    }
    for (int row = 0; row < kH; ++row) {
        // Rows 0 to 3 give band 0, rows 4 to 7 band 1 and rows 8 to 11 band 2.
        const int band = row / 4;  // bottom-up: blue, green, red from the bottom
        for (int x = 0; x < kW; ++x) {
            b.push_back(band == 0 ? 0xFF : 0);  // blue
            b.push_back(band == 1 ? 0xFF : 0);  // green
            b.push_back(band == 2 ? 0xFF : 0);  // red
        }
    }
    return b;
}

// Returns true for WM_INITDIALOG alone, which lets the dialog manager set the first focus; every
// other message gets its default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(FileDialogs, PreviewShowsTheSummaryFields) {
    // The host has to be visible: IsWindowVisible is true for a control only when all its parents
    // are visible too.
    HWND host = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
    // Creates the preview template from the test program's own resources, so the fields can be
    // checked without a file dialog.
    HWND child = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1556), host, PlainDialog, 0);
    ASSERT_NE(child, nullptr);
    // Longer than the preview shows: of these 300 characters the cases below expect the first 126.
    const std::string longTitle(300, 'T');
    const std::string full = SummaryWave(
        dir_, "full.wav", {{"INAM", longTitle}, {"IENG", "A. Author"}, {"ICOP", "(c) 2026"}, {"ICMT", "Large hall"}},
        BandsDib());
    const std::string plain = dir_.Write("plain.wav", Wave(Format(1, 1, 8000, 16), Samples16({1, 2})));
    struct Case {
        const char* label;
        const char* path;
        std::string title, author, copyright, comments;
        bool picture;
    };
    // The order matters. Each case without a summary follows one that filled the fields, or
    // another empty one, so text or a picture left over from before would show. The second full
    // case checks that the picture comes back after being hidden.
    const Case cases[] = {
        {"summary", full.c_str(), longTitle.substr(0, 126), "A. Author", "(c) 2026", "Large hall", true},
        {"no summary", plain.c_str(), "", "", "", "", false},
        {"summary again", full.c_str(), longTitle.substr(0, 126), "A. Author", "(c) 2026", "Large hall", true},
        {"missing file", "Z:\\no\\such.wav", "", "", "", "", false},
        {"no path", nullptr, "", "", "", "", false},
    };
    auto text = [&](int id) {
        // Has room for the whole 300-character title, so a shorter text is the preview's doing and
        // not this buffer's.
        char t[512] = "";
        GetDlgItemTextA(child, id, t, sizeof t);
        return std::string(t);
    };
    for (const Case& c : cases) {
        PreviewSummary(child, c.path);
        EXPECT_EQ(text(101), c.title) << c.label;
        EXPECT_EQ(text(102), c.author) << c.label;
        EXPECT_EQ(text(103), c.copyright) << c.label;
        EXPECT_EQ(text(104), c.comments) << c.label;
        EXPECT_EQ(IsWindowVisible(GetDlgItem(child, 105)) != 0, c.picture) << c.label;
        // Compares pointers, not text. It holds for the two cases that use full, whose buffer does
        // not change during the loop.
        if (c.path == full.c_str()) {
            // No message loop runs in this test, so pending painting of the host is done here,
            // before the picture is taken.
            UpdateWindow(host);
            SaveWindowShot(host, "preview-summary");
        }
    }
    // Destroys the child dialog along with its parent.
    DestroyWindow(host);
}

TEST_F(FileDialogs, OldStyleFileListPreviewsTheCaretFile) {
    ForceFileDialogStyle(FileDialogStyle::OldStyle);
    SummaryWave(dir_, "Impulses\\titled.wav", {{"INAM", "Concert Hall"}, {"ICMT", "Old style"}});
    FreshIni::Write("Halvora", "ImpulseLastDir", impulses_.c_str());
    std::vector<std::string> shown;
    DialogDriver driver(
        kOpenTitle, {[&](HWND dialog) {
            HWND list = GetDlgItem(dialog, 1120);
            const LRESULT item =
                SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("titled.wav"));
            // The list does not hold the file yet; the step is tried again on the next tick.
            if (item == LB_ERR) {
                return false;
            }
            SendMessageA(list, LB_SETCURSEL, item, 0);
            // LB_SETCURSEL does not notify the dialog, so the message is sent by hand. It has been
            // handled when the call returns, which is why the fields can be read in this same
            // step.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1120, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            // The title and the comments. In the old style they are controls of the dialog itself,
            // with no child template between.
            for (int id : {101, 104}) {
                char t[128] = "";
                GetDlgItemTextA(dialog, id, t, sizeof t);
                shown.push_back(t);
            }
            Press(dialog, IDCANCEL);
            return true;
        }});
    char path[MAX_PATH] = "";
    EXPECT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", nullptr), -1);
    EXPECT_TRUE(driver.AllStepsRan());
    // Comparing the whole vector also shows that the step got past the search just once, as each
    // full pass adds two texts.
    EXPECT_EQ(shown, (std::vector<std::string>{"Concert Hall", "Old style"}));
}

TEST_F(FileDialogs, ExplorerSelectionPreviewsTheFile) {
    const std::string titled = SummaryWave(dir_, "Impulses\\titled.wav", {{"INAM", "Concert Hall"}});
    FreshIni::Write("Halvora", "ImpulseLastDir", impulses_.c_str());
    std::string shown;
    DialogDriver driver(kOpenTitle, {[&](HWND dialog) {
                                         // The file list is a list view inside the control 1121,
                                         // not that control itself.
                                         HWND list =
                                             FindWindowExA(GetDlgItem(dialog, 1121), nullptr, "SysListView32", nullptr);
                                         LVFINDINFOA find = {};
                                         find.flags = LVFI_STRING;
                                         find.psz = "titled.wav";
                                         const LRESULT item = SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                                                           reinterpret_cast<LPARAM>(&find));
                                         // A negative index means the file was not found; the next
                                         // tick looks again.
                                         if (item < 0) {
                                             return false;
                                         }
                                         LVITEMA state = {};
                                         // The mask names the bits to change. Both are set, so the
                                         // file becomes the selected item and also the one with
                                         // the focus, as after a click.
                                         state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                                         state.state = LVIS_SELECTED | LVIS_FOCUSED;
                                         SendMessageA(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
                                         return true;
                                     },
                                     [&](HWND dialog) {
                                         // Read in a step of its own, so the dialog's message loop
                                         // runs between the selection and this check. In the
                                         // Explorer style the field is in the child template.
                                         char t[128] = "";
                                         GetDlgItemTextA(ChildTemplate(dialog), 101, t, sizeof t);
                                         shown = t;
                                         SaveWindowShot(dialog, "open-preview");
                                         Press(dialog, IDCANCEL);
                                         return true;
                                     }});
    char path[MAX_PATH] = "";
    EXPECT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", nullptr), -1);
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_EQ(shown, "Concert Hall");
}

// Save As: what the name box holds after typing a name and pressing OK, for
// both dialog styles.
TEST_F(FileDialogs, SaveAddsTheTypesExtensionToABareName) {
    // A folder without hall.wav: no overwrite question.
    FreshIni::Write("Halvora", "DestLastDir", others_.c_str());
    // One dialog run: the style, the name typed into the box and the file name expected in the
    // returned path.
    struct Case {
        FileDialogStyle style;
        const char* typed;
        const char* saved;
    };
    // A bare name gets the extension of the chosen type, so hall becomes hall.wav. A name that
    // already has one keeps it, even where it does not fit the type: hall.tmp stays hall.tmp.
    const Case cases[] = {
        {FileDialogStyle::OldStyle, "hall", "hall.wav"},
        {FileDialogStyle::OldStyle, "hall.tmp", "hall.tmp"},
        {FileDialogStyle::Explorer, "hall", "hall.wav"},
        {FileDialogStyle::Explorer, "hall.tmp", "hall.tmp"},
    };
    for (const Case& c : cases) {
        const bool old = c.style == FileDialogStyle::OldStyle;
        ForceFileDialogStyle(c.style);
        const std::string typed = c.typed;
        DialogDriver driver(kSaveTitle, {[&](HWND dialog) {
                                SetWindowTextA(NameEdit(dialog), typed.c_str());
                                Press(dialog, IDOK);
                                return true;
                            }});
        char path[MAX_PATH] = "";
        int filterIndex = 0;
        // An ASSERT, since the path and the settings below mean nothing unless the dialog was
        // confirmed.
        ASSERT_EQ(PromptSaveFile(nullptr, path, kSaveTitle, kSaveFilter, "DestLastDir", &filterIndex), 0) << c.typed;
        EXPECT_FALSE(driver.TimedOut());
        const std::string saved = others_ + "\\" + c.saved;
        EXPECT_TRUE(SameText(path, saved)) << path << (old ? " old style" : " explorer");
        EXPECT_EQ(filterIndex, 1);
        // The old style stores the folder with a trailing backslash, the Explorer style without
        // one.
        EXPECT_TRUE(SameText(FreshIni::Read("Halvora", "DestLastDir"), old ? others_ + "\\" : others_))
            << FreshIni::Read("Halvora", "DestLastDir");
        // Saving leaves the recent folders alone, unlike a confirmed Open.
        EXPECT_EQ(FreshIni::Read("MRU Folders", "Dir0"), FreshIni::kAbsent);
    }
}

TEST_F(FileDialogs, SaveStartsWithTheTypesExtension) {
    for (FileDialogStyle style : {FileDialogStyle::OldStyle, FileDialogStyle::Explorer}) {
        ForceFileDialogStyle(style);
        std::string shown;
        DialogDriver driver(kSaveTitle, {[&](HWND dialog) {
                                char t[MAX_PATH] = "";
                                // Reads the box before anything is typed, so it shows what the
                                // dialog made of the name passed in.
                                GetWindowTextA(NameEdit(dialog), t, sizeof t);
                                shown = t;
                                Press(dialog, IDCANCEL);
                                return true;
                            }});
        // The proposed name goes in through the same buffer that receives the result. Its .tmp is
        // replaced in the box by the extension of the first type, which gives hall.wav.
        char path[MAX_PATH] = "hall.tmp";
        EXPECT_EQ(PromptSaveFile(nullptr, path, kSaveTitle, kSaveFilter, "DestLastDir", nullptr), -1);
        EXPECT_EQ(shown, "hall.wav") << (style == FileDialogStyle::OldStyle ? "old style" : "explorer");
        // The changed name stayed in the dialog: after a cancel the caller's buffer still holds
        // what was passed in.
        EXPECT_STREQ(path, "hall.tmp");
    }
}

TEST_F(FileDialogs, SaveTypeChangeRewritesTheExtension) {
    for (FileDialogStyle style : {FileDialogStyle::OldStyle, FileDialogStyle::Explorer}) {
        ForceFileDialogStyle(style);
        std::vector<std::string> names;
        DialogDriver driver(kSaveTitle, {[&](HWND dialog) {
                                             // A name with a foreign extension, so that choosing
                                             // the WAV type has something to replace. Nothing is
                                             // confirmed in this step; the change of type alone
                                             // must rewrite the box.
                                             SetWindowTextA(NameEdit(dialog), "hall.tmp");
                                             // The type combo box belongs to the dialog itself in
                                             // both styles, so no child template is looked up
                                             // here.
                                             PickComboItem(dialog, kTypeCombo, 0);
                                             return true;
                                         },
                                         [&](HWND dialog) {
                                             char t[MAX_PATH] = "";
                                             // Reads the outcome of the first change before making
                                             // the second, one step for each.
                                             GetWindowTextA(NameEdit(dialog), t, sizeof t);
                                             names.push_back(t);
                                             PickComboItem(dialog, kTypeCombo, 1);
                                             return true;
                                         },
                                         [&](HWND dialog) {
                                             char t[MAX_PATH] = "";
                                             GetWindowTextA(NameEdit(dialog), t, sizeof t);
                                             names.push_back(t);
                                             Press(dialog, IDCANCEL);
                                             return true;
                                         }});
        char path[MAX_PATH] = "";
        EXPECT_EQ(PromptSaveFile(nullptr, path, kSaveTitle, kSaveFilter, "DestLastDir", nullptr), -1);
        // Item 0 turns hall.tmp into hall.wav. Item 1 is *.*, which has no extension to give, so
        // the existing one is taken off and hall is left.
        EXPECT_EQ(names, (std::vector<std::string>{"hall.wav", "hall"}))
            << (style == FileDialogStyle::OldStyle ? "old style" : "explorer");
    }
}

TEST_F(FileDialogs, SaveEnterOnAnOpenTypeListOnlyClosesIt) {
    for (FileDialogStyle style : {FileDialogStyle::OldStyle, FileDialogStyle::Explorer}) {
        ForceFileDialogStyle(style);
        // Becomes true only in the second step, which the driver runs only if it still finds the
        // dialog.
        bool stillOpen = false;
        LRESULT dropped = -1;
        DialogDriver driver(kSaveTitle, {[&](HWND dialog) {
                                             SetWindowTextA(NameEdit(dialog), "hall");
                                             HWND types = GetDlgItem(dialog, kTypeCombo);
                                             SetFocus(types);
                                             // The list has to be down before the OK arrives,
                                             // since that is the state under test.
                                             SendMessageA(types, CB_SHOWDROPDOWN, TRUE, 0);
                                             // Stands for the Enter key, which a dialog turns into
                                             // IDOK. With the list open it must close the list and
                                             // save nothing.
                                             Press(dialog, IDOK);
                                             return true;
                                         },
                                         [&](HWND dialog) {
                                             stillOpen = true;
                                             dropped =
                                                 SendDlgItemMessageA(dialog, kTypeCombo, CB_GETDROPPEDSTATE, 0, 0);
                                             Press(dialog, IDCANCEL);
                                             return true;
                                         }});
        char path[MAX_PATH] = "";
        // -1 comes from the second step's Cancel. Had the first OK confirmed the name, the prompt
        // would have returned 0.
        EXPECT_EQ(PromptSaveFile(nullptr, path, kSaveTitle, kSaveFilter, "DestLastDir", nullptr), -1);
        EXPECT_TRUE(stillOpen);
        // 0 means the list is closed; the starting value -1 would show that it was not asked.
        EXPECT_EQ(dropped, 0);
    }
}

TEST_F(FileDialogs, OldStyleOpenRemembersTheFolderAndNavigatesByMru) {
    ForceFileDialogStyle(FileDialogStyle::OldStyle);
    // The one recent folder, so it is item 0 of the combo box. The dialog itself starts in Others,
    // which makes the move visible.
    FreshIni::Write("MRU Folders", "Dir0", impulses_.c_str());
    FreshIni::Write("Halvora", "ImpulseLastDir", others_.c_str());
    std::string startFolder, reachedFolder;
    DialogDriver driver(kOpenTitle, {[&](HWND dialog) {
                                         char t[MAX_PATH] = "";
                                         // The old style shows its current folder as text in this
                                         // control.
                                         GetDlgItemTextA(dialog, 1088, t, sizeof t);
                                         startFolder = t;
                                         SaveWindowShot(dialog, "open-old-style");
                                         // In the old style the folder combo box is a control of
                                         // the dialog, so the dialog is its owner here.
                                         PickComboItem(dialog, kFolderCombo, 0);
                                         return true;
                                     },
                                     [&](HWND dialog) {
                                         char t[MAX_PATH] = "";
                                         GetDlgItemTextA(dialog, 1088, t, sizeof t);
                                         // Waits, tick by tick, until the dialog shows the new
                                         // folder; a name typed earlier could be looked up in the
                                         // old one.
                                         if (!SameText(t, impulses_)) {
                                             return false;
                                         }
                                         reachedFolder = t;
                                         // Typed without a folder, so the full path checked below
                                         // can come only from the folder reached through the list.
                                         SetDlgItemTextA(dialog, 1152, "hall.wav");
                                         Press(dialog, IDOK);
                                         return true;
                                     }});
    char path[MAX_PATH] = "";
    ASSERT_EQ(PromptOpenFile(nullptr, path, kOpenTitle, kImpulseFilter, "ImpulseLastDir", nullptr), 0);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(SameText(startFolder, others_)) << startFolder;
    EXPECT_TRUE(SameText(reachedFolder, impulses_)) << reachedFolder;
    EXPECT_TRUE(SameText(path, hall_)) << path;
    // The old style stores the folder with a trailing backslash here too, while the recent folder
    // entry has none.
    EXPECT_TRUE(SameText(FreshIni::Read("Halvora", "ImpulseLastDir"), impulses_ + "\\"))
        << FreshIni::Read("Halvora", "ImpulseLastDir");
    // The navigation's own OK recorded nothing; the confirmed one recorded the folder once.
    EXPECT_TRUE(SameText(FreshIni::Read("MRU Folders", "Dir0"), impulses_)) << FreshIni::Read("MRU Folders", "Dir0");
    EXPECT_EQ(FreshIni::Read("MRU Folders", "Dir1"), FreshIni::kAbsent);
}

}  // namespace
