// The Envelope page in the property frame: the editor on the impulse's time
// axis, the limit line, the hover text, Reset and packaging.
#include "tests/pages/PageFixtures.h"
#include "tests/pages/PageFrame.h"

#include "controls/EnvelopeMessages.h"
#include "resources/PageResources.h"

#include <gtest/gtest.h>

namespace {

using pagefixtures::SilentImpulse;

constexpr int EnvelopePageIndex = 1;

class EnvelopePage : public PageTest {
protected:
    void OpenWith(uint32_t frames, int32_t decayLimit) {
        impulse = scratch.Write("impulse.wav", SilentImpulse(frames));
        Open(EnvelopePageIndex, [&](IConvoControl* control) {
            control->SetImpulseFile(impulse.c_str());
            control->SetApplyEnvelope(1);
            control->SetDecayLimit(decayLimit);
        });
    }
    int32_t LimitLine() const {
        int32_t time = -1;
        SendTo(IDC_ENVELOPE_EDITOR, ENVM_GETLIMIT, 0, reinterpret_cast<LPARAM>(&time));
        return time;
    }

    std::string impulse;
};

TEST_F(EnvelopePage, TimeAxisAndLimitLine) {
    const struct {
        uint32_t frames;
        int32_t decayLimit;
        const char* axisEnd;
        int32_t limitLine;
    } cases[] = {
        {90405, 1200, "2.05", 1000},   // 2.05 s
        {123480, 140, "2.80", 500},    // 1.40 s on 2.80 s
    };
    for (const auto& c : cases) {
        OpenWith(c.frames, c.decayLimit);
        EXPECT_EQ(ControlText(page, IDC_AXIS_END_TEXT), c.axisEnd);
        EXPECT_EQ(LimitLine(), c.limitLine) << c.axisEnd;
        ASSERT_TRUE(frame.Close());
    }
}

TEST_F(EnvelopePage, DraggedLimitAndHover) {
    OpenWith(44100 * 20, 500);
    SendBounded(page, ENVN_LIMITCHANGED, 0, 1000);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 1200) << "12.00 s at most";
    SendBounded(page, ENVN_LIMITCHANGED, 0, 250);
    EXPECT_EQ(Value(&IConvoControl::GetDecayLimit), 500);
    ASSERT_TRUE(frame.Close());

    OpenWith(88200, 200);
    SendBounded(page, ENVN_HOVER, 0, MAKELPARAM(500, 40));
    EXPECT_EQ(ControlText(page, IDC_HOVER_TEXT), "40 % at 1.00 Seconds");
}

TEST_F(EnvelopePage, ResetAndTheSwitch) {
    OpenWith(88200, 100);  // the limit at 500 on 2.00 s
    const EnvelopePoint drawn[] = {{0, 100}, {200, 70}, {500, 20}};
    frame.Control()->SetEnvelopePoints(drawn, 3);
    Notify();
    ClickButton(page, IDC_RESET_ENVELOPE);
    EXPECT_EQ(Value(&IConvoControl::GetEnvelopePointCount), 2);
    EnvelopePoint points[16] = {};
    frame.Control()->GetEnvelopePoints(points, 16);
    EXPECT_EQ(points[0].Time, 0);
    EXPECT_EQ(points[0].Level, 100);
    EXPECT_EQ(points[1].Time, 500);
    EXPECT_EQ(points[1].Level, 100);

    EXPECT_TRUE(Enabled(IDC_ENVELOPE_EDITOR));
    ClickButton(page, IDC_APPLY_ENVELOPE);
    EXPECT_EQ(Value(&IConvoControl::GetApplyEnvelope), 0);
    EXPECT_FALSE(Enabled(IDC_ENVELOPE_EDITOR));
}

TEST_F(EnvelopePage, PackagingSwitchesTheImpulseText) {
    OpenWith(4410, 100);
    EXPECT_EQ(ControlText(page, IDC_IMPULSE_COMBO), impulse);
    ClickButton(page, IDC_PACKAGE_IMPULSE);
    EXPECT_EQ(Value(&IConvoControl::GetImpulsePackaged), 1);
    EXPECT_EQ(ControlText(page, IDC_IMPULSE_COMBO), "<Impulse is contained in preset>");
    char file[MAX_PATH] = "";
    frame.Control()->GetImpulseFile(file);
    const std::string packaged = file;
    ClickButton(page, IDC_PACKAGE_IMPULSE);
    frame.Control()->GetImpulseFile(file);
    EXPECT_EQ(file, packaged) << "pressing it again does nothing";
    EXPECT_EQ(ControlText(page, IDC_AXIS_END_TEXT), "0.10") << "the packaged impulse describes itself";
}

}  // namespace
