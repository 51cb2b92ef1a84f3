/*
 * Writes the new WAVE under a neighbouring temporary name and moves it into place only after the
 * write has succeeded. MissingFolder is a separate check that lets a caller name a bad destination
 * before starting the work.
 */
#include "recovery/AtomicWave.h"

#include "soundfile/ByteFile.h"
#include "soundfile/WaveReader.h"

#include <filesystem>
#include <new>
#include <string>

std::string MissingFolder(const char* path) {
    try {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code error;
        // The error_code overload answers false instead of throwing, so a folder that cannot be
        // examined also counts as missing.
        if (folder.empty() || std::filesystem::is_directory(folder, error))
            return "";
        return folder.string();
    } catch (const std::exception&) {
        return "";
    }
}

int32_t WriteWaveAtomically(const char* path, const float* left, const float* right, uint32_t frames,
                            uint32_t sampleRate, uint32_t channels) {
    if (!path || !*path)
        return -1;
    try {
        const std::string partial = std::string(path) + ".part";
        if (WaveWrite16(partial.c_str(), left, right, frames, sampleRate, channels) != 0)
            return -1;
        if (!ByteFile::Replace(partial.c_str(), path)) {
            ByteFile::Remove(partial.c_str());
            return -1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
