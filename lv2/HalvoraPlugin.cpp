// Halvora as an LV2 plug-in: the descriptor and its callbacks. The audio
// thread reads the ports and patch messages, follows level, width, shelf
// and delay changes in place and runs the current engine kit; a change of
// impulse, quality or envelope asks the host's worker for a new kit, which
// is built, and later freed, off the audio thread.
#include "engine/ImpulsePreparation.h"
#include "lv2/ControlPorts.h"
#include "lv2/EngineKit.h"
#include "lv2/PluginPorts.h"
#include "lv2/PluginUris.h"
#include "lv2/PublishedPath.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// What the audio thread asks of the worker.
enum class WorkKind : uint32_t { Build, Free };

struct WorkRequest {
    WorkKind Kind;
    ConvoParams Settings;  // Build
    EngineKit* Kit;        // Free
};

struct WorkReply {
    EngineKit* Kit;  // null when the build failed
};

struct Halvora {
    PluginPorts Ports{2};
    uint32_t Rate = 0;
    LV2_URID_Map* Map = nullptr;
    LV2_Worker_Schedule* Schedule = nullptr;
    LV2_Log_Logger Logger{};
    PluginUris Uris{};
    LV2_Atom_Forge Forge{};

    const float* Controls[kControlPortCount] = {};
    float LastControls[kControlPortCount] = {};
    // The settings are read again: a message, a new kit, a retry.
    bool Recheck = true;
    float* LatencyPort = nullptr;
    const LV2_Atom_Sequence* ControlPort = nullptr;
    LV2_Atom_Sequence* NotifyPort = nullptr;
    const float* In[2] = {};
    float* Out[2] = {};

    ConvoParams Settings{};  // the ports and the impulse path; audio thread
    PublishedPath SavedPath;
    std::unique_ptr<EngineKit> Kit;
    // A replaced kit the worker's queue had no room to free; no new kit is
    // asked for until it has gone to the worker.
    std::unique_ptr<EngineKit> Retired;
    OutputLevels Levels;
    bool BuildInFlight = false;
    // Settings whose build failed are not asked for again until they change.
    bool LastBuildFailed = false;
    ConvoParams FailedSettings{};
    bool AnnouncePath = false;
};

void SetImpulsePath(Halvora& h, const char* path, size_t length) {
    if (length >= kConvoPathBytes) {
        lv2_log_error(&h.Logger, "Halvora: impulse path longer than %d bytes refused\n", kConvoPathBytes - 1);
        return;
    }
    std::memcpy(h.Settings.ImpulseFile, path, length);
    h.Settings.ImpulseFile[length] = '\0';
    h.SavedPath.Publish(h.Settings.ImpulseFile);
    h.AnnouncePath = true;
    h.Recheck = true;
}

// Builds the kit the settings need at once; only off the audio thread.
void BuildNow(Halvora& h) {
    std::unique_ptr<EngineKit> kit = BuildEngineKit(h.Settings, h.Ports.Channels, h.Rate);
    if (!kit) {
        lv2_log_error(&h.Logger, "Halvora: not enough memory to prepare the impulse\n");
        return;
    }
    h.Kit = std::move(kit);
}

void ReadControls(Halvora& h) { ApplyControls(h.Controls, &h.Settings); }

