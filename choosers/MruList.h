// The arithmetic of a most-recently-used list kept in an INI section under
// "Dir0" (oldest) .. "Dir<n-1>" (most recent), mirrored in a combo box that
// shows the most recent entry first.
#pragma once

#include <string>
#include <vector>

// The most entries a list holds, whatever "DirMax" says: each page that
// opens reads every key up to the capacity.
constexpr int kMruMaxCapacity = 100;

// The list's capacity from its "DirMax" value: absent or 0 (or negative) means
// 15, and more than kMruMaxCapacity means kMruMaxCapacity.
int MruCapacity(int dirMax);

// The key of entry index: "Dir" followed by the decimal index.
std::string MruKey(int index);

// The combo box items, most recent first, of the stored values of "Dir0" ..
// "Dir<capacity-1>" (oldest first); empty values leave no gap.
std::vector<std::string> MruItemsFromEntries(const std::vector<std::string>& entries);

// The entries to write, "Dir0" first, after recording path as the most recent
// one in a list whose combo box holds items (most recent first): an item equal
// to path ignoring letter case is dropped, then the oldest items beyond
// capacity - 1, and path comes last.
std::vector<std::string> MruEntriesAfterAdd(const std::vector<std::string>& items, const std::string& path,
                                            int capacity);

// Letter case ignored, as the combo box's exact search compares.
bool MruSameEntry(const std::string& a, const std::string& b);
