/*
 * Works on a small fixed table by linear scan. Registration fills or clears an entry, and
 * notification empties those whose post fails, so a window that has gone makes room again without
 * unregistering.
 */
#include "params/ConvoNotify.h"

HRESULT NotifyTable::Register(HWND window, uint32_t id) {
    if (window == nullptr) {
        return S_OK;
    }
    NotifyEntry* found = nullptr;
    NotifyEntry* lastFree = nullptr;
    // The scan runs on past free entries because the window may still sit further along; stopping
    // at the first free one could register it twice.
    for (NotifyEntry& e : entries_) {
        if (e.Window == window) {
            found = &e;
            break;
        }
        if (e.Window == nullptr) {
            lastFree = &e;
        }
    }
    NotifyEntry* entry = found != nullptr ? found : lastFree;
    if (id == 0) {
        if (found != nullptr) {
            *found = NotifyEntry{};
        }
        return S_OK;
    }
    if (entry == nullptr) {
        return E_OUTOFMEMORY;
    }
    entry->Window = window;
    entry->Id = id;
    return S_OK;
}

void NotifyTable::Notify(const NotifyPoster& poster, uint32_t code) {
    for (NotifyEntry& e : entries_) {
        if (e.Window != nullptr && !poster.Post(e.Window, e.Id, code)) {
            e = NotifyEntry{};
        }
    }
}