// Whether a control port has another value than at the last look.
bool ControlsMoved(Halvora& h) {
    bool moved = false;
    for (size_t i = 0; i < kControlPortCount; ++i) {
        if (h.Controls[i] == nullptr)
            continue;
        const float v = *h.Controls[i];
        if (std::memcmp(&v, &h.LastControls[i], sizeof v) != 0) {
            h.LastControls[i] = v;
            moved = true;
        }
    }
    return moved;
}

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features) {
    std::unique_ptr<Halvora> h(new (std::nothrow) Halvora);
    if (!h || rate < 1.0 || rate > 1e6)
        return nullptr;
    h->Ports = PluginPorts{std::strcmp(descriptor->URI, KV_LV2_MONO_URI) == 0 ? 1u : 2u};
    h->Rate = static_cast<uint32_t>(rate + 0.5);
    LV2_Log_Log* log = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        if (uri == nullptr)
            continue;
        if (std::strcmp(uri, LV2_URID__map) == 0)
            h->Map = static_cast<LV2_URID_Map*>(features[i]->data);
        if (std::strcmp(uri, LV2_WORKER__schedule) == 0)
            h->Schedule = static_cast<LV2_Worker_Schedule*>(features[i]->data);
        if (std::strcmp(uri, LV2_LOG__log) == 0)
            log = static_cast<LV2_Log_Log*>(features[i]->data);
    }
    if (h->Map == nullptr)
        return nullptr;
    lv2_log_logger_init(&h->Logger, h->Map, log);
    h->Uris.Map(h->Map);
    lv2_atom_forge_init(&h->Forge, h->Map);
    h->Settings = kBuiltInPresets[0].Params;
    BuildNow(*h);
    if (!h->Kit)
        return nullptr;
    return h.release();
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    Halvora& h = *static_cast<Halvora*>(instance);
    const PluginPorts& p = h.Ports;
    for (uint32_t c = 0; c < p.Channels; ++c) {
        if (port == p.Input(c))
            h.In[c] = static_cast<const float*>(data);
        if (port == p.Output(c))
            h.Out[c] = static_cast<float*>(data);
    }
    if (port >= p.FirstControl() && port < p.Latency())
        h.Controls[port - p.FirstControl()] = static_cast<const float*>(data);
    if (port == p.Latency())
        h.LatencyPort = static_cast<float*>(data);
    if (port == p.Control())
        h.ControlPort = static_cast<const LV2_Atom_Sequence*>(data);
    if (port == p.Notify())
        h.NotifyPort = static_cast<LV2_Atom_Sequence*>(data);
}

void Activate(LV2_Handle instance) {
    Halvora& h = *static_cast<Halvora*>(instance);
    ReadControls(h);
    // Not the audio thread: a kit the ports no longer match is built here,
    // so that the first block already sounds as set.
    if (!h.BuildInFlight && NeedsNewKit(h.Kit->Built, h.Settings))
        BuildNow(h);
    ResetEngineKit(*h.Kit);
    h.Levels.Dry.Set(LevelToGain(h.Settings.DryLevel));
    h.Levels.Wet.Set(LevelToGain(h.Settings.WetLevel));
    h.Recheck = true;
    if (h.LatencyPort != nullptr)
        *h.LatencyPort = float(h.Kit->Latency);
}

// The events of a sequence one after the other. Some hosts (jalv 1.6) give a
// buffer 4 bytes off the 8-byte alignment of LV2_Atom_Event: its 64-bit
// time is never read as a member here, and the atoms behind it need only 4.
template <typename Visit>
void ForEachEventBody(const LV2_Atom_Sequence* sequence, Visit visit) {
    const uint8_t* body = reinterpret_cast<const uint8_t*>(&sequence->body);
    const uint8_t* end = body + sequence->atom.size;
    const uint8_t* event = body + sizeof(LV2_Atom_Sequence_Body);
    constexpr size_t TimeBytes = sizeof(int64_t);
    while (event + TimeBytes + sizeof(LV2_Atom) <= end) {
        const LV2_Atom* atom = reinterpret_cast<const LV2_Atom*>(event + TimeBytes);
        if (event + TimeBytes + sizeof(LV2_Atom) + atom->size > end)
            break;
        visit(atom);
        event += TimeBytes + lv2_atom_pad_size(sizeof(LV2_Atom) + atom->size);
    }
}

// patch:Set of the impulse, patch:Get of it.
void ReadMessages(Halvora& h) {
    if (h.ControlPort == nullptr)
        return;
    const PluginUris& u = h.Uris;
    ForEachEventBody(h.ControlPort, [&](const LV2_Atom* atom) {
        if (atom->type != u.AtomObject && atom->type != u.AtomBlank)
            return;
        const LV2_Atom_Object* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
        if (object->body.otype == u.PatchGet) {
            h.AnnouncePath = true;
            return;
        }
        if (object->body.otype != u.PatchSet)
            return;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, u.PatchProperty, &property, u.PatchValue, &value, 0);
        if (property == nullptr || property->type != u.AtomUrid ||
            reinterpret_cast<const LV2_Atom_URID*>(property)->body != u.Impulse) {
            return;
        }
        if (value == nullptr || value->type != u.AtomPath)
            return;
        const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        SetImpulsePath(h, path, strnlen(path, value->size));
    });
}

