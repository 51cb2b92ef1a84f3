/*
 * Drives EnvelopeModel with pixel and keyboard-style edits and checks the curve, the selection and
 * the return values it gives back. Most tests build an Editor with fixed axes, change the model
 * through it, and compare the resulting curve as text, so a failure shows whole curves rather than
 * one differing field. Drag tests follow a set order: press a point, save, move, then restore. The
 * tests up to the locks and index checks use small hand-worked curves, often in tables of cases.
 * The last one runs random edits and relies on ValidCurve and LockedValues to judge each step.
 */
#include "controls/EnvelopeModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Points = std::vector<EnvelopeEditorPoint>;

// The Envelope page's axes in a 500 x 100 client area: one pixel is two time
// units and one level unit, so x = time / 2 and y = 100 - level.
struct Editor {
    EnvelopeModel m;
    // The order of calls matters. SetPoints pins the last point to the end of the time axis, so
    // the axis has to be set first, and SetCapacity resets the curve, so it has to run before the
    // points go in. Without points the curve stays as the model set it up.
    explicit Editor(int32_t capacity = 16, const Points& points = {}) {
        m.SetTimeMax(1000);
        m.SetClientSize(500, 100);
        EXPECT_EQ(m.SetCapacity(capacity), capacity);
        if (!points.empty()) {
            // SetPoints returns how many points it kept, so a list longer than the capacity is
            // expected to come back cut to the capacity.
            EXPECT_EQ(m.SetPoints(points.data(), static_cast<int32_t>(points.size())),
                      std::min<int32_t>(capacity, static_cast<int32_t>(points.size())));
        }
    }
    Points Curve() const {
        // The buffer is sized for the largest capacity a model accepts, then shrunk to the count
        // GetPoints reports, so this works for an Editor of any capacity.
        Points out(EnvelopeModel::kMaxCapacity);
        out.resize(m.GetPoints(out.data(), static_cast<int32_t>(out.size())));
        return out;
    }
};

bool operator==(const EnvelopeEditorPoint& a, const EnvelopeEditorPoint& b) {
    return a.Time == b.Time && a.Level == b.Level;
}

// Renders a curve as "(0,80)(200,60)", which lets expected curves be written as plain strings and
// makes gtest print both curves in full when they differ.
std::string Text(const Points& points) {
    std::string s;
    for (const EnvelopeEditorPoint& p : points) {
        s += "(" + std::to_string(p.Time) + "," + std::to_string(p.Level) + ")";
    }
    return s;
}

// Drawn at pixels (0,20), (100,40), (200,50), (300,60) and (500,80) in the Editor's client area.
// Many of the pixel arguments below are chosen against these positions.
const Points kFive = {{0, 80}, {200, 60}, {400, 50}, {600, 40}, {1000, 20}};

TEST(EnvelopeModel, CapacityAndReset) {
    Editor e(16, kFive);
    // 4095 is the largest capacity accepted and 2 is enough for the two ends, so 4096 and 1 are
    // refused with 0. A refused call leaves the curve as it was.
    EXPECT_EQ(e.m.SetCapacity(4096), 0);
    EXPECT_EQ(e.m.SetCapacity(1), 0);
    EXPECT_EQ(Text(e.Curve()), Text(kFive));
    // Setting the capacity resets the curve even when the value does not change: the five points
    // give way to the two ends at full level.
    EXPECT_EQ(e.m.SetCapacity(16), 16);
    EXPECT_EQ(Text(e.Curve()), "(0,100)(1000,100)");
    EXPECT_EQ(e.m.SetCapacity(4095), 4095);
    EXPECT_EQ(e.m.Capacity(), 4095);
}

TEST(EnvelopeModel, SetPointsPinsTheEnds) {
    Editor e(16, kFive);
    const EnvelopeEditorPoint one{500, 50};
    // A curve needs both ends, so a single point is refused and the old curve stays.
    EXPECT_EQ(e.m.SetPoints(&one, 1), 0);
    EXPECT_EQ(Text(e.Curve()), Text(kFive));

    Points twenty;
    for (int32_t i = 0; i < 20; ++i) {
        twenty.push_back({10 + i * 40, i});
    }
    // Only the first 16 points fit. The first moves from time 10 to 0, and the sixteenth, at 10 +
    // 15 * 40 = 610, becomes the new end at 1000. Levels and inner times are kept.
    EXPECT_EQ(e.m.SetPoints(twenty.data(), 20), 16);
    Points expected(twenty.begin(), twenty.begin() + 16);
    expected.front().Time = 0;
    expected.back().Time = 1000;
    EXPECT_EQ(Text(e.Curve()), Text(expected));
}

