/*
 * Registers the window classes and supplies the controls with shared colours, brushes, pens and
 * cursors. The first CtlLib_Startup stores the module handle, registers the classes and reads
 * colours and punctuation; later calls just raise a count, and the matching last CtlLib_Shutdown
 * releases the resources. Brushes, pens and cursors are created on request and stay owned by the
 * caches here, so callers must not delete them. Their colours come from a table filled at
 * start-up, so requests belong between start-up and shutdown. The state is plain globals without a
 * lock.
 */
#include "controls/CtlLib.h"

#include "controls/CtlLibColors.h"
#include "controls/CtlLibMetrics.h"
#include "controls/CtlLibWindows.h"
#include "controls/CtlText.h"
#include "controls/EnvelopeEditor.h"

#include <cstdlib>

namespace {

// `background` is a system colour index and `extraBytes` the storage reserved in each window of
// the class.
struct ClassEntry {
    const char* name;
    WNDPROC procedure;
    int background;
    int extraBytes;
};

const ClassEntry kClasses[] = {
    {CTL_TRACKBAR_CLASS, CtlTrackbar_WindowProc, COLOR_BTNFACE, sizeof(void*)},
    {CTL_ENVELOPE_CLASS, EnvelopeEditor_WindowProc, COLOR_WINDOW, sizeof(void*)},
    {CTL_FADER_CLASS, CtlFader_WindowProc, COLOR_BTNFACE, sizeof(void*)},
    {CTL_SPINNER_CLASS, CtlSpinner_WindowProc, COLOR_BTNFACE, sizeof(void*)},
    {CTL_STATIC_CLASS, CtlPicture_WindowProc, COLOR_WINDOW, 2 * sizeof(void*)},
};

// A GDI object created on first request; `tried` keeps a failed creation
// from being retried on every paint.
struct CachedObject {
    HGDIOBJ handle;
    bool tried;
};

// `id` is an integer resource id in pointer form; `fromModule` chooses between the library's
// resources and the system's cursors.
struct CursorSlot {
    LPCSTR id;
    bool fromModule;
    HCURSOR handle;
};

// Number of start-ups not yet matched by a shutdown.
int g_startups = 0;
HINSTANCE g_instance = nullptr;
HBITMAP g_spinnerBitmap = nullptr;
HBRUSH g_checkerBrush = nullptr;
// Entry for colour index 100 + k at position k: a tag in the top byte, and a colour or system
// colour index in the low 24 bits.
uint32_t g_colors[CTL_COLOR_COUNT];
CachedObject g_sysBrushes[CTL_SYSCOLOR_COUNT];
CachedObject g_libBrushes[CTL_COLOR_COUNT];
CachedObject g_sysPens[CTL_SYSCOLOR_COUNT];
CachedObject g_libPens[CTL_COLOR_COUNT];
CursorSlot g_cursors[] = {
    {MAKEINTRESOURCEA(CTL_IDC_VDRAG), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_MOVE_OUTLINE), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_MAGNIFIER), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_HAND), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_HAND_BOX), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_MOVE), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_HDRAG), true, nullptr},
    {MAKEINTRESOURCEA(CTL_IDC_PENCIL), true, nullptr},
    {IDC_ARROW, false, nullptr},
    {IDC_IBEAM, false, nullptr},
    {IDC_WAIT, false, nullptr},
    {IDC_CROSS, false, nullptr},
    {IDC_UPARROW, false, nullptr},
    {IDC_SIZE, false, nullptr},
    {IDC_ICON, false, nullptr},
    {IDC_SIZENWSE, false, nullptr},
    {IDC_SIZENESW, false, nullptr},
    {IDC_SIZEWE, false, nullptr},
    {IDC_SIZENS, false, nullptr},
};

void RegisterClasses() {
    for (const ClassEntry& entry : kClasses) {
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = entry.procedure;
        wc.cbWndExtra = entry.extraBytes;
        wc.hInstance = g_instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // Windows expects the colour index plus one here, so that index 0 is not taken for a null
        // brush; COLOR_WINDOW, 5, is passed as 6.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(entry.background + 1));
        wc.lpszClassName = entry.name;
        RegisterClassA(&wc);
    }
    g_spinnerBitmap = CtlLib_LoadSystemColoredBitmap(g_instance, CTL_IDB_PRODUCT);
    // Monochrome rows are word-aligned, hence one WORD for eight pixels; 01010101 and 10101010
    // alternate to form a checkerboard.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (pattern != nullptr) {
        g_checkerBrush = CreatePatternBrush(pattern);
        // The brush keeps its own copy of the pattern, so the bitmap can go at once.
        DeleteObject(pattern);
    }
}

