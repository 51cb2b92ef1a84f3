// The editing model behind the envelope editor control: a curve of
// (time, level) points in time order with pinned ends, its selection, locks
// and per-point bounds, and every edit the mouse and the keyboard make, in
// client pixels of a given size. No window system here.
#pragma once

#include "controls/EnvelopeMessages.h"

#include <cstdint>
#include <vector>

// Limits a point's travel; the flags say which pair applies.
struct EnvelopePointBounds {
    int32_t Index;
    int32_t TimeBounded;
    int32_t LevelBounded;
    int32_t LowestLevel;
    int32_t HighestLevel;
    int32_t EarliestTime;
    int32_t LatestTime;
};

struct EnvelopePixel {
    int32_t X;
    int32_t Y;
};

// Which deltas a block move applied.
struct EnvelopeBlockMove {
    bool Time;
    bool Level;
};

class EnvelopeModel {
public:
    static constexpr int32_t kMinCapacity = 2;
    static constexpr int32_t kMaxCapacity = 4095;
    static constexpr int32_t kHandleRadius = 5;  // half the side of a point's handle and hit square
    static constexpr int32_t kCurveReach = 5;    // pixels above or below the curve that hit it
    static constexpr int32_t kLimitReach = 2;    // half the hit width of the limit line
    static constexpr int32_t kNone = -1;

    // Ranges 0..100 on both axes, no points until SetCapacity succeeds.
    EnvelopeModel() = default;

    // Axes and the client area the points are drawn in.
    int32_t LevelMin() const { return levelMin_; }
    int32_t LevelMax() const { return levelMax_; }
    int32_t TimeMin() const { return timeMin_; }
    int32_t TimeMax() const { return timeMax_; }
    void SetLevelMin(int32_t value) { levelMin_ = value; }
    void SetLevelMax(int32_t value) { levelMax_ = value; }
    void SetTimeMin(int32_t value) { timeMin_ = value; }
    void SetTimeMax(int32_t value) { timeMax_ = value; }
    void SetClientSize(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    EnvelopePixel ToPixel(const EnvelopeEditorPoint& point) const;
    EnvelopeEditorPoint ToPoint(int32_t x, int32_t y) const;
    int32_t LimitX() const;

    // Hit tests in client pixels; None when nothing is hit. HitCurve gives
    // the first index of the segment under the pointer.
    int32_t HitPoint(int32_t x, int32_t y) const;
    int32_t HitCurve(int32_t x, int32_t y) const;
    bool HitLimit(int32_t x, int32_t y) const;

    // The curve.
    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }
    const EnvelopeEditorPoint& Point(int32_t index) const { return points_[index]; }
    // Two points at the top of the level axis spanning the time axis (ending
    // at the limit in limit mode); drops locks, bounds and the selection.
    // Replacing the curve (Reset, SetCapacity, SetPoints, Normalize) ends a
    // drag first: what it saved belongs to a curve that is gone.
    bool Reset();
    // 2..kMaxCapacity; then Reset. The capacity, or 0 when refused. A minimum
    // above the new capacity comes down to it.
    int32_t SetCapacity(int32_t capacity);
    int32_t GetPoints(EnvelopeEditorPoint* out, int32_t max) const;
    // The first `count` points up to the capacity with the ends pinned; the
    // resulting count, or 0 (nothing changed) for fewer than two.
    int32_t SetPoints(const EnvelopeEditorPoint* in, int32_t count);
    int32_t MinPoints() const { return minPoints_; }
    int32_t SetMinPoints(int32_t count);
    // Times clamped to the axis (up to the limit in limit mode), ascending
    // without repeats, ends pinned.
    bool Normalize();

    // Locks and bounds; indices up to the count are accepted.
    bool LockPoint(int32_t index, bool lock);
    bool IsLocked(int32_t index) const;
    bool SetPointLevelMin(int32_t index, int32_t level);
    bool SetPointLevelMax(int32_t index, int32_t level);
    bool SetPointTimeMin(int32_t index, int32_t time);
    bool SetPointTimeMax(int32_t index, int32_t time);
    bool ClearPointBounds(int32_t index);

