// Shared pieces of the filter's graph tests: a filter object outside the
// DLL, an impulse WAVE file written by the test, a downstream allocator that
// guards its buffers, and stereo test audio.
#pragma once

#include "filter/ConvoFilter.h"
#include "tests/baseclasses/GraphTestFilters.h"
#include "tests/soundfile/WaveFixtures.h"

#include <string>
#include <vector>

// A referenced filter; release it through IBaseFilter.
ConvoFilter* NewConvoFilter();

// A mono 16-bit WAVE file of a decaying pseudo-random impulse in the
// object's own scratch folder; removed with the object.
class ImpulseWaveFile {
public:
    ImpulseWaveFile(const char* name, uint32_t frames, uint32_t rate);
    ImpulseWaveFile(const ImpulseWaveFile&) = delete;
    ImpulseWaveFile& operator=(const ImpulseWaveFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    wavefixtures::ScratchDir folder_;
    std::string path_;
};

// A downstream allocator over the system's. Every buffer is followed by
// guard bytes of a fixed pattern, checked when its sample is released: a
// filter that writes past GetSize is caught. `reportedSize` makes samples
// claim fewer bytes than they have (0: the size granted); `maxBuffer` caps
// the size granted (0: no cap).
struct GuardedAllocatorOptions {
    long reportedSize = 0;
    long maxBuffer = 0;
};
class GuardedAllocator;
// A referenced allocator; null when the system's cannot be made.
GuardedAllocator* NewGuardedAllocator(GuardedAllocatorOptions options);
IMemAllocator* AsAllocator(GuardedAllocator* allocator);
// Samples released with their guard bytes overwritten.
long Overruns(GuardedAllocator* allocator);

// Interleaved 16-bit stereo: two detuned decaying tones with some noise.
std::vector<int16_t> StereoTestSignal(uint32_t frames, uint32_t rate);

inline std::vector<BYTE> AsBytes(const std::vector<int16_t>& samples) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(samples.data());
    return std::vector<BYTE>(bytes, bytes + samples.size() * sizeof(int16_t));
}