// Windows refuses to unregister a class that still has windows, so the controls must be destroyed
// before the last shutdown.
void UnregisterClasses() {
    for (const ClassEntry& entry : kClasses) {
        UnregisterClassA(entry.name, g_instance);
    }
    if (g_spinnerBitmap != nullptr) {
        DeleteObject(g_spinnerBitmap);
        g_spinnerBitmap = nullptr;
    }
    if (g_checkerBrush != nullptr) {
        DeleteObject(g_checkerBrush);
        g_checkerBrush = nullptr;
    }
}

void ReadColors() {
    for (int index = CTL_COLOR_FIRST; index <= CTL_COLOR_LAST; ++index) {
        // Index 100 is read from key 1100, index 141 from key 1141. An absent key gives -1, which
        // is passed on like any other value.
        const int32_t metric = CtlLib_ReadMetricClamped(1000 + index, -1, 0x7FFFFFFF, -1);
        g_colors[index - CTL_COLOR_FIRST] = CtlLib_ColorEntryFromMetric(index, metric);
    }
}

// Takes the first character of the setting. GetProfileStringA applies the fallback to a missing
// key, so a key that is present but empty is handled here.
char ProfileChar(const char* key, const char* fallback) {
    char text[8] = "";
    GetProfileStringA("intl", key, fallback, text, sizeof text);
    return text[0] != '\0' ? text[0] : fallback[0];
}

void ReadPunctuation() {
    CtlPunctuation punctuation;
    punctuation.decimal = ProfileChar("sDecimal", ".");
    punctuation.thousands = ProfileChar("sThousand", ",");
    punctuation.list = ProfileChar("sList", ",");
    CtlText_SetPunctuation(punctuation);
}

void ReleaseObjects(CachedObject* objects, int count) {
    for (int k = 0; k < count; ++k) {
        if (objects[k].handle != nullptr) {
            DeleteObject(objects[k].handle);
        }
        // Clearing `tried` as well lets a later start-up create the object again.
        objects[k] = CachedObject{};
    }
}

// The shared cursors live as long as the module; 105, 106 and 107 are
// destroyed, and every slot is forgotten so that a later start-up loads
// them again instead of serving destroyed handles.
void ReleaseCursors() {
    // The arrow is set first so that no cursor about to be destroyed is still the current one.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    for (CursorSlot& slot : g_cursors) {
        const UINT_PTR id = reinterpret_cast<UINT_PTR>(slot.id);
        if (slot.handle != nullptr && slot.fromModule &&
            (id == CTL_IDC_HAND || id == CTL_IDC_HAND_BOX || id == CTL_IDC_MOVE)) {
            DestroyCursor(slot.handle);
        }
        slot.handle = nullptr;
    }
}

// Screens of 8 bits per pixel or fewer use the system colour unchanged.
COLORREF DerivedSystemColor(int index) {
    const COLORREF color = GetSysColor(index);
    HDC screen = GetDC(nullptr);
    int depth = 0;
    if (screen != nullptr) {
        // A bitmap compatible with the screen reveals its depth, for example 1 plane of 32 bits.
        // If a step fails, depth stays 0 and the colour is returned unchanged.
        HBITMAP probe = CreateCompatibleBitmap(screen, 1, 1);
        if (probe != nullptr) {
            BITMAP info = {};
            GetObject(probe, sizeof info, &info);
            depth = info.bmPlanes * info.bmBitsPixel;
            DeleteObject(probe);
        }
        ReleaseDC(nullptr, screen);
    }
    return depth <= 8 ? color : CtlLib_DeriveColor(color);
}

// A negative index asks for the built-in default instead of the configured colour: 105 reads
// g_colors[5], -105 asks CtlLib_DefaultColor for 105. Magnitudes below 100 are system colours
// either way, and those above 141 give 0xFFFFFFFF.
COLORREF ResolveColor(int index) {
    const bool defaults = index < 0;
    // Widened before the negation because the smallest int has no positive counterpart.
    const long long magnitude = index < 0 ? -static_cast<long long>(index) : index;
    if (magnitude < CTL_COLOR_FIRST) {
        return GetSysColor(static_cast<int>(magnitude));
    }
    if (magnitude > CTL_COLOR_LAST) {
        return 0xFFFFFFFF;
    }
    const int slot = static_cast<int>(magnitude) - CTL_COLOR_FIRST;
    const uint32_t entry = defaults ? CtlLib_DefaultColor(static_cast<int>(magnitude)) : g_colors[slot];
    const uint32_t tag = entry >> 24;
    const int system = static_cast<int>(entry & 0xFFFFFF);
    if (tag == CTL_COLORTAG_SYSTEM) {
        return GetSysColor(system);
    }
    if (tag == CTL_COLORTAG_DERIVED) {
        return DerivedSystemColor(system);
    }
    return entry;
}

