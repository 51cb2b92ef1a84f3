/*
 * Holds an editable time/level curve and turns pixels into curve edits: hit tests, selection,
 * insertion, deletion, dragging and an optional movable end limit. points_ is a buffer sized by
 * SetCapacity, of which the first count_ entries are the live curve. Locks, bounds, the selection
 * and the pressed point all refer to points by index, so slots are opened and closed through
 * InsertSlot and RemovePoint, which shift those indices together. Much of the code relies on times
 * rising from point to point; Normalize establishes that order for loaded data, and insertion and
 * dragging stay at least one unit away from the neighbours. A drag saves its points first, then
 * moves them, and ends in RestoreSaved to undo or EndDrag to keep the result.
 */
#include "controls/EnvelopeModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Unlike std::clamp, defined for an empty range (the low end wins).
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    // With an empty range such as 8..3, value 5 exceeds 3 and gives max(8, 3) = 8, and value 2
    // gives max(2, 8) = 8.
    return value > high ? std::max(low, high) : std::max(value, low);
}

// A delta cut short so that value + delta stays within low..high; it never
// turns around, so a value already outside stays where it is.
int32_t Shorten(int32_t delta, int32_t value, int32_t low, int32_t high) {
    if (delta > 0) {
        // With delta 10 and high 100, value 95 leaves room for 5 and value 105 gives 0 instead of
        // -5. The subtraction is done in 64 bits because high - value can overflow 32.
        return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(delta, int64_t{high} - value)));
    }
    if (delta < 0) {
        return static_cast<int32_t>(std::min<int64_t>(0, std::max<int64_t>(delta, int64_t{low} - value)));
    }
    return 0;
}

// a * b / c in 64 bits, truncated toward zero.
int32_t Scale(int64_t a, int64_t b, int64_t c) { return static_cast<int32_t>(a * b / c); }

// Pixels to the right of the last selected point where InsertAfterSelection tries to insert. It
// must not be 0, since InsertAt refuses a column that already holds a point.
constexpr int32_t kInsertKeyOffsetX = 10;

}  // namespace

void EnvelopeModel::SetClientSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

// Levels grow upward while pixel rows grow downward, so Y is subtracted from the height. With a
// 200 x 100 client, times 0..1000 and levels 0..50, the point {250, 40} becomes X = 250 * 200 /
// 1000 = 50 and Y = 100 - 40 * 100 / 50 = 20. An empty range or size leaves that coordinate at 0
// rather than dividing by zero.
EnvelopePixel EnvelopeModel::ToPixel(const EnvelopeEditorPoint& point) const {
    const int64_t timeRange = int64_t{timeMax_} - timeMin_;
    const int64_t levelRange = int64_t{levelMax_} - levelMin_;
    EnvelopePixel pixel{0, 0};
    if (timeRange != 0 && width_ > 0) {
        pixel.X = Scale(int64_t{point.Time} - timeMin_, width_, timeRange);
    }
    if (levelRange != 0 && height_ > 0) {
        pixel.Y = height_ - Scale(int64_t{point.Level} - levelMin_, height_, levelRange);
    }
    return pixel;
}

// Inverse of ToPixel, apart from what truncation loses. Pixels outside the client give values
// outside the ranges, so callers clamp either the pixel or the result. A size of 0 yields the
// minimum on that axis.
EnvelopeEditorPoint EnvelopeModel::ToPoint(int32_t x, int32_t y) const {
    EnvelopeEditorPoint point{timeMin_, levelMin_};
    if (width_ > 0) {
        point.Time += Scale(x, int64_t{timeMax_} - timeMin_, width_);
    }
    if (height_ > 0) {
        point.Level += Scale(int64_t{height_} - y, int64_t{levelMax_} - levelMin_, height_);
    }
    return point;
}

// Scaled to width_ - 1, not width_ as in ToPixel, so a limit at the maximum time falls on the last
// visible column: 199 for a width of 200.
int32_t EnvelopeModel::LimitX() const {
    const int64_t timeRange = int64_t{timeMax_} - timeMin_;
    if (timeRange == 0 || width_ - 1 <= 0) {
        return width_ - 1;
    }
    return Scale(int64_t{limit_} - timeMin_, width_ - 1, timeRange);
}