TEST(EnvelopeModel, LimitCutsTheCurve) {
    struct Case {
        int32_t limit;
        const char* expected;
    } cases[] = {
        {250, "(0,90)(100,70)(200,60)(250,40)"},
        {200, "(0,90)(100,70)(200,40)"},
        {50, "(0,90)(50,40)"},
        {300, "(0,90)(100,70)(200,60)(300,40)"},
    };
    for (const Case& c : cases) {
        Editor e;
        EXPECT_TRUE(e.m.SetLimitMode(true));
        EXPECT_EQ(e.m.Limit(), 1000);
        // The limit is set before the points so that the last one, at time 300, is already in
        // place and SetPoints does not have to move it.
        e.m.SetLimit(300);
        const Points points = {{0, 90}, {100, 70}, {200, 60}, {300, 40}};
        ASSERT_EQ(e.m.SetPoints(points.data(), 4), 4);
        e.m.SetLimit(c.limit);
        EXPECT_EQ(Text(e.Curve()), c.expected) << c.limit;
    }
    Editor reset;
    reset.m.SetLimitMode(true);
    reset.m.SetLimit(700);
    // In limit mode a reset puts the right end on the limit, not on the end of the time axis.
    reset.m.Reset();
    EXPECT_EQ(Text(reset.Curve()), "(0,100)(700,100)");
}

TEST(EnvelopeModel, Mapping) {
    Editor e;
    struct Case {
        EnvelopeEditorPoint point;
        int32_t x, y;
    } cases[] = {{{0, 0}, 0, 100}, {{1000, 100}, 500, 0}, {{333, 37}, 166, 63}};
    for (const Case& c : cases) {
        const EnvelopePixel p = e.m.ToPixel(c.point);
        EXPECT_EQ(p.X, c.x);
        EXPECT_EQ(p.Y, c.y);
    }
    // The way back is not exact. Pixel 166 gives time 332, not the 333 that was drawn there,
    // because one pixel covers two time units.
    EXPECT_TRUE(e.m.ToPoint(166, 63) == (EnvelopeEditorPoint{332, 37}));
    e.m.SetLimitMode(true);
    e.m.SetLimit(500);
    EXPECT_EQ(e.m.LimitX(), 249);  // 500 * 499 / 1000
    EXPECT_TRUE(e.m.HitLimit(247, 50));
    EXPECT_FALSE(e.m.HitLimit(251, 50));
    // An empty time range has to map to pixel 0 instead of dividing by zero.
    e.m.SetTimeMax(0);
    EXPECT_EQ(e.m.ToPixel({700, 0}).X, 0);
}

TEST(EnvelopeModel, HitTests) {
    Editor e(16, {{0, 100}, {400, 0}, {1000, 50}});
    // Point 1 sits at pixel (200, 100): its square is [195, 205) x [95, 105).
    EXPECT_EQ(e.m.HitPoint(195, 95), 1);
    EXPECT_EQ(e.m.HitPoint(204, 104), 1);
    EXPECT_EQ(e.m.HitPoint(205, 100), EnvelopeModel::kNone);
    EXPECT_EQ(e.m.HitPoint(200, 94), EnvelopeModel::kNone);
    // Segment 0 runs from (0, 0) to (200, 100): y = x / 2.
    EXPECT_EQ(e.m.HitCurve(100, 55), 0);
    EXPECT_EQ(e.m.HitCurve(100, 56), EnvelopeModel::kNone);
    // Segment 1 runs from (200, 100) to (500, 50).
    EXPECT_EQ(e.m.HitCurve(350, 70), 1);
    // The curve passes through this pixel, yet the last point's x no longer counts as part of the
    // segment.
    EXPECT_EQ(e.m.HitCurve(500, 50), EnvelopeModel::kNone);
}

TEST(EnvelopeModel, InsertionAtAPixel) {
    Editor e(16, kFive);
    e.m.LockPoint(3, true);
    e.m.SetPointLevelMin(4, 10);
    // Lock, bounds and selection are placed at or behind the insertion index, so that the
    // insertion has to shift all of them by one.
    e.m.SelectRange(2, 3);
    EXPECT_EQ(e.m.InsertAt(150, 30), 2);  // time 300, level 70
    EXPECT_EQ(Text(e.Curve()), "(0,80)(200,60)(300,70)(400,50)(600,40)(1000,20)");
    EXPECT_TRUE(e.m.IsLocked(4));
    EXPECT_FALSE(e.m.IsLocked(3));
    EXPECT_EQ(e.m.SelFirst(), 3);
    EXPECT_EQ(e.m.SelLast(), 4);
    // The bounds set on point 4 must now belong to point 5. ClearPointBounds returns true only
    // where there were bounds to clear, which tells the two apart.
    EXPECT_FALSE(e.m.ClearPointBounds(4));
    EXPECT_TRUE(e.m.ClearPointBounds(5));

    const Points before = e.Curve();
    for (int32_t x : {100, 500, 600}) {  // on point 1's pixel, on the last point, right of it
        EXPECT_EQ(e.m.InsertAt(x, 50), EnvelopeModel::kNone) << x;
    }
    EXPECT_EQ(Text(e.Curve()), Text(before));
}