// The cache slot of an index: system colours 0..24 or the table 100..141.
CachedObject* CacheSlot(CachedObject* system, CachedObject* library, int index) {
    if (index >= 0 && index < CTL_SYSCOLOR_COUNT) {
        return &system[index];
    }
    if (index >= CTL_COLOR_FIRST && index <= CTL_COLOR_LAST) {
        return &library[index - CTL_COLOR_FIRST];
    }
    // Negative indices, 25 to 99 and values above 141 have no slot, so the caller gets a stock
    // object.
    return nullptr;
}

// Runs `create` at most once per slot until ReleaseObjects resets it. A null slot or a failed
// creation yields the stock object, which needs no cleanup.
template <typename Create>
HGDIOBJ CachedOrCreate(CachedObject* slot, int stock, Create create) {
    if (slot == nullptr) {
        return GetStockObject(stock);
    }
    if (!slot->tried) {
        slot->tried = true;
        slot->handle = create();
    }
    return slot->handle != nullptr ? slot->handle : GetStockObject(stock);
}

}  // namespace

int CtlLib_Startup(HINSTANCE instance) {
    if (g_startups++ > 0) {
        return 1;
    }
    // RegisterClasses uses the handle for the classes and the bitmap, so it must be stored first.
    g_instance = instance;
    RegisterClasses();
    ReadColors();
    ReadPunctuation();
    return 1;
}

int CtlLib_Shutdown() {
    // The zero test comes first, so an unmatched shutdown does not drive the count negative. After
    // two start-ups, the first shutdown lowers 2 to 1 and releases nothing.
    if (g_startups == 0 || --g_startups > 0) {
        return 1;
    }
    UnregisterClasses();
    ReleaseObjects(g_sysBrushes, CTL_SYSCOLOR_COUNT);
    ReleaseObjects(g_libBrushes, CTL_COLOR_COUNT);
    ReleaseObjects(g_sysPens, CTL_SYSCOLOR_COUNT);
    ReleaseObjects(g_libPens, CTL_COLOR_COUNT);
    ReleaseCursors();
    return 1;
}

HINSTANCE CtlLib_Instance() { return g_instance; }

HBITMAP CtlLib_SpinnerBitmap() { return g_spinnerBitmap; }

// Null outside the start-up period or when creation failed; UnregisterClasses deletes it.
HBRUSH CtlLib_CheckerBrush() { return g_checkerBrush; }

// Rounds to what the screen can show and returns the unrounded colour if that fails. Brushes and
// pens are built from the unrounded colour.
COLORREF CtlLib_GetColor(int index) {
    const COLORREF color = ResolveColor(index);
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return color;
    }
    const COLORREF nearest = GetNearestColor(screen, color);
    ReleaseDC(nullptr, screen);
    return nearest == CLR_INVALID ? color : nearest;
}

// The colour is fixed at the first request and kept until shutdown, even if the system colours
// change meanwhile. An index without a slot gives the black stock brush.
HBRUSH CtlLib_GetBrush(int index) {
    return static_cast<HBRUSH>(CachedOrCreate(CacheSlot(g_sysBrushes, g_libBrushes, index), BLACK_BRUSH,
                                              [index] { return CreateSolidBrush(ResolveColor(index)); }));
}

HPEN CtlLib_GetPen(int index) {
    return static_cast<HPEN>(CachedOrCreate(CacheSlot(g_sysPens, g_libPens, index), BLACK_PEN,
                                            [index] { return CreatePen(PS_SOLID, 1, ResolveColor(index)); }));
}

HCURSOR CtlLib_GetCursor(LPCSTR id) {
    for (CursorSlot& slot : g_cursors) {
        // Ids are compared as pointer values, not as strings.
        if (slot.id != id) {
            continue;
        }
        // Unlike a brush or pen, a cursor that failed to load is tried again at the next request;
        // meanwhile the arrow stands in.
        if (slot.handle == nullptr) {
            slot.handle = LoadCursorA(slot.fromModule ? g_instance : nullptr, id);
        }
        if (slot.handle != nullptr) {
            return slot.handle;
        }
        break;
    }
    return LoadCursor(nullptr, IDC_ARROW);
}