void WriteAnnouncement(Halvora& h) {
    if (h.NotifyPort == nullptr)
        return;
    const uint32_t capacity = h.NotifyPort->atom.size;
    lv2_atom_forge_set_buffer(&h.Forge, reinterpret_cast<uint8_t*>(h.NotifyPort), capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&h.Forge, &sequence, 0);
    if (h.AnnouncePath) {
        LV2_Atom_Forge_Frame object;
        const PluginUris& u = h.Uris;
        const char* path = h.Settings.ImpulseFile;
        if (lv2_atom_forge_frame_time(&h.Forge, 0) && lv2_atom_forge_object(&h.Forge, &object, 0, u.PatchSet) &&
            lv2_atom_forge_key(&h.Forge, u.PatchProperty) && lv2_atom_forge_urid(&h.Forge, u.Impulse) &&
            lv2_atom_forge_key(&h.Forge, u.PatchValue) &&
            lv2_atom_forge_path(&h.Forge, path, static_cast<uint32_t>(std::strlen(path)))) {
            lv2_atom_forge_pop(&h.Forge, &object);
            h.AnnouncePath = false;
        }
    }
    lv2_atom_forge_pop(&h.Forge, &sequence);
}

// Flushes denormals to zero for the duration of a block: a decaying tail
// and the shelves' feedback would otherwise slow to a crawl.
class DenormalGuard {
public:
#if defined(__SSE__)
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~DenormalGuard() { _mm_setcsr(saved_); }

private:
    unsigned int saved_;
#endif
};

// Hands a replaced kit to the worker, which frees it; false when its queue is full.
bool RetireKit(Halvora& h, std::unique_ptr<EngineKit>& kit) {
    WorkRequest request{WorkKind::Free, ConvoParams{}, kit.get()};
    if (h.Schedule->schedule_work(h.Schedule->handle, sizeof request, &request) != LV2_WORKER_SUCCESS)
        return false;
    kit.release();
    return true;
}

// Asks the worker for the kit the settings need; leaves Recheck set when it
// must try again.
void AskForKit(Halvora& h) {
    if (h.Retired && !RetireKit(h, h.Retired)) {
        h.Recheck = true;
        return;
    }
    if (h.BuildInFlight || !NeedsNewKit(h.Kit->Built, h.Settings))
        return;
    if (h.LastBuildFailed && !NeedsNewKit(h.FailedSettings, h.Settings))
        return;
    if (h.Schedule == nullptr) {
        // A host without a worker gets the kit built in place.
        BuildNow(h);
        return;
    }
    WorkRequest request{WorkKind::Build, h.Settings, nullptr};
    if (h.Schedule->schedule_work(h.Schedule->handle, sizeof request, &request) == LV2_WORKER_SUCCESS) {
        h.BuildInFlight = true;
    } else {
        h.Recheck = true;
    }
}

void Run(LV2_Handle instance, uint32_t frames) {
    Halvora& h = *static_cast<Halvora*>(instance);
    DenormalGuard denormals;
    ReadMessages(h);
    // Most blocks change nothing: the settings are read only when they may have.
    if (ControlsMoved(h) || h.Recheck) {
        h.Recheck = false;
        ReadControls(h);
        AskForKit(h);
        FollowSettings(*h.Kit, h.Settings, h.Levels);
    }
    EngineKit& kit = *h.Kit;
    const bool connected = h.In[0] != nullptr && h.Out[0] != nullptr &&
                           (h.Ports.Channels == 1 || (h.In[1] != nullptr && h.Out[1] != nullptr));
    if (connected && frames > 0)
        RunEngineKit(kit, h.Settings, h.In, h.Out, frames, h.Levels);
    if (h.LatencyPort != nullptr)
        *h.LatencyPort = float(kit.Latency);
    WriteAnnouncement(h);
}