TEST(EnvelopeModel, InsertionKeepsTimesApart) {
    // 1000 time units over 380 pixels: pixel 2 maps to time 5, which is
    // also the time of a point drawn at pixel 1.
    Editor e(16, {{0, 0}, {5, 0}, {1000, 0}});
    e.m.SetClientSize(380, 100);
    ASSERT_EQ(e.m.ToPixel({5, 0}).X, 1);
    // Pixel 2 is free, since point 1 is drawn at 5 * 380 / 1000 = 1, but its time would be 2 *
    // 1000 / 380 = 5 as well. The new point moves on to 6 to keep times strictly ascending.
    EXPECT_EQ(e.m.InsertAt(2, 50), 2);
    EXPECT_EQ(e.m.Point(2).Time, 6);

    Editor tight(16, {{0, 0}, {1, 0}, {2, 0}, {1000, 0}});
    tight.m.SetClientSize(100, 100);
    // At ten time units per pixel, the points at times 0, 1 and 2 all share pixel 0, so there is
    // no room for another there.
    EXPECT_EQ(tight.m.InsertAt(0, 50), EnvelopeModel::kNone);
}

TEST(EnvelopeModel, FullCurveRefusesInsertion) {
    Points sixteen;
    for (int32_t i = 0; i < 16; ++i) {
        sixteen.push_back({i * 60, 50});
    }
    Editor e(16, sixteen);
    const Points before = e.Curve();
    // Pixel 15 is time 30, clear of the points at 0 and 60, so the full capacity is the only
    // reason to refuse.
    EXPECT_EQ(e.m.InsertAt(15, 50), EnvelopeModel::kNone);
    EXPECT_EQ(Text(e.Curve()), Text(before));
}

TEST(EnvelopeModel, DeletionRules) {
    struct Case {
        const char* name;
        int32_t index;
        int32_t minPoints;
        int32_t locked;
        bool deleted;
    } cases[] = {
        {"first point", 0, 2, -1, false},
        {"last point", 4, 2, -1, false},
        {"inner point", 2, 2, -1, true},
        {"at the minimum count", 2, 5, -1, false},
        {"above the minimum count", 2, 4, -1, true},
        {"locked point", 2, 2, 2, false},
        {"beyond the curve", 7, 2, -1, false},
    };
    for (const Case& c : cases) {
        Editor e(16, kFive);
        e.m.SetMinPoints(c.minPoints);
        if (c.locked >= 0) {
            e.m.LockPoint(c.locked, true);
        }
        EXPECT_EQ(e.m.Delete(c.index), c.deleted) << c.name;
        Points expected = kFive;
        if (c.deleted) {
            expected.erase(expected.begin() + c.index);
        }
        EXPECT_EQ(Text(e.Curve()), Text(expected)) << c.name;
    }
}

TEST(EnvelopeModel, DeleteKey) {
    struct Case {
        const char* name;
        int32_t first, last, minPoints;
        bool deleted;
    } cases[] = {
        {"everything", 0, 4, 2, false},
        {"with the last point", 3, 4, 2, false},
        {"inner points", 1, 3, 2, true},
        {"below the minimum", 1, 3, 3, false},
    };
    for (const Case& c : cases) {
        Editor e(16, kFive);
        e.m.SetMinPoints(c.minPoints);
        e.m.SelectRange(c.first, c.last);
        EXPECT_EQ(e.m.DeleteSelection(), c.deleted) << c.name;
        EXPECT_EQ(e.m.Count(), c.deleted ? 5 - (c.last - c.first + 1) : 5) << c.name;
        if (c.deleted) {
            EXPECT_FALSE(e.m.HasSelection()) << c.name;
        }
    }
    Editor locked(16, kFive);
    locked.m.LockPoint(2, true);
    // The locked point 2 sits in the middle of the selection, and it also saves the unlocked
    // points 1 and 3.
    locked.m.SelectRange(1, 3);
    EXPECT_FALSE(locked.m.DeleteSelection());
    EXPECT_EQ(Text(locked.Curve()), Text(kFive));
}

TEST(EnvelopeModel, InsertKeyAddsToTheSelection) {
    Editor e(16, kFive);
    e.m.SelectRange(1, 2);  // point 2 is drawn at (200, 50)
    EXPECT_TRUE(e.m.InsertAfterSelection());
    // The new point lands ten pixels, or 20 time units, right of the last selected one and one
    // level unit higher: 400 + 20 and 50 + 1. The selection then grows to cover it.
    EXPECT_TRUE(e.m.Point(3) == (EnvelopeEditorPoint{420, 51}));
    EXPECT_EQ(e.m.SelLast(), 3);
    e.m.SelectRange(5, 5);
    EXPECT_EQ(e.m.Count(), 6);
    EXPECT_FALSE(e.m.InsertAfterSelection());  // 10 pixels right of the end
}

