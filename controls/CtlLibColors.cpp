/*
 * Supplies the default colours and converts between RGB and HLS in integer arithmetic, rounding
 * most divisions to the nearest value. CtlLib_DeriveColor joins the two conversions: it changes
 * only the lightness and returns colours outside its grey range untouched, so those suffer no
 * rounding loss.
 */
#include "controls/CtlLibColors.h"

namespace {

// Ordered by library index, starting at CTL_COLOR_FIRST; inserting an entry would shift the
// meaning of all later ones.
const uint32_t kDefaults[CTL_COLOR_COUNT] = {
    0x640000, 0xC80000, 0x640000, 0xC80000, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF, 0x000064,
    0x0000C8, 0x000064, 0x0000C8, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF, 0x004800, 0x00C100,
    0x004800, 0x00C100, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF, 0x0000FF, 0xFFFFFF, 0x808000,
    0x008000, 0x008000, 0x808000, 0x0000FF, 0xFF0000, 0x808000, 0xFFFF00, 0x5C5C5C, 0x0000FF,
};

constexpr int kScale = 240;
constexpr int kChannelMax = 255;

int Red(uint32_t c) { return static_cast<int>(c & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// One channel of the HLS-to-RGB conversion, on the 0..240 scale.
int HueToValue(int n1, int n2, int hue) {
    // Callers pass a hue shifted by up to a third of the circle either way, so one turn brings it
    // back into range.
    if (hue < 0) {
        hue += kScale;
    }
    if (hue > kScale) {
        hue -= kScale;
    }
    // Over the circle the value rises from n1 to n2 below 40, stays at n2 up to 120, falls back
    // until 160 and is n1 from there. With n1 = 0, n2 = 240 and hue 20 it is (4800 + 20) / 40 =
    // 120.
    if (hue < kScale / 6) {
        return n1 + ((n2 - n1) * hue + kScale / 12) / (kScale / 6);
    }
    if (hue < kScale / 2) {
        return n2;
    }
    if (hue < kScale * 2 / 3) {
        return n1 + ((n2 - n1) * (kScale * 2 / 3 - hue) + kScale / 12) / (kScale / 6);
    }
    return n1;
}

}  // namespace

uint32_t CtlLib_DefaultColor(int index) {
    if (index < CTL_COLOR_FIRST || index > CTL_COLOR_LAST) {
        return 0;
    }
    return kDefaults[index - CTL_COLOR_FIRST];
}

uint32_t CtlLib_ColorEntryFromMetric(int index, int32_t metric) {
    // Zero is a real entry, black, and is kept.
    return metric <= -1 ? CtlLib_DefaultColor(index) : static_cast<uint32_t>(metric);
}

CtlHls CtlLib_RgbToHls(uint32_t color) {
    const int r = Red(color);
    const int g = Green(color);
    const int b = Blue(color);
    const int high = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int low = r < g ? (r < b ? r : b) : (g < b ? g : b);
    CtlHls hls{};
    // Pure red, with high 255 and low 0, gives (61200 + 256) / 512 = 120.
    hls.lightness = ((high + low) * kScale + kChannelMax + 1) / ((kChannelMax + 1) * 2);
    // A grey has no hue, so a fixed 160 is stored. Returning here also keeps a zero spread out of
    // the divisions below.
    if (high == low) {
        hls.saturation = 0;
        hls.hue = kScale * 2 / 3;
        return hls;
    }
    const int spread = high - low;
    const int sum = hls.lightness <= kScale / 2 ? high + low : 2 * (kChannelMax + 1) - (high + low);
    hls.saturation = (spread * kScale + sum / 2) / sum;
    // Each delta is the channel's distance below the highest one, scaled to 0..40, a sixth of the
    // circle.
    const int deltaR = ((high - r) * (kScale / 6) + spread / 2) / spread;
    const int deltaG = ((high - g) * (kScale / 6) + spread / 2) / spread;
    const int deltaB = ((high - b) * (kScale / 6) + spread / 2) / spread;
    // The highest channel picks the centre: red 0, green 80, blue 160. The other two shift the hue
    // by up to 40 either way. Yellow has deltaB 40 and deltaG 0, hence hue 40; magenta gets -40,
    // which wraps to 200.
    if (r == high) {
        hls.hue = deltaB - deltaG;
    } else if (g == high) {
        hls.hue = kScale / 3 + deltaR - deltaB;
    } else {
        hls.hue = kScale * 2 / 3 + deltaG - deltaR;
    }
    if (hls.hue < 0) {
        hls.hue += kScale;
    }
    if (hls.hue > kScale) {
        hls.hue -= kScale;
    }
    return hls;
}

uint32_t CtlLib_HlsToRgb(CtlHls hls) {
    if (hls.saturation == 0) {
        const int grey = hls.lightness * kChannelMax / kScale;
        return Rgb(grey, grey, grey);
    }
    // n2 is the highest channel value and n1 the lowest, placed evenly around the lightness.
    // Lightness 120 with saturation 240 gives n2 = 240 and n1 = 0.
    const int n2 = hls.lightness <= kScale / 2
                       ? (hls.lightness * (kScale + hls.saturation) + kScale / 2) / kScale
                       : hls.lightness + hls.saturation - (hls.lightness * hls.saturation + kScale / 2) / kScale;
    const int n1 = 2 * hls.lightness - n2;
    const auto channel = [&](int hue) { return (HueToValue(n1, n2, hue) * kChannelMax + kScale / 2) / kScale; };
    // Red is read a third of the circle ahead of the hue and blue a third behind. For hue 0 with
    // n1 = 0 and n2 = 240, the positions 80, 0 and 160 give 255, 0 and 0, pure red.
    return Rgb(channel(hls.hue + kScale / 3), channel(hls.hue), channel(hls.hue - kScale / 3));
}

uint32_t CtlLib_DeriveColor(uint32_t systemColor) {
    CtlHls hls = CtlLib_RgbToHls(systemColor);
    // Both limits are exclusive. 0xC0C0C0 has lightness 180 and is returned as it is; 0x808080 has
    // 120, is moved to 90 and becomes 0x5F5F5F.
    if (hls.saturation >= 20 || hls.lightness <= 90 || hls.lightness >= 150) {
        return systemColor;
    }
    hls.lightness = hls.lightness <= 120 ? 90 : 150;
    return CtlLib_HlsToRgb(hls);
}
