// The URIs the plug-in exchanges with its host, mapped once when it is made.
#pragma once

#include "lv2/PluginPorts.h"

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

// The numbers are the host's own, so they match only atoms from the same host and have no meaning
// outside it. The fields have no initial value: call Map before reading them.
struct PluginUris {
    LV2_URID AtomPath;
    LV2_URID AtomObject;
    LV2_URID AtomBlank;
    LV2_URID AtomUrid;
    LV2_URID PatchSet;
    LV2_URID PatchGet;
    LV2_URID PatchProperty;
    LV2_URID PatchValue;
    LV2_URID Impulse;

    // Needs the host's urid:map feature, which is dereferenced at once, so map must not be null.
    void Map(LV2_URID_Map* map) {
        AtomPath = map->map(map->handle, LV2_ATOM__Path);
        AtomObject = map->map(map->handle, LV2_ATOM__Object);
        AtomBlank = map->map(map->handle, LV2_ATOM__Blank);
        AtomUrid = map->map(map->handle, LV2_ATOM__URID);
        PatchSet = map->map(map->handle, LV2_PATCH__Set);
        PatchGet = map->map(map->handle, LV2_PATCH__Get);
        PatchProperty = map->map(map->handle, LV2_PATCH__property);
        PatchValue = map->map(map->handle, LV2_PATCH__value);
        Impulse = map->map(map->handle, KV_LV2_IMPULSE_URI);
    }
};