TEST(EnvelopeModel, PointDragStaysBetweenNeighbours) {
    struct Case {
        int32_t index, x, y;
        EnvelopeEditorPoint expected;
    } cases[] = {
        {0, 300, 10, {0, 90}},     // ends move only vertically
        {4, 0, 120, {1000, 1}},    // pointer clamped to the client area
        {2, 0, 50, {201, 50}},     // inner points stop short of the left neighbour
        {2, 499, -5, {599, 100}},  // and of the right one
        {2, 250, 30, {500, 70}},
    };
    for (const Case& c : cases) {
        Editor e(16, kFive);
        // The second case shows the clamp: y = 120 becomes 99, the last row of the client area,
        // which is level 1 and not 0. Inner points keep one time unit from their neighbours, so
        // point 2 stays between 201 and 599.
        e.m.DragPoint(c.index, c.x, c.y);
        EXPECT_TRUE(e.m.Point(c.index) == c.expected) << c.index << " " << c.x;
    }
    Editor bounded(16, kFive);
    bounded.m.SetPointLevelMax(2, 55);
    bounded.m.SetPointLevelMin(2, 45);
    bounded.m.SetPointTimeMin(2, 350);
    bounded.m.SetPointTimeMax(2, 450);
    // The pointer asks for time 200 and level 100. The point's own bounds are narrower than its
    // neighbours allow, so it stops at the minimum time 350 and the maximum level 55.
    bounded.m.DragPoint(2, 100, 0);
    EXPECT_TRUE(bounded.m.Point(2) == (EnvelopeEditorPoint{350, 55}));
}

TEST(EnvelopeModel, EscapeRestoresADrag) {
    Editor e(16, kFive);
    e.m.SetPressed(2);
    e.m.SaveForPointDrag();
    e.m.DragPoint(2, 260, 0);
    e.m.DragPoint(2, 280, 90);
    // Both drags are undone at once, since the values were saved before the first. Restoring uses
    // them up, so the second call finds nothing and returns false.
    EXPECT_TRUE(e.m.RestoreSaved());
    EXPECT_EQ(Text(e.Curve()), Text(kFive));
    EXPECT_FALSE(e.m.RestoreSaved());

    e.m.SelectRange(1, 3);
    e.m.SaveForBlockDrag();
    e.m.MoveBlock(-150, 10, false);
    // The block moves left to times 50, 250 and 450 without reaching point 0, so no point is
    // swallowed and the restore has the same five points to write back to.
    ASSERT_EQ(e.m.Count(), 5);
    EXPECT_TRUE(e.m.RestoreSaved());
    EXPECT_EQ(Text(e.Curve()), Text(kFive));
}

// Edits and selection steps while a drag holds a point are refused, so
// Escape puts the saved values back on the points they came from.
TEST(EnvelopeModel, EditsDuringADragAreRefused) {
    using Edit = bool (*)(EnvelopeModel&);
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        {"insert at the pointer", [](EnvelopeModel& m) { return m.InsertAt(60, 30) != EnvelopeModel::kNone; }},
        {"Insert key", [](EnvelopeModel& m) { return m.InsertAfterSelection(); }},
        {"Delete key", [](EnvelopeModel& m) { return m.DeleteSelection(); }},
        {"delete a point", [](EnvelopeModel& m) { return m.Delete(3); }},
        {"Ctrl+Tab", [](EnvelopeModel& m) { return m.SelectNextPoint(false), false; }},
        {"Ctrl+Shift+Tab", [](EnvelopeModel& m) { return m.SelectNextPoint(true), false; }},
        {"Ctrl+A", [](EnvelopeModel& m) { return m.SelectAll(), false; }},
        {"Shift+Home", [](EnvelopeModel& m) { return m.ExtendToStart(), false; }},
        {"Shift+End", [](EnvelopeModel& m) { return m.ExtendToEnd(), false; }},
        {"Shift+Left", [](EnvelopeModel& m) { return m.ExtendLeft(), false; }},
        {"Shift+Right", [](EnvelopeModel& m) { return m.ExtendRight(), false; }},
    };
    for (const auto& edit : edits) {
        for (bool block : {false, true}) {
            const std::string name = std::string(edit.name) + (block ? " in a block drag" : " in a point drag");
            Editor e(16, kFive);
            // An inner point is selected so that each selection step in the table would visibly
            // change the selection if it went through.
            e.m.SelectRange(2, 2);
            if (block) {
                e.m.SetPressed(2);
                e.m.SaveForBlockDrag();
                e.m.MoveBlock(20, -10, false);
            } else {
                e.m.SetPressed(1);
                e.m.SaveForPointDrag();
                e.m.DragPoint(1, 150, 50);
            }
            // Taken after the move, so the refused edit is compared with the dragged curve and the
            // restore further down with the saved one.
            const Points dragged = e.Curve();
            EXPECT_FALSE(edit.edit(e.m)) << name;
            EXPECT_EQ(Text(e.Curve()), Text(dragged)) << name;
            EXPECT_EQ(e.m.SelFirst(), 2) << name;
            EXPECT_EQ(e.m.SelLast(), 2) << name;
            EXPECT_TRUE(e.m.RestoreSaved()) << name;
            EXPECT_EQ(Text(e.Curve()), Text(kFive)) << name;
        }
    }
}

