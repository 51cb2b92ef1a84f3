// Shared by the FFT tests: contexts bound to one instruction set's kernels.
#pragma once

#include "engine/Fft.h"
#include "engine/FftKernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct ContextDeleter {
    void operator()(FftContext* context) const { FftFreeContext(context); }
};
using ContextPtr = std::unique_ptr<FftContext, ContextDeleter>;

struct KernelSet {
    std::string Name;
    const FftKernels* Kernels;
};

// Every instruction set this processor can run.
inline std::vector<KernelSet> AvailableKernelSets() {
    std::vector<KernelSet> sets{{"sse2", &FftSse2Kernels()}};
    // A null table leaves AVX2 out of the list, and the parameterised tests then run on SSE2
    // alone.
    if (const FftKernels* avx2 = FftAvx2Kernels()) {
        sets.push_back({"avx2", avx2});
    }
    return sets;
}

inline ContextPtr MakeContext(uint32_t n, const FftKernels* kernels, FftProgressCallback callback = nullptr,
                              uintptr_t userData = 0) {
    ContextPtr context(FftCreateContext(userData, n, callback));
    // The kernels are swapped in after creation, before any transform runs. Null kernels keep the
    // set the context was created with, and a failed creation comes back as null for the caller to
    // check.
    if (context && kernels) {
        context->Rows->Kernels = kernels;
    }
    return context;
}

inline std::string KernelSetName(const testing::TestParamInfo<KernelSet>& info) { return info.param.Name; }