// Where handles overlap, the lowest index wins. The box is half open, so it spans exactly twice
// kHandleRadius in each direction.
int32_t EnvelopeModel::HitPoint(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < count_; ++i) {
        const EnvelopePixel p = ToPixel(points_[i]);
        if (x >= p.X - kHandleRadius && x < p.X + kHandleRadius && y >= p.Y - kHandleRadius &&
            y < p.Y + kHandleRadius) {
            return i;
        }
    }
    return kNone;
}

// Returns the index of the left point of the segment under the pixel. The segment is the first
// whose right end lies beyond x, and the distance is measured vertically: between pixels (0, 100)
// and (50, 20) the slope is -1.6, so at x = 25 the curve is at row 60.
int32_t EnvelopeModel::HitCurve(int32_t x, int32_t y) const {
    if (count_ < 2) {
        return kNone;
    }
    for (int32_t i = 1; i < count_; ++i) {
        const EnvelopePixel right = ToPixel(points_[i]);
        if (right.X <= x) {
            continue;
        }
        const EnvelopePixel left = ToPixel(points_[i - 1]);
        const double rise = static_cast<double>(right.Y) - left.Y;
        // Both ends can share a column only when x lies left of the first point; the test avoids
        // dividing by zero there.
        const double slope = right.X == left.X ? rise : rise / (static_cast<double>(right.X) - left.X);
        const auto curveY = static_cast<int64_t>(left.Y + (static_cast<double>(x) - left.X) * slope);
        return std::llabs(y - curveY) <= kCurveReach ? i - 1 : kNone;
    }
    return kNone;
}

bool EnvelopeModel::HitLimit(int32_t x, int32_t y) const {
    const int32_t limitX = LimitX();
    return limitMode_ && x >= limitX - kLimitReach && x < limitX + kLimitReach && y >= 0 && y < height_;
}

// Drops the saved points without putting them back, so an undo has to call RestoreSaved first.
// Reset, SetPoints and Normalize call this because they may replace or renumber the points a drag
// refers to.
void EnvelopeModel::EndDrag() {
    pressed_ = kNone;
    saved_.clear();
}

// Leaves a flat two-point curve at the highest level. Locks and bounds go too, since their indices
// would otherwise apply to unrelated new points.
bool EnvelopeModel::Reset() {
    if (points_.empty()) {
        return false;
    }
    EndDrag();
    std::fill(points_.begin(), points_.end(), EnvelopeEditorPoint{0, 0});
    count_ = 2;
    points_[0] = {timeMin_, levelMax_};
    points_[1] = {EndTime(), levelMax_};
    locked_.clear();
    bounds_.clear();
    SelectNone();
    return true;
}