// A new curve during a drag ends the drag: Escape then finds nothing to
// write over it.
TEST(EnvelopeModel, ANewCurveEndsTheDrag) {
    const Points three = {{0, 10}, {500, 20}, {1000, 30}};
    using Replace = void (*)(EnvelopeModel&, const Points&);
    const struct {
        const char* name;
        Replace replace;
    } replacements[] = {
        {"reset", [](EnvelopeModel& m, const Points&) { m.Reset(); }},
        {"set capacity", [](EnvelopeModel& m, const Points&) { m.SetCapacity(8); }},
        {"set points", [](EnvelopeModel& m, const Points& p) { m.SetPoints(p.data(), 3); }},
        {"normalize", [](EnvelopeModel& m, const Points&) { m.Normalize(); }},
    };
    for (const auto& r : replacements) {
        Editor e(16, kFive);
        e.m.SetPressed(2);
        e.m.SaveForPointDrag();
        e.m.DragPoint(2, 250, 30);
        r.replace(e.m, three);
        // Taken after the replacement: a late restore would write point 2's old values into the
        // new curve and show up as a difference here.
        const Points replaced = e.Curve();
        EXPECT_FALSE(e.m.Dragging()) << r.name;
        EXPECT_FALSE(e.m.RestoreSaved()) << r.name;
        EXPECT_EQ(Text(e.Curve()), Text(replaced)) << r.name;
    }
}

// A minimum above a smaller new capacity comes down with it, so normalising
// never grows the count past the point array.
TEST(EnvelopeModel, CapacityBelowTheMinimumLowersTheMinimum) {
    Editor e(16, kFive);
    // A minimum above the current count is accepted. It does not add points; it only holds back
    // later removals.
    ASSERT_EQ(e.m.SetMinPoints(12), 12);
    ASSERT_EQ(e.m.SetCapacity(4), 4);
    EXPECT_EQ(e.m.MinPoints(), 4);
    EXPECT_TRUE(e.m.Normalize());
    EXPECT_LE(e.m.Count(), e.m.Capacity());
    // Two points are left although the minimum is 4, so Normalize does not fill the curve up to
    // the minimum either.
    EXPECT_EQ(Text(e.Curve()), "(0,100)(1000,100)");
}

TEST(EnvelopeModel, BlockMoves) {
    const Points six = {{0, 80}, {100, 60}, {200, 50}, {300, 40}, {400, 30}, {1000, 20}};
    struct Case {
        const char* name;
        int32_t first, last, dt, dl;
        int32_t minPoints = 2;
        int32_t locked = -1;
        bool levelOnly = false;
        const char* expected = nullptr;
        int32_t newFirst = -1;
    } cases[] = {
        {"level nudge", 2, 4, 0, 1, 2, -1, false, "(0,80)(100,60)(200,51)(300,41)(400,31)(1000,20)", 2},
        {"levels shortened at the top", 1, 2, 0, 30, 2, -1, false, "(0,80)(100,90)(200,80)(300,40)(400,30)(1000,20)",
         1},
        {"left, swallowing one point", 3, 3, -150, 0, 2, -1, false, "(0,80)(100,60)(150,40)(400,30)(1000,20)", 2},
        {"left, swallowing two", 3, 4, -250, 0, 2, -1, false, "(0,80)(50,40)(150,30)(1000,20)", 1},
        {"right, swallowing two", 1, 1, 250, 0, 2, -1, false, "(0,80)(350,60)(400,30)(1000,20)", 1},
        {"right, not onto the end", 4, 4, 900, 0, 2, -1, false, "(0,80)(100,60)(200,50)(300,40)(999,30)(1000,20)", 4},
        {"ends keep their times", 0, 2, 50, -10, 2, -1, false, "(0,70)(100,50)(200,40)(300,40)(400,30)(1000,20)", 0},
        {"a locked point stops a block", 3, 3, -250, 0, 2, 1, false, "(0,80)(100,60)(101,40)(400,30)(1000,20)", 2},
        {"a locked point inside moves nothing", 2, 4, 0, 5, 2, 3, false, nullptr, 2},
        {"at the minimum count the neighbour stops it", 3, 3, -150, 0, 6, -1, false,
         "(0,80)(100,60)(200,50)(201,40)(400,30)(1000,20)", 3},
        {"one spare point may be swallowed", 3, 3, -250, 0, 5, -1, false, "(0,80)(100,60)(101,40)(400,30)(1000,20)", 2},
        {"level only", 2, 2, 50, 5, 2, -1, true, "(0,80)(100,60)(200,55)(300,40)(400,30)(1000,20)", 2},
    };
    for (const Case& c : cases) {
        Editor e(16, six);
        e.m.SetMinPoints(c.minPoints);
        if (c.locked >= 0) {
            e.m.LockPoint(c.locked, true);
        }
        e.m.SetLevelOnlyDrag(c.levelOnly);
        e.m.SelectRange(c.first, c.last);
        const EnvelopeBlockMove moved = e.m.MoveBlock(c.dt, c.dl, false);
        // The returned flags have to say whether anything moved, and a null expected curve stands
        // for a move that changes nothing.
        EXPECT_EQ(moved.Time || moved.Level, c.expected != nullptr) << c.name;
        EXPECT_EQ(Text(e.Curve()), c.expected ? c.expected : Text(six)) << c.name;
        EXPECT_EQ(e.m.SelFirst(), c.newFirst) << c.name;
    }
    Editor ctrl(16, six);
    ctrl.m.SetLevelOnlyDrag(true);
    ctrl.m.SelectRange(2, 2);
    // The third argument overrides the level-only setting, so the time change of 50 goes through.
    EXPECT_TRUE(ctrl.m.MoveBlock(50, 0, true).Time);
    EXPECT_EQ(ctrl.m.Point(2).Time, 250);
}