    // Limit mode pins the last point at the limit time instead of the axis end.
    bool LimitMode() const { return limitMode_; }
    int32_t Limit() const { return limit_; }
    // True when the mode changed (the limit then moves to the axis end).
    bool SetLimitMode(bool on);
    void SetLimit(int32_t time);
    void SetLevelOnlyDrag(bool on) { levelOnly_ = on; }

    // Selection: a contiguous index range, empty when none. The keyboard's
    // selection steps (SelectNextPoint .. ExtendRight) and the edits below
    // are refused while a drag holds a point, so that the drag's saved copy
    // still fits the points it came from.
    int32_t SelFirst() const { return selFirst_; }
    int32_t SelLast() const { return selLast_; }
    bool HasSelection() const;
    bool IsSelected(int32_t index) const;
    void SelectNone();
    void SelectAll();
    void SelectRange(int32_t first, int32_t last);
    void SelectNextPoint(bool backwards);
    void ExtendToStart();
    void ExtendToEnd();
    void ExtendLeft();
    void ExtendRight();
    // Selects the points in the rectangle of two corners (edges included).
    void SelectInRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // Edits. Refusals change nothing: InsertAt gives None, the others false.
    int32_t InsertAt(int32_t x, int32_t y);
    bool Delete(int32_t index);
    // Insert key: a point 10 pixels right of and 1 above the last selected
    // one, which then joins the selection.
    bool InsertAfterSelection();
    // Delete key: all selected points, keeping the ends and the minimum.
    bool DeleteSelection();
    // Moves point `index` toward the pointer within its neighbours and bounds.
    void DragPoint(int32_t index, int32_t x, int32_t y);
    // Moves the selection; points it passes are swallowed.
    EnvelopeBlockMove MoveBlock(int32_t deltaTime, int32_t deltaLevel, bool ctrlHeld);

    // The point a drag holds (None when none); edits keep it on the same point.
    int32_t Pressed() const { return pressed_; }
    bool Dragging() const { return pressed_ != kNone; }
    void SetPressed(int32_t index) { pressed_ = index; }
    // Copies for Escape: the pressed point, or the selected points. A copy
    // that cannot be made leaves nothing to restore.
    void SaveForPointDrag();
    void SaveForBlockDrag();
    // Puts the saved values back and discards them; false when none.
    bool RestoreSaved();
    void DiscardSaved() { saved_.clear(); }

private:
    const EnvelopePointBounds* FindBounds(int32_t index) const;
    EnvelopePointBounds* BoundsFor(int32_t index);
    bool SetPointBound(int32_t index, int32_t EnvelopePointBounds::*flag, int32_t EnvelopePointBounds::*field,
                       int32_t value);
    void InsertSlot(int32_t index);
    void EndDrag();
    void RemovePoint(int32_t index);
    void ApplyLimit();
    int32_t EndTime() const { return limitMode_ ? limit_ : timeMax_; }
    bool SelectionHasLocked() const;
    int32_t LeftObstacleTime() const;
    int32_t RightObstacleTime() const;

    int32_t levelMin_ = 0;
    int32_t levelMax_ = 100;
    int32_t timeMin_ = 0;
    int32_t timeMax_ = 100;
    int32_t width_ = 0;
    int32_t height_ = 0;

    int32_t capacity_ = 0;
    int32_t minPoints_ = 2;
    int32_t count_ = 0;
    std::vector<EnvelopeEditorPoint> points_;
    std::vector<int32_t> locked_;
    std::vector<EnvelopePointBounds> bounds_;

    bool limitMode_ = false;
    int32_t limit_ = 0;
    bool levelOnly_ = false;

    int32_t selFirst_ = kNone;
    int32_t selLast_ = kNone;
    bool anchorFirst_ = false;

    int32_t pressed_ = kNone;
    bool savedBlock_ = false;
    std::vector<EnvelopeEditorPoint> saved_;
};
