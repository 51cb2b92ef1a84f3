// A small LV2 host on lilv for the plug-in's tests: it loads the built
// bundle, instantiates one plug-in with the URID map and a worker that runs
// each job at once (its answers arrive after run, as in a real host), feeds
// planar blocks of any size, sends patch messages, and saves and restores
// state through lilv's state API.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* World() const { return world_; }
    const LilvPlugin* Plugin(const char* uri) const;
    LV2_URID_Map* Map() { return &map_; }
    LV2_URID_Unmap* Unmap() { return &unmap_; }
    uint32_t Urid(const char* uri) { return map_.map(map_.handle, uri); }
    // Loads one more bundle (a preset's) from its folder.
    void LoadBundle(const std::string& folder);
    // The presets lilv lists for the plug-in: URI and label.
    std::vector<std::pair<std::string, std::string>> Presets(const char* pluginUri);

private:
    static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* world_;
    std::map<std::string, uint32_t> ids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

class Lv2Instance {
public:
    // Null instance (Valid() false) when the plug-in does not instantiate.
    Lv2Instance(Lv2World& world, const char* uri, double rate, bool withWorker = true);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool Valid() const { return instance_ != nullptr; }
    uint32_t Channels() const { return channels_; }
    // By port symbol; false for an unknown one.
    bool SetControl(const char* symbol, float value);
    float Latency() const { return latency_; }
    // A patch:Set of a path property, delivered with the next Run.
    void SetPathProperty(const char* propertyUri, const std::string& path);
    // The patch:Set path messages the plug-in sent during the last Run.
    const std::vector<std::string>& AnnouncedPaths() const { return announced_; }

    void Activate();
    void Deactivate();
    // Planar channels in and out, one block.
    void Run(const float* const* in, float* const* out, uint32_t frames);
    // A whole interleaved signal in blocks of blockFrames; interleaved out,
    // as long as the input.
    std::vector<float> Process(const std::vector<float>& interleaved, uint32_t blockFrames);

    // Saves the state into folder (lilv writes state.ttl there).
    bool SaveState(const std::string& folder);
    // Restores the state saved in folder (its state.ttl).
    bool RestoreState(const std::string& folder);
    // Applies a preset the world lists, as hosts do: its port values and state.
    bool ApplyPreset(const std::string& presetUri);

private:
    static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static const void* PortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type);
    static void SetPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type);
    void ReadNotifications();

    Lv2World& world_;
    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    uint32_t channels_ = 0;
    std::vector<float> controls_;  // one per port, controls only used
    std::vector<uint32_t> audioIn_, audioOut_;
    uint32_t controlPort_ = UINT32_MAX, notifyPort_ = UINT32_MAX, latencyPort_ = UINT32_MAX;
    std::vector<uint64_t> controlAtoms_, notifyAtoms_;  // 8-byte aligned sequences
    std::vector<std::vector<uint8_t>> pendingMessages_;
    std::vector<std::vector<uint8_t>> responses_;
    std::vector<std::string> announced_;
    float latency_ = 0.0f;
    bool withWorker_;
    const LV2_Worker_Interface* worker_ = nullptr;
    LV2_Worker_Schedule schedule_{};
    LV2_Feature mapFeature_{}, unmapFeature_{}, scheduleFeature_{};
    std::vector<const LV2_Feature*> features_;
};