TEST(EnvelopeModel, RubberBandThenNudgeUp) {
    Editor e(16, {{0, 80}, {200, 60}, {400, 50}, {600, 40}, {800, 30}, {1000, 20}});
    // Points 2..4 lie at pixels (200, 50), (300, 60), (400, 70).
    e.m.SelectInRectangle(420, 75, 190, 45);
    EXPECT_EQ(e.m.SelFirst(), 2);
    EXPECT_EQ(e.m.SelLast(), 4);
    EXPECT_TRUE(e.m.MoveBlock(0, 1, true).Level);
    EXPECT_EQ(Text(e.Curve()), "(0,80)(200,60)(400,51)(600,41)(800,31)(1000,20)");

    // No point lies between pixels 10 and 20, and an empty band clears the earlier selection.
    e.m.SelectInRectangle(10, 0, 20, 100);
    EXPECT_FALSE(e.m.HasSelection());
    // The band's vertical extent decides where the selection ends.
    e.m.SelectInRectangle(190, 45, 420, 65);
    EXPECT_EQ(e.m.SelFirst(), 2);
    EXPECT_EQ(e.m.SelLast(), 3);
}

TEST(EnvelopeModel, SelectAllThenDeleteIsRefused) {
    Editor e(16, kFive);
    e.m.SelectAll();
    EXPECT_EQ(e.m.SelFirst(), 0);
    EXPECT_EQ(e.m.SelLast(), 4);
    EXPECT_FALSE(e.m.DeleteSelection());
    EXPECT_EQ(Text(e.Curve()), Text(kFive));
}

TEST(EnvelopeModel, KeyboardSelection) {
    enum Key { CtrlTab, CtrlShiftTab, ShiftLeft, ShiftRight, ShiftHome, ShiftEnd, None };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int32_t first, last;
    } cases[] = {
        {"ctrl+tab from none", {CtrlTab}, 0, 0},
        {"ctrl+tab wraps", {CtrlTab, CtrlTab, CtrlTab, CtrlTab, CtrlTab, CtrlTab}, 0, 0},
        {"ctrl+shift+tab from none", {CtrlShiftTab}, 4, 4},
        {"ctrl+shift+tab wraps", {CtrlTab, CtrlShiftTab}, 4, 4},
        {"shift+left from none", {ShiftLeft}, 4, 4},
        {"shift+left grows to the left", {ShiftLeft, ShiftLeft, ShiftLeft}, 2, 4},
        {"shift+right then shrinks it", {ShiftLeft, ShiftLeft, ShiftLeft, ShiftRight}, 3, 4},
        {"shift+right from none", {ShiftRight, ShiftRight}, 0, 1},
        {"shift+left shrinks from the right", {ShiftRight, ShiftRight, ShiftRight, ShiftLeft}, 0, 1},
        {"shift+left stops at point 0", {CtrlTab, ShiftLeft, ShiftLeft}, 0, 0},
        {"shift+right stops at the end", {ShiftLeft, ShiftRight}, 4, 4},
        {"shift+home and shift+end", {CtrlTab, CtrlTab, CtrlTab, ShiftHome, ShiftEnd}, 0, 4},
        {"shift+home needs a selection", {ShiftHome}, -1, -1},
    };
    for (const Case& c : cases) {
        Editor e(16, kFive);
        for (Key key : c.keys) {
            switch (key) {
            case CtrlTab:
                e.m.SelectNextPoint(false);
                break;
            case CtrlShiftTab:
                e.m.SelectNextPoint(true);
                break;
            case ShiftLeft:
                e.m.ExtendLeft();
                break;
            case ShiftRight:
                e.m.ExtendRight();
                break;
            case ShiftHome:
                e.m.ExtendToStart();
                break;
            case ShiftEnd:
                e.m.ExtendToEnd();
                break;
            case None:
                break;
            }
        }
        EXPECT_EQ(e.m.SelFirst(), c.first) << c.name;
        EXPECT_EQ(e.m.SelLast(), c.last) << c.name;
    }
}