void Cleanup(LV2_Handle instance) { delete static_cast<Halvora*>(instance); }

LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    Halvora& h = *static_cast<Halvora*>(instance);
    if (size != sizeof(WorkRequest))
        return LV2_WORKER_ERR_UNKNOWN;
    WorkRequest request;
    std::memcpy(&request, data, sizeof request);
    if (request.Kind == WorkKind::Free) {
        delete request.Kit;
        return LV2_WORKER_SUCCESS;
    }
    WorkReply reply{BuildEngineKit(request.Settings, h.Ports.Channels, h.Rate).release()};
    if (reply.Kit == nullptr)
        lv2_log_error(&h.Logger, "Halvora: not enough memory to prepare the impulse\n");
    return respond(handle, sizeof reply, &reply);
}

LV2_Worker_Status WorkResponse(LV2_Handle instance, uint32_t size, const void* data) {
    Halvora& h = *static_cast<Halvora*>(instance);
    if (size != sizeof(WorkReply))
        return LV2_WORKER_ERR_UNKNOWN;
    WorkReply reply;
    std::memcpy(&reply, data, sizeof reply);
    h.BuildInFlight = false;
    h.Recheck = true;
    if (reply.Kit == nullptr) {
        h.LastBuildFailed = true;
        h.FailedSettings = h.Settings;
        return LV2_WORKER_SUCCESS;
    }
    h.LastBuildFailed = false;
    std::unique_ptr<EngineKit> old = std::move(h.Kit);
    h.Kit.reset(reply.Kit);
    if (!RetireKit(h, old))
        h.Retired = std::move(old);
    h.AnnouncePath = true;
    h.Recheck = true;
    return LV2_WORKER_SUCCESS;
}

const LV2_Worker_Interface kWorkerInterface = {Work, WorkResponse, nullptr};

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
    Halvora& h = *static_cast<Halvora*>(instance);
    const std::string path = h.SavedPath.Read();
    if (path.empty())
        return LV2_STATE_SUCCESS;
    const LV2_State_Map_Path* mapPath =
        static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    const LV2_State_Free_Path* freePath =
        static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
    char* abstract = mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, path.c_str()) : nullptr;
    const char* stored = abstract != nullptr ? abstract : path.c_str();
    const LV2_State_Status status = store(handle, h.Uris.Impulse, stored, std::strlen(stored) + 1, h.Uris.AtomPath,
                                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (abstract != nullptr) {
        if (freePath != nullptr) {
            freePath->free_path(freePath->handle, abstract);
        } else {
            std::free(abstract);
        }
    }
    return status;
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
    Halvora& h = *static_cast<Halvora*>(instance);
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* value = retrieve(handle, h.Uris.Impulse, &size, &type, &flags);
    // A state without an impulse is one that had none.
    if (value == nullptr || type != h.Uris.AtomPath) {
        SetImpulsePath(h, "", 0);
    } else {
        const LV2_State_Map_Path* mapPath =
            static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
        const LV2_State_Free_Path* freePath =
            static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
        const char* stored = static_cast<const char*>(value);
        char* absolute = mapPath != nullptr ? mapPath->absolute_path(mapPath->handle, stored) : nullptr;
        const char* path = absolute != nullptr ? absolute : stored;
        SetImpulsePath(h, path, strnlen(path, absolute != nullptr ? kConvoPathBytes : size));
        if (absolute != nullptr) {
            if (freePath != nullptr) {
                freePath->free_path(freePath->handle, absolute);
            } else {
                std::free(absolute);
            }
        }
    }
    // Restore never runs beside the audio thread: the kit is built here.
    ReadControls(h);
    if (!h.BuildInFlight && NeedsNewKit(h.Kit->Built, h.Settings)) {
        BuildNow(h);
        ResetEngineKit(*h.Kit);
    }
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kStateInterface = {Save, Restore};

const void* ExtensionData(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &kWorkerInterface;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {KV_LV2_STEREO_URI, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
    {KV_LV2_MONO_URI, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof kDescriptors / sizeof kDescriptors[0] ? &kDescriptors[index] : nullptr;
}
