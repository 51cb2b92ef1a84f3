/*
 * Converts between the two orders of one list: stored entries run oldest first, combo box items
 * most recent first. It works on plain vectors and leaves reading and writing the settings to
 * others.
 */
#include "choosers/MruList.h"

#include <cctype>

int MruCapacity(int dirMax) {
    if (dirMax <= 0) {
        return 15;
    }
    return dirMax < kMruMaxCapacity ? dirMax : kMruMaxCapacity;
}

std::string MruKey(int index) { return "Dir" + std::to_string(index); }

std::vector<std::string> MruItemsFromEntries(const std::vector<std::string>& entries) {
    std::vector<std::string> items;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (!entry->empty()) {
            items.push_back(*entry);
        }
    }
    return items;
}

bool MruSameEntry(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter for bytes above 127: tolower is undefined for the negative values a
        // signed char gives.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> MruEntriesAfterAdd(const std::vector<std::string>& items, const std::string& path,
                                            int capacity) {
    std::vector<std::string> kept;
    for (const std::string& item : items) {
        if (!MruSameEntry(item, path)) {
            kept.push_back(item);
        }
    }
    // One place is reserved for path, so even a capacity of 0 yields one entry. Items C, B, A with
    // path b and capacity 3 become A, C, b.
    const size_t room = capacity > 1 ? static_cast<size_t>(capacity - 1) : 0;
    if (kept.size() > room) {
        kept.resize(room);
    }
    std::vector<std::string> entries(kept.rbegin(), kept.rend());
    entries.push_back(path);
    return entries;
}