// Returns the capacity in force, or 0 if it is refused or memory runs out, in which case the old
// curve stays. Success resets the curve even when the capacity is unchanged.
int32_t EnvelopeModel::SetCapacity(int32_t capacity) {
    if (capacity < kMinCapacity || capacity > kMaxCapacity) {
        return 0;
    }
    if (capacity != capacity_) {
        try {
            // Allocated aside and swapped in only once complete, so a failed allocation leaves
            // points_ and capacity_ matching.
            std::vector<EnvelopeEditorPoint> points(capacity, EnvelopeEditorPoint{0, 0});
            points_.swap(points);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        capacity_ = capacity;
    }
    // The minimum may never exceed the capacity, or Normalize could raise count_ past the end of
    // the buffer.
    minPoints_ = std::min(minPoints_, capacity_);
    Reset();
    return capacity_;
}

int32_t EnvelopeModel::GetPoints(EnvelopeEditorPoint* out, int32_t max) const {
    if (points_.empty() || out == nullptr || max <= 0) {
        return 0;
    }
    const int32_t copied = std::min(count_, max);
    std::copy(points_.begin(), points_.begin() + copied, out);
    return copied;
}

// Input beyond the capacity is cut off: with capacity 4 and 6 points given, the first 4 are kept,
// the fourth becomes the end point and 4 is returned. Only the end times are adjusted here; inner
// points are taken as given, unsorted and unclamped, until Normalize is called. Locks and bounds
// stay at their indices.
int32_t EnvelopeModel::SetPoints(const EnvelopeEditorPoint* in, int32_t count) {
    const int32_t n = std::min(count, capacity_);
    if (n < 2 || in == nullptr) {
        return 0;
    }
    EndDrag();
    std::copy(in, in + n, points_.begin());
    count_ = n;
    points_[0].Time = timeMin_;
    if (limitMode_) {
        ApplyLimit();
    } else {
        points_[count_ - 1].Time = timeMax_;
    }
    SelectNone();
    return count_;
}

// Changes only the rule that later deletions, block moves and Normalize follow; the current curve
// is not grown.
int32_t EnvelopeModel::SetMinPoints(int32_t count) {
    if (count < 2 || count > capacity_) {
        return 0;
    }
    minPoints_ = count;
    return count;
}

bool EnvelopeModel::Normalize() {
    if (points_.empty()) {
        return false;
    }
    EndDrag();
    const int32_t end = EndTime();
    count_ = Clamp(count_, minPoints_, capacity_);
    points_[0].Time = timeMin_;
    points_[count_ - 1].Time = end;
    // Clamped before they are compared: a time clamped later could land on
    // a point already kept.
    for (int32_t i = 0; i < count_; ++i) {
        points_[i].Time = Clamp(points_[i].Time, timeMin_, end);
    }
    // Removes every later point that is not strictly later than point i, so the times end up
    // strictly rising: 0, 40, 30, 40, 100 becomes 0, 40, 100. After a removal j stays put, because
    // the next point has slid into its slot.
    for (int32_t i = 0; i < count_ - 1; ++i) {
        for (int32_t j = i + 1; j < count_;) {
            if (points_[j].Time <= points_[i].Time) {
                RemovePoint(j);
            } else {
                ++j;
            }
        }
    }
    // Growing back to the minimum here would append points out of order:
    // a curve that lost points to repeats keeps the ones that remain.
    points_[0].Time = timeMin_;
    points_[count_ - 1].Time = end;
    return true;
}

// Returns true when the point is already in the requested state. An index is listed at most once,
// so unlocking needs to erase a single entry.
bool EnvelopeModel::LockPoint(int32_t index, bool lock) {
    if (index < 0 || index > count_) {
        return false;
    }
    const auto found = std::find(locked_.begin(), locked_.end(), index);
    if (!lock) {
        if (found != locked_.end()) {
            locked_.erase(found);
        }
        return true;
    }
    if (found != locked_.end()) {
        return true;
    }
    try {
        locked_.push_back(index);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool EnvelopeModel::IsLocked(int32_t index) const {
    return std::find(locked_.begin(), locked_.end(), index) != locked_.end();
}

// The pointer is good only until bounds_ next changes; null means the point has no bounds.
const EnvelopePointBounds* EnvelopeModel::FindBounds(int32_t index) const {
    for (const EnvelopePointBounds& b : bounds_) {
        if (b.Index == index) {
            return &b;
        }
    }
    return nullptr;
}

// A new entry starts with both flags 0 and so restricts nothing until SetPointBound sets one.
EnvelopePointBounds* EnvelopeModel::BoundsFor(int32_t index) {
    if (index < 0 || index > count_) {
        return nullptr;
    }
    for (EnvelopePointBounds& b : bounds_) {
        if (b.Index == index) {
            return &b;
        }
    }
    try {
        bounds_.push_back(EnvelopePointBounds{index, 0, 0, 0, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &bounds_.back();
}

// One flag covers both ends of an axis, so setting either end also brings the other into force,
// which is 0 in a new entry.
bool EnvelopeModel::SetPointBound(int32_t index, int32_t EnvelopePointBounds::*flag,
                                  int32_t EnvelopePointBounds::*field, int32_t value) {
    EnvelopePointBounds* b = BoundsFor(index);
    if (b == nullptr) {
        return false;
    }
    b->*flag = 1;
    b->*field = value;
    return true;
}

bool EnvelopeModel::SetPointLevelMin(int32_t index, int32_t level) {
    return SetPointBound(index, &EnvelopePointBounds::LevelBounded, &EnvelopePointBounds::LowestLevel, level);
}

bool EnvelopeModel::SetPointLevelMax(int32_t index, int32_t level) {
    return SetPointBound(index, &EnvelopePointBounds::LevelBounded, &EnvelopePointBounds::HighestLevel, level);
}

bool EnvelopeModel::SetPointTimeMin(int32_t index, int32_t time) {
    return SetPointBound(index, &EnvelopePointBounds::TimeBounded, &EnvelopePointBounds::EarliestTime, time);
}

bool EnvelopeModel::SetPointTimeMax(int32_t index, int32_t time) {
    return SetPointBound(index, &EnvelopePointBounds::TimeBounded, &EnvelopePointBounds::LatestTime, time);
}

bool EnvelopeModel::ClearPointBounds(int32_t index) {
    const auto found = std::find_if(bounds_.begin(), bounds_.end(),
                                    [index](const EnvelopePointBounds& b) { return b.Index == index; });
    if (found == bounds_.end()) {
        return false;
    }
    bounds_.erase(found);
    return true;
}

// Returns true only on a change of mode. The limit starts again at the maximum time on each
// change, so a value stored earlier by SetLimit does not survive it.
bool EnvelopeModel::SetLimitMode(bool on) {
    if (on == limitMode_) {
        return false;
    }
    limitMode_ = on;
    limit_ = timeMax_;
    return true;
}

void EnvelopeModel::SetLimit(int32_t time) {
    limit_ = time;
    if (limitMode_) {
        ApplyLimit();
    }
}

// Makes the curve end exactly at the limit while keeping the level of its old end. Times 0, 40,
// 80, 100 with limit 60 lose 100 and 80, then gain a new end at 60. With limit 40, the point at 40
// itself becomes the end and takes the old end level. If no point lies past the limit, the end
// point simply moves.
void EnvelopeModel::ApplyLimit() {
    if (points_.empty()) {
        return;
    }
    const int32_t endLevel = points_[count_ - 1].Level;
    if (count_ > 2) {
        const int32_t before = count_;
        while (count_ > 2 && points_[count_ - 1].Time > limit_) {
            RemovePoint(count_ - 1);
        }
        // A slot is opened only after at least one removal, so the buffer has room for it.
        if (count_ < before && points_[count_ - 1].Time < limit_) {
            InsertSlot(count_);
        }
    }
    points_[count_ - 1] = {limit_, endLevel};
}

// Opens slot `index`, keeping locks, bounds and the selection on their points.
void EnvelopeModel::InsertSlot(int32_t index) {
    // Copied from the back because the ranges overlap. The caller must ensure count_ < capacity_
    // and then fill the slot, which still holds its old point.
    std::copy_backward(points_.begin() + index, points_.begin() + count_, points_.begin() + count_ + 1);
    ++count_;
    for (int32_t& locked : locked_) {
        locked += locked >= index ? 1 : 0;
    }
    for (EnvelopePointBounds& b : bounds_) {
        b.Index += b.Index >= index ? 1 : 0;
    }
    // A slot opened inside the selection widens it; one opened right after selLast_ stays outside.
    if (selFirst_ != kNone) {
        selFirst_ += selFirst_ >= index ? 1 : 0;
        selLast_ += selLast_ >= index ? 1 : 0;
    }
    if (pressed_ != kNone && pressed_ >= index) {
        ++pressed_;
    }
}

// Checks neither the minimum count nor locks; callers decide whether the point may go.
void EnvelopeModel::RemovePoint(int32_t index) {
    std::copy(points_.begin() + index + 1, points_.begin() + count_, points_.begin() + index);
    --count_;
    // The removed point's own lock and bounds must go before the rest shift down, or those of
    // point index + 1 would take its number and be erased as well.
    locked_.erase(std::remove(locked_.begin(), locked_.end(), index), locked_.end());
    for (int32_t& locked : locked_) {
        locked -= locked > index ? 1 : 0;
    }
    ClearPointBounds(index);
    for (EnvelopePointBounds& b : bounds_) {
        b.Index -= b.Index > index ? 1 : 0;
    }
    // Removing point 3 from selection 2..4 leaves 2..3. Removing the only selected point leaves
    // selLast_ below selFirst_, which HasSelection reads as empty.
    if (selFirst_ != kNone) {
        selFirst_ -= selFirst_ > index ? 1 : 0;
        selLast_ -= selLast_ >= index ? 1 : 0;
    }
    if (pressed_ != kNone && pressed_ > index) {
        --pressed_;
    }
}

bool EnvelopeModel::HasSelection() const { return selFirst_ >= 0 && selFirst_ <= selLast_ && selLast_ < count_; }

bool EnvelopeModel::IsSelected(int32_t index) const {
    return HasSelection() && index >= selFirst_ && index <= selLast_;
}

void EnvelopeModel::SelectNone() {
    selFirst_ = kNone;
    selLast_ = kNone;
}

void EnvelopeModel::SelectAll() {
    // RestoreSaved puts a dragged block back at selFirst_, so the selection must hold still during
    // a drag.
    if (Dragging()) {
        return;
    }
    SelectRange(0, count_ - 1);
}

void EnvelopeModel::SelectRange(int32_t first, int32_t last) {
    selFirst_ = first;
    selLast_ = last;
}

// Steps from the matching edge of the selection and wraps around. With 5 points and 1..2 selected,
// forward gives 3 and backward gives 0; from 4, forward gives 0.
void EnvelopeModel::SelectNextPoint(bool backwards) {
    if (Dragging()) {
        return;
    }
    int32_t index;
    if (!HasSelection()) {
        index = backwards ? count_ - 1 : 0;
    } else if (backwards) {
        index = selFirst_ > 0 ? selFirst_ - 1 : count_ - 1;
    } else {
        index = selLast_ < count_ - 1 ? selLast_ + 1 : 0;
    }
    SelectRange(index, index);
    anchorFirst_ = false;
}

void EnvelopeModel::ExtendToStart() {
    if (HasSelection() && !Dragging()) {
        selFirst_ = 0;
    }
}

void EnvelopeModel::ExtendToEnd() {
    if (HasSelection() && !Dragging()) {
        selLast_ = count_ - 1;
    }
}

// anchorFirst_ is true while the first end is the one that moves. From 3..3, ExtendRight gives
// 3..4; ExtendLeft then shrinks it to 3..3, and once more extends to 2..3 with the flag set.
void EnvelopeModel::ExtendLeft() {
    if (Dragging()) {
        return;
    }
    if (!HasSelection()) {
        SelectRange(count_ - 1, count_ - 1);
    } else if (selFirst_ == selLast_ || anchorFirst_) {
        selFirst_ = std::max(selFirst_ - 1, 0);
        anchorFirst_ = true;
    } else {
        --selLast_;
    }
}

// Mirror of ExtendLeft: it shrinks a selection that was growing leftward until one point is left,
// then grows to the right.
void EnvelopeModel::ExtendRight() {
    if (Dragging()) {
        return;
    }
    if (!HasSelection()) {
        SelectRange(0, 0);
    } else if (anchorFirst_ && selFirst_ < selLast_) {
        ++selFirst_;
    } else {
        selLast_ = std::min(selLast_ + 1, count_ - 1);
        anchorFirst_ = false;
    }
}

// The selection is one run of indices, so it reaches from the first point inside to the last one
// inside. If points 1 and 3 are inside and 2 lies above the rectangle, 1..3 is selected.
void EnvelopeModel::SelectInRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t left = std::min(x0, x1);
    const int32_t right = std::max(x0, x1);
    const int32_t top = std::min(y0, y1);
    const int32_t bottom = std::max(y0, y1);
    SelectNone();
    for (int32_t i = 0; i < count_; ++i) {
        const EnvelopePixel p = ToPixel(points_[i]);
        if (selFirst_ == kNone) {
            if (p.X >= left && p.X <= right && p.Y >= top && p.Y <= bottom) {
                SelectRange(i, i);
            }
            continue;
        }
        // Stopping here relies on pixel columns not decreasing along the curve.
        if (p.X > right) {
            break;
        }
        if (p.Y >= top && p.Y <= bottom) {
            selLast_ = i;
        }
    }
}

// Inserts only between two existing points and returns the new index, or kNone. A column left of
// the first point, beyond the last one or already holding a point is refused.
int32_t EnvelopeModel::InsertAt(int32_t x, int32_t y) {
    if (count_ >= capacity_ || Dragging()) {
        return kNone;
    }
    int32_t n = kNone;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t px = ToPixel(points_[i]).X;
        if (px == x) {
            return kNone;
        }
        if (px > x) {
            n = i;
            break;
        }
    }
    if (n <= 0) {
        return kNone;
    }
    // Where one pixel spans several time units, the pixel's time can be the
    // left neighbour's own: the point then takes the next free unit.
    EnvelopeEditorPoint point = ToPoint(x, y);
    // With width 3 and times 0..10, a point at time 3 sits in column 0, yet column 1 also converts
    // to time 3; the new point then takes 4. Neighbours on consecutive units leave earliest above
    // latest, and nothing is inserted.
    const int32_t earliest = points_[n - 1].Time + 1;
    const int32_t latest = points_[n].Time - 1;
    if (earliest > latest) {
        return kNone;
    }
    point.Time = Clamp(point.Time, earliest, latest);
    point.Level = Clamp(point.Level, levelMin_, levelMax_);
    InsertSlot(n);
    points_[n] = point;
    return n;
}

bool EnvelopeModel::Delete(int32_t index) {
    if (index <= 0 || index >= count_ - 1 || count_ <= minPoints_ || IsLocked(index) || Dragging()) {
        return false;
    }
    RemovePoint(index);
    return true;
}

bool EnvelopeModel::InsertAfterSelection() {
    if (!HasSelection() || Dragging()) {
        return false;
    }
    const EnvelopePixel last = ToPixel(points_[selLast_]);
    if (InsertAt(last.X + kInsertKeyOffsetX, last.Y - 1) == kNone) {
        return false;
    }
    // When the new point lands directly after the selection, InsertSlot leaves selLast_ alone;
    // raising it takes the point in, so the next call continues from there.
    ++selLast_;
    return true;
}

bool EnvelopeModel::SelectionHasLocked() const {
    for (int32_t i = selFirst_; i <= selLast_; ++i) {
        if (IsLocked(i)) {
            return true;
        }
    }
    return false;
}

bool EnvelopeModel::DeleteSelection() {
    // All or nothing: an end point, a locked point or too few remaining points refuses the whole
    // deletion. With 6 points and 3 selected, a minimum of 3 allows it and a minimum of 4 does
    // not.
    if (!HasSelection() || Dragging() || selFirst_ == 0 || selLast_ == count_ - 1 ||
        count_ - (selLast_ - selFirst_ + 1) < minPoints_ || SelectionHasLocked()) {
        return false;
    }
    // Runs from the back so the indices still to be removed do not shift. selLast_ drops with each
    // removal, which leaves the selection empty at the end.
    for (int32_t i = selLast_; i >= selFirst_; --i) {
        RemovePoint(i);
    }
    return true;
}

void EnvelopeModel::DragPoint(int32_t index, int32_t x, int32_t y) {
    if (index < 0 || index >= count_ || IsLocked(index)) {
        return;
    }
    EnvelopeEditorPoint point = ToPoint(Clamp(x, 0, width_ - 1), Clamp(y, 0, height_ - 1));
    if (const EnvelopePointBounds* b = FindBounds(index)) {
        if (b->LevelBounded) {
            point.Level = Clamp(point.Level, b->LowestLevel, b->HighestLevel);
        }
        if (b->TimeBounded) {
            point.Time = Clamp(point.Time, b->EarliestTime, b->LatestTime);
        }
    }
    // The end points keep their time, and so move only in level. For inner points the neighbour
    // clamp comes after the point's own bounds, so the order of times wins where the two conflict.
    if (index == 0 || index == count_ - 1) {
        point.Time = points_[index].Time;
    } else {
        point.Time = Clamp(point.Time, points_[index - 1].Time + 1, points_[index + 1].Time - 1);
    }
    points_[index] = point;
}

// A block may swallow the points it passes as long as the curve keeps its
// minimum count; a locked point, or the first point it may not swallow,
// stops it one unit short.
int32_t EnvelopeModel::LeftObstacleTime() const {
    // With 6 points, a minimum of 4 and only point 4 selected, two points are spare: 3 and 2 may
    // be swallowed and the time of point 1 is returned.
    int32_t spare = std::max(count_ - minPoints_, 0);
    int32_t j = selFirst_ - 1;
    while (j > 0 && !IsLocked(j) && spare > 0) {
        --spare;
        --j;
    }
    return points_[std::max(j, 0)].Time;
}

int32_t EnvelopeModel::RightObstacleTime() const {
    int32_t spare = std::max(count_ - minPoints_, 0);
    int32_t j = selLast_ + 1;
    while (j < count_ - 1 && !IsLocked(j) && spare > 0) {
        --spare;
        ++j;
    }
    return points_[std::min(j, count_ - 1)].Time;
}

// Moves the selection rigidly by one shared delta, which is cut down for every selected point
// before anything is written. The result tells which axes really moved.
EnvelopeBlockMove EnvelopeModel::MoveBlock(int32_t deltaTime, int32_t deltaLevel, bool ctrlHeld) {
    if (!HasSelection() || SelectionHasLocked()) {
        return {false, false};
    }
    if (selFirst_ == 0 || selLast_ == count_ - 1 || (levelOnly_ && !ctrlHeld)) {
        deltaTime = 0;
    }
    const int32_t end = EndTime();
    for (int32_t i = selFirst_; i <= selLast_; ++i) {
        const EnvelopeEditorPoint& p = points_[i];
        // The shortened delta carries over to the next point. For levels 80 and 95 with a maximum
        // of 100, a delta of 10 stays 10 after the first and becomes 5 after the second, so both
        // rise by 5.
        deltaLevel = Shorten(deltaLevel, p.Level, levelMin_, levelMax_);
        deltaTime = Shorten(deltaTime, p.Time, timeMin_ + 1, end - 1);
        if (const EnvelopePointBounds* b = FindBounds(i)) {
            const int32_t level = p.Level + deltaLevel;
            const int32_t time = p.Time + deltaTime;
            // A point's own bounds cancel the whole movement on that axis instead of shortening
            // it.
            if (b->LevelBounded && (level < b->LowestLevel || level > b->HighestLevel)) {
                deltaLevel = 0;
            }
            if (b->TimeBounded && (time < b->EarliestTime || time > b->LatestTime)) {
                deltaTime = 0;
            }
        }
    }
    if (deltaTime < 0) {
        // With the obstacle at 40 and the block starting at 50, a delta of -30 becomes 40 + 1 - 50
        // = -9. The outer minimum with 0 keeps a blocked move from turning to the right.
        deltaTime = std::min(std::max(deltaTime, LeftObstacleTime() + 1 - points_[selFirst_].Time), 0);
    } else if (deltaTime > 0) {
        deltaTime = std::max(std::min(deltaTime, RightObstacleTime() - 1 - points_[selLast_].Time), 0);
    }
    if (deltaTime == 0 && deltaLevel == 0) {
        return {false, false};
    }
    for (int32_t i = selFirst_; i <= selLast_; ++i) {
        points_[i].Time += deltaTime;
        points_[i].Level += deltaLevel;
    }
    if (deltaTime < 0) {
        // Removes the points the block has reached or passed, restoring rising times. RemovePoint
        // lowers selFirst_ each time, so the test follows the block; point 0 is never removed.
        while (selFirst_ > 1 && points_[selFirst_ - 1].Time >= points_[selFirst_].Time) {
            RemovePoint(selFirst_ - 1);
        }
    } else if (deltaTime > 0) {
        while (selLast_ + 1 < count_ - 1 && points_[selLast_ + 1].Time <= points_[selLast_].Time) {
            RemovePoint(selLast_ + 1);
        }
    }
    return {deltaTime != 0, deltaLevel != 0};
}

// pressed_ must be set beforehand. If memory runs out, saved_ stays empty and RestoreSaved reports
// that there is nothing to undo.
void EnvelopeModel::SaveForPointDrag() {
    saved_.clear();
    savedBlock_ = false;
    if (pressed_ < 0 || pressed_ >= count_) {
        return;
    }
    try {
        saved_.push_back(points_[pressed_]);
    } catch (const std::bad_alloc&) {
        saved_.clear();
    }
}

void EnvelopeModel::SaveForBlockDrag() {
    saved_.clear();
    savedBlock_ = true;
    if (!HasSelection()) {
        return;
    }
    try {
        saved_.assign(points_.begin() + selFirst_, points_.begin() + selLast_ + 1);
    } catch (const std::bad_alloc&) {
        saved_.clear();
    }
}

// Works once per save and must run before EndDrag, which clears both saved_ and pressed_.
bool EnvelopeModel::RestoreSaved() {
    if (saved_.empty()) {
        return false;
    }
    // InsertSlot and RemovePoint keep both indices on their points, so the values return to the
    // right place even if numbering shifted during the drag.
    const int32_t first = savedBlock_ ? selFirst_ : pressed_;
    if (first >= 0) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(saved_.size()), count_ - first);
        std::copy(saved_.begin(), saved_.begin() + std::max(n, 0), points_.begin() + first);
    }
    saved_.clear();
    return true;
}