TEST(EnvelopeModel, Normalize) {
    struct Case {
        Points points;
        const char* expected;
    } cases[] = {
        {{{40, 10}, {300, 20}, {200, 30}, {1200, 40}, {300, 50}, {700, 60}, {-5, 70}}, "(0,10)(300,20)(1000,40)"},
        {{{0, 1}, {500, 2}, {1200, 3}, {1300, 4}, {900, 5}}, "(0,1)(500,2)(1000,3)"},
    };
    for (const Case& c : cases) {
        Editor e(16, c.points);
        EXPECT_TRUE(e.m.Normalize());
        EXPECT_EQ(Text(e.Curve()), c.expected);
    }
}

TEST(EnvelopeModel, LocksAndBoundsIndices) {
    Editor e(16, kFive);
    // With five points, index 5 is one past the last and still accepted, while 6 is refused.
    // Locking a locked point or unlocking a free one also returns true, so the result reports a
    // valid index and not a change.
    EXPECT_TRUE(e.m.LockPoint(5, true));  // up to the count
    EXPECT_FALSE(e.m.LockPoint(6, true));
    EXPECT_TRUE(e.m.LockPoint(5, true));
    EXPECT_TRUE(e.m.LockPoint(5, false));
    EXPECT_TRUE(e.m.LockPoint(5, false));
    EXPECT_FALSE(e.m.IsLocked(5));
    EXPECT_FALSE(e.m.SetPointLevelMin(6, 0));
    // False here means there were no bounds to clear, although the index is valid.
    EXPECT_FALSE(e.m.ClearPointBounds(1));
    EXPECT_TRUE(e.m.SetPointTimeMax(1, 300));
    EXPECT_TRUE(e.m.ClearPointBounds(1));
    EXPECT_EQ(e.m.SetMinPoints(17), 0);
    EXPECT_EQ(e.m.SetMinPoints(1), 0);
    EXPECT_EQ(e.m.SetMinPoints(16), 16);
}

// A valid curve: within capacity, at least two points, times strictly
// ascending from the axis start to the end (the limit in limit mode), levels
// on the axis, the selection inside the curve.
::testing::AssertionResult ValidCurve(const EnvelopeModel& m) {
    const int32_t n = m.Count();
    if (n < 2 || n > m.Capacity()) {
        return ::testing::AssertionFailure() << "count " << n;
    }
    const int32_t end = m.LimitMode() ? m.Limit() : m.TimeMax();
    if (m.Point(0).Time != m.TimeMin() || m.Point(n - 1).Time != end) {
        return ::testing::AssertionFailure() << "ends " << m.Point(0).Time << " " << m.Point(n - 1).Time;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && m.Point(i).Time <= m.Point(i - 1).Time) {
            return ::testing::AssertionFailure() << "order at " << i;
        }
        if (m.Point(i).Level < m.LevelMin() || m.Point(i).Level > m.LevelMax()) {
            return ::testing::AssertionFailure() << "level at " << i;
        }
    }
    if (m.HasSelection() && (m.SelFirst() < 0 || m.SelLast() >= n)) {
        return ::testing::AssertionFailure() << "selection " << m.SelFirst() << ".." << m.SelLast();
    }
    return ::testing::AssertionSuccess();
}

// Collects values and not indices, because insertions and swallowed points shift the index of a
// locked point without changing the point itself.
Points LockedValues(const EnvelopeModel& m) {
    Points out;
    for (int32_t i = 0; i < m.Count(); ++i) {
        if (m.IsLocked(i)) {
            out.push_back(m.Point(i));
        }
    }
    return out;
}

