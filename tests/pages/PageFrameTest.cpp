// The property frame a host opens on Halvora: its four pages, in order, each
// activated in turn, and what each page tells the frame about itself.
#include "tests/pages/PageFrame.h"

#include "params/ClassIds.h"
#include "tests/baseclasses/ServerProbe.h"

#include <gtest/gtest.h>
#include <ocidl.h>

#include <cstring>
#include <string>

namespace {

// ASSERT stops the test when the frame fails to open or has the wrong number of pages, since the
// loops below index pages 0 to 3. EXPECT inside the loops lets one wrong page be reported without
// hiding the others.
TEST(PropertyFrame, ShowsTheFourPagesInOrder) {
    PageFrame frame;
    ASSERT_TRUE(frame.Open());
    ASSERT_EQ(frame.PageCount(), 4);
    const wchar_t* const titles[] = {L"General", L"Envelope", L"Summary", L"Recover"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frame.TabTitle(i), titles[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(frame.ShowPage(i), nullptr) << "page " << i;
    }
    EXPECT_TRUE(frame.Close());
}

// The pixel size of a 325 x 190 dialog in "MS Sans Serif" 8, as the dialog
// manager itself makes it.
SIZE DialogManagerSize() {
    // The template is built by hand. DLGTEMPLATE has to start on a DWORD boundary, and the zero
    // fill leaves its item count at 0, so the dialog has no controls.
    alignas(4) BYTE buffer[256] = {};
    DLGTEMPLATE* header = reinterpret_cast<DLGTEMPLATE*>(buffer);
    header->style = WS_POPUP | DS_SETFONT;
    header->cx = 325;
    header->cy = 190;
    // The variable part follows the header as WORDs: no menu, the default dialog class, an empty
    // title. DS_SETFONT makes the manager read a point size and a face name after them.
    WORD* p = reinterpret_cast<WORD*>(header + 1);
    *p++ = 0;  // menu
    *p++ = 0;  // class
    *p++ = 0;  // title
    *p++ = 8;
    // sizeof counts the terminating null too, which ends the face name in the template.
    const WCHAR face[] = L"MS Sans Serif";
    std::memcpy(p, face, sizeof face);
    // Without WS_VISIBLE the dialog never shows. Creating it is enough to turn dialog units into
    // pixels with this font.
    const HWND dialog = CreateDialogIndirectW(GetModuleHandleW(nullptr), header, nullptr,
                                              [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
    RECT client = {};
    GetClientRect(dialog, &client);
    DestroyWindow(dialog);
    return {client.right, client.bottom};
}

TEST(PropertyPages, DescribeThemselvesToTheFrame) {
    ComThread com;
    // Declared before the server so that it is destroyed after it.
    LoadedServer server(L"korventa.dll");
    ASSERT_TRUE(server.Ready());
    const SIZE expected = DialogManagerSize();
    // A dialog that could not be created leaves a size of 0 and stops the test here.
    ASSERT_GT(expected.cx, 325);
    const struct {
        const CLSID* clsid;
        const wchar_t* title;
    } pages[] = {{&CLSID_GeneralPage, L"General"},
                 {&CLSID_EnvelopePage, L"Envelope"},
                 {&CLSID_RecoverPage, L"Recover"},
                 {&CLSID_SummaryPage, L"Summary"}};
    for (const auto& page : pages) {
        IClassFactory* factory = server.Factory(*page.clsid);
        ASSERT_NE(factory, nullptr);
        IPropertyPage* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&object)), S_OK);
        factory->Release();
        PROPPAGEINFO info = {};
        EXPECT_EQ(object->GetPageInfo(nullptr), E_POINTER);
        ASSERT_EQ(object->GetPageInfo(&info), S_OK);
        EXPECT_STREQ(info.pszTitle, page.title);
        EXPECT_EQ(info.size.cx, expected.cx) << info.pszTitle;
        EXPECT_EQ(info.size.cy, expected.cy) << info.pszTitle;
        EXPECT_EQ(info.pszDocString, nullptr);
        ASSERT_NE(info.pszHelpFile, nullptr);
        // The assertion above has to come first, because a wstring cannot be built from null.
        const std::wstring help = info.pszHelpFile;
        EXPECT_EQ(help, BesideTestProgram(L"KORVENTA.HLP"));
        EXPECT_EQ(info.dwHelpContext, 1u);
        EXPECT_EQ(object->IsPageDirty(), S_FALSE);
        // The caller owns the strings GetPageInfo hands out and frees them with the COM task
        // allocator, after their last use.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszHelpFile);
        object->Release();
    }
    // Holds only once each factory and page above has been released, so a leaked reference shows
    // up here.
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Runs once, before the first test starts.
    RegisterLibraryForTests();
    return RUN_ALL_TESTS();
}