// Random mouse and key edits over random valid curves: every step leaves a
// valid curve, never drops below the minimum count except where the limit
// cuts it or the minimum itself changes, never touches a
// locked point, and a refused edit changes nothing.
TEST(EnvelopeModel, RandomEditsKeepAValidCurve) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // One generator per seed makes a failing seed repeatable on its own with the same build.
        // Another standard library may draw different numbers from the same seed, because the
        // distribution's algorithm is not fixed by the standard.
        std::mt19937 rng(seed);
        auto pick = [&rng](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(rng);
        };
        EnvelopeModel m;
        // Half of the runs start the axis at 100, which catches arithmetic that takes the start
        // for 0.
        m.SetTimeMin(pick(0, 1) * 100);
        m.SetTimeMax(m.TimeMin() + pick(50, 2000));
        m.SetLevelMax(pick(20, 300));
        m.SetClientSize(pick(40, 600), pick(30, 200));
        const int32_t capacity = pick(2, 24);
        ASSERT_EQ(m.SetCapacity(capacity), capacity);
        const bool limitMode = pick(0, 1) == 1;
        m.SetLimitMode(limitMode);
        // The limit stays at least one unit after the start, since the two ends need different
        // times.
        m.SetLimit(pick(m.TimeMin() + 1, m.TimeMax()));
        m.Reset();
        ASSERT_TRUE(ValidCurve(m)) << "seed " << seed;

        for (int step = 0; step < 300; ++step) {
            const Points before = [&m] {
                Points p(m.Count());
                m.GetPoints(p.data(), m.Count());
                return p;
            }();
            const Points lockedBefore = LockedValues(m);
            // Up to ten pixels outside the client area on each side, so clamping and refusal are
            // exercised too.
            const int32_t x = pick(-10, m.Width() + 10);
            const int32_t y = pick(-10, m.Height() + 10);
            const int32_t k = pick(0, m.Count() - 1);
            const int op = pick(0, 15);
            bool refused = false;
            bool mayDropLocks = false;
            switch (op) {
            case 0:
                refused = m.InsertAt(x, y) == EnvelopeModel::kNone;
                break;
            case 1:
                refused = !m.Delete(k);
                break;
            case 2:
                m.DragPoint(k, x, y);
                break;
            case 3: {
                const int32_t range = m.TimeMax() - m.TimeMin();
                m.MoveBlock(pick(-range, range), pick(-m.LevelMax(), m.LevelMax()), pick(0, 1) == 1);
                break;
            }
            case 4:
                m.SelectInRectangle(x, y, pick(0, m.Width()), pick(0, m.Height()));
                break;
            case 5:
                m.SelectRange(k, pick(k, m.Count() - 1));
                break;
            case 6:
                refused = !m.DeleteSelection();
                break;
            case 7:
                refused = !m.InsertAfterSelection();
                break;
            case 8:
                m.LockPoint(k, pick(0, 3) != 0);
                break;
            case 9:
                // May exceed the current count, which the count check below has to allow for.
                m.SetMinPoints(pick(2, m.Capacity()));
                break;
            case 10: {
                // Up to three points more than fit, so the cut at the capacity is covered. The
                // times may also run past the end of a short axis or a low limit, and the curve
                // must still come out valid.
                const int32_t n = pick(2, m.Capacity() + 3);
                Points curve(n);
                int32_t t = m.TimeMin();
                for (int32_t i = 0; i < n; ++i) {
                    curve[i] = {t, pick(m.LevelMin(), m.LevelMax())};
                    t += pick(1, 3);
                }
                m.SetPoints(curve.data(), n);
                mayDropLocks = true;
                break;
            }
            case 11:
                m.SetLimit(pick(m.TimeMin() + 1, m.TimeMax()));
                mayDropLocks = true;
                break;
            case 12: {
                const int32_t kind = pick(0, 2);
                if (kind == 0) {
                    m.SetPointLevelMin(k, pick(m.LevelMin(), m.LevelMax()));
                } else if (kind == 1) {
                    m.SetPointLevelMax(k, pick(m.LevelMin(), m.LevelMax()));
                } else {
                    m.ClearPointBounds(k);
                }
                break;
            }
            case 13:
                m.SetPressed(k);
                m.SaveForPointDrag();
                m.DragPoint(k, x, y);
                m.RestoreSaved();
                // Releases the point so that the following steps do not start with one still
                // pressed.
                m.SetPressed(EnvelopeModel::kNone);
                break;
            case 14:
                m.SelectNextPoint(pick(0, 1) == 1);
                pick(0, 1) ? m.ExtendLeft() : m.ExtendRight();
                break;
            case 15:
                m.Normalize();
                mayDropLocks = true;
                break;
            }
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                                      std::to_string(op) + " from " + Text(before);
            ASSERT_TRUE(ValidCurve(m)) << where << " to " << Text([&m] {
                Points p(m.Count());
                m.GetPoints(p.data(), m.Count());
                return p;
            }());
            if (op != 9 && op != 10 && op != 11 && m.Count() < static_cast<int32_t>(before.size())) {
                // The minimum may be above the count before the step, for instance 12 with five
                // points. Taking the smaller of the two then means that the curve may not lose a
                // point at all.
                ASSERT_GE(m.Count(), std::min<int32_t>(m.MinPoints(), static_cast<int32_t>(before.size()))) << where;
            }
            // Case 8 changes the locks itself. New points, a new limit and normalising may remove
            // locked points, so those steps are left out as well.
            if (!mayDropLocks && op != 8) {
                ASSERT_EQ(Text(LockedValues(m)), Text(lockedBefore)) << where;
            }
            if (refused) {
                Points after(m.Count());
                m.GetPoints(after.data(), m.Count());
                ASSERT_EQ(Text(after), Text(before)) << where;
            }
        }
    }
}

}  // namespace
