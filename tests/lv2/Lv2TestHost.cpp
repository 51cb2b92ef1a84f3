/*
 * Hosts an LV2 plug-in inside the test process through lilv: the world holds the loaded bundle and
 * the URID table, and an instance owns the memory its control and message ports are connected to.
 * A block begins with the queued patch messages being written into the control sequence; then the
 * plug-in runs, the worker's answers go back to it, and latency and notifications are read out.
 * Saving and restoring state go through the same control values the ports use. An instance keeps
 * pointers into its world, so the world must outlive it. Worker jobs run on the thread that calls
 * run, so nothing here locks.
 */
#include "tests/lv2/Lv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>

Lv2World::Lv2World() : world_(lilv_world_new()) {
    // Both structs carry this object's address as their handle, so the object must stay in place
    // while a plug-in can still call them.
    map_ = {this, MapUri};
    unmap_ = {this, UnmapUrid};
    // lilv takes a bundle as the URI of its folder and needs the trailing slash to resolve the
    // files inside it.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, KV_LV2_BUNDLE "/");
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

// Null when the world knows no plug-in of that URI. The result belongs to the world, so only the
// search node is freed here.
const LilvPlugin* Lv2World::Plugin(const char* uri) const {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return plugin;
}

// Ids follow the order of first request, and a repeated URI gets its stored id back. The first URI
// gets 1 and the second 2; 0 is never handed out, since LV2 keeps it for "no URID".
LV2_URID Lv2World::MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    Lv2World& w = *static_cast<Lv2World*>(handle);
    const auto found = w.ids_.find(uri);
    if (found != w.ids_.end())
        return found->second;
    w.uris_.push_back(uri);
    const uint32_t id = static_cast<uint32_t>(w.uris_.size());
    w.ids_.emplace(uri, id);
    return id;
}

// The reverse of MapUri: id n sits at index n - 1, so id 1 reads uris_[0]. Zero and ids not handed
// out yet give null.
const char* Lv2World::UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    Lv2World& w = *static_cast<Lv2World*>(handle);
    return urid >= 1 && urid <= w.uris_.size() ? w.uris_[urid - 1].c_str() : nullptr;
}

namespace {

constexpr size_t kAtomBufferBytes = 65536;

bool PortIs(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port, const char* classUri) {
    LilvNode* node = lilv_new_uri(world, classUri);
    const bool is = lilv_port_is_a(plugin, port, node);
    lilv_node_free(node);
    return is;
}

}  // namespace

// Sorts the ports by class, builds the feature list, instantiates, then connects what stays
// connected for good. Both early returns leave instance_ null, which is what Valid() reports.
Lv2Instance::Lv2Instance(Lv2World& world, const char* uri, double rate, bool withWorker)
    : world_(world), plugin_(world.Plugin(uri)), withWorker_(withWorker) {
    if (plugin_ == nullptr)
        return;
    LilvWorld* w = world.World();
    const uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    // Sized once for all ports: the plug-in is given the addresses of these elements, so the
    // vector must not be resized after the ports are connected.
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        const bool input = PortIs(w, plugin_, port, LV2_CORE__InputPort);
        if (PortIs(w, plugin_, port, LV2_CORE__AudioPort)) {
            (input ? audioIn_ : audioOut_).push_back(i);
        } else if (PortIs(w, plugin_, port, LV2_CORE__ControlPort)) {
            // lilv reports NaN for a port that declares no default; such a port starts at 0.
            controls_[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            if (!input)
                latencyPort_ = i;
        } else if (PortIs(w, plugin_, port, LV2_ATOM__AtomPort)) {
            (input ? controlPort_ : notifyPort_) = i;
        }
    }
    // Run uses this count for inputs and outputs alike, so the plug-in needs at least as many
    // audio outputs as inputs.
    channels_ = static_cast<uint32_t>(audioIn_.size());
    controlAtoms_.assign(kAtomBufferBytes / 8, 0);
    notifyAtoms_.assign(kAtomBufferBytes / 8, 0);

    schedule_ = {this, Schedule};
    mapFeature_ = {LV2_URID__map, world.Map()};
    unmapFeature_ = {LV2_URID__unmap, world.Unmap()};
    scheduleFeature_ = {LV2_WORKER__schedule, &schedule_};
    features_ = {&mapFeature_, &unmapFeature_};
    if (withWorker_)
        features_.push_back(&scheduleFeature_);
    // The null entry ends the list, as LV2 requires. The list is a member because SaveState and
    // RestoreState pass it to the plug-in again.
    features_.push_back(nullptr);
    instance_ = lilv_plugin_instantiate(plugin_, rate, features_.data());
    if (instance_ == nullptr)
        return;
    // The interface can only be asked of a live instance, so worker_ is still null during
    // instantiation; Schedule depends on it being set.
    worker_ =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    for (uint32_t i = 0; i < ports; ++i) {
        // Audio ports are left out here because Run connects them anew to the buffers of each
        // block.
        const bool audio = std::find(audioIn_.begin(), audioIn_.end(), i) != audioIn_.end() ||
                           std::find(audioOut_.begin(), audioOut_.end(), i) != audioOut_.end();
        if (i == controlPort_) {
            lilv_instance_connect_port(instance_, i, controlAtoms_.data());
        } else if (i == notifyPort_) {
            lilv_instance_connect_port(instance_, i, notifyAtoms_.data());
        } else if (!audio) {
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        }
    }
}

Lv2Instance::~Lv2Instance() {
    if (instance_ != nullptr)
        lilv_instance_free(instance_);
}

// Writes straight into the memory the port is connected to, so the plug-in sees the value in its
// next run.
bool Lv2Instance::SetControl(const char* symbol, float value) {
    LilvNode* node = lilv_new_string(world_.World(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, node);
    lilv_node_free(node);
    if (port == nullptr)
        return false;
    controls_[lilv_port_get_index(plugin_, port)] = value;
    return true;
}

void Lv2Instance::SetPathProperty(const char* propertyUri, const std::string& path) {
    // Counted in 8-byte words: 512 words (4096 bytes) for the headers and keys, plus room for the
    // path. A path of 100 characters adds 12 words, 4192 bytes in all.
    std::vector<uint64_t> buffer(512 + path.size() / 8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, world_.Map());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, world_.Urid(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, world_.Urid(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, world_.Urid(propertyUri));
    lv2_atom_forge_key(&forge, world_.Urid(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size() + 1));
    lv2_atom_forge_pop(&forge, &frame);
    const LV2_Atom* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(atom);
    // An atom's size leaves out its own header, so the header is added back to copy the whole
    // message.
    pendingMessages_.emplace_back(bytes, bytes + sizeof(LV2_Atom) + atom->size);
}

void Lv2Instance::Activate() { lilv_instance_activate(instance_); }
void Lv2Instance::Deactivate() { lilv_instance_deactivate(instance_); }

void Lv2Instance::Run(const float* const* in, float* const* out, uint32_t frames) {
    // A run of no frames (messages and the latency only) still has buffers.
    float none[2][1] = {};
    for (uint32_t c = 0; c < channels_; ++c) {
        // Null buffers are only for runs of zero frames: the stand-by array holds a single float,
        // shared by all channels.
        lilv_instance_connect_port(instance_, audioIn_[c], in != nullptr ? const_cast<float*>(in[c]) : none[0]);
        lilv_instance_connect_port(instance_, audioOut_[c], out != nullptr ? out[c] : none[1]);
    }
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, world_.Map());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(controlAtoms_.data()), kAtomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const std::vector<uint8_t>& message : pendingMessages_) {
        // Each message is stamped with frame 0, the start of the block, and is sent once, as the
        // queue is emptied below.
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_write(&forge, message.data(), static_cast<uint32_t>(message.size()));
    }
    lv2_atom_forge_pop(&forge, &sequence);
    pendingMessages_.clear();
    LV2_Atom* notify = reinterpret_cast<LV2_Atom*>(notifyAtoms_.data());
    // Before run, the notify atom tells the plug-in how much it may write: 65536 - 8 = 65528 bytes
    // after the header. The Chunk type also marks the buffer as unwritten, which ReadNotifications
    // checks.
    notify->size = kAtomBufferBytes - sizeof(LV2_Atom);
    notify->type = world_.Urid(LV2_ATOM__Chunk);

    lilv_instance_run(instance_, frames);
    // As a host's worker does: the answers once run has returned.
    std::vector<std::vector<uint8_t>> responses;
    // Taking the answers out first keeps the loop valid if work_response schedules another job:
    // its answer lands in responses_ and waits for the next Run.
    responses.swap(responses_);
    for (const std::vector<uint8_t>& r : responses) {
        worker_->work_response(lilv_instance_get_handle(instance_), static_cast<uint32_t>(r.size()), r.data());
    }
    if (latencyPort_ != UINT32_MAX)
        latency_ = controls_[latencyPort_];
    ReadNotifications();
}

// Keeps one run's messages only. A buffer without a sequence leaves the list empty, and events
// other than a patch:Set with a path value are passed over.
void Lv2Instance::ReadNotifications() {
    announced_.clear();
    const LV2_Atom_Sequence* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notifyAtoms_.data());
    if (sequence->atom.type != world_.Urid(LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (event->body.type != world_.Urid(LV2_ATOM__Object))
            continue;
        const LV2_Atom_Object* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != world_.Urid(LV2_PATCH__Set))
            continue;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, world_.Urid(LV2_PATCH__value), &value, 0);
        if (value != nullptr && value->type == world_.Urid(LV2_ATOM__Path)) {
            announced_.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
        }
    }
}

// Splits the signal into planar blocks, the last one shorter: 48000 frames in blocks of 37 end
// with a block of 11. blockFrames must be above zero or the loop never advances, and the pointer
// arrays allow for two channels at most.
std::vector<float> Lv2Instance::Process(const std::vector<float>& interleaved, uint32_t blockFrames) {
    const size_t ch = channels_;
    const size_t total = interleaved.size() / ch;
    std::vector<float> out(interleaved.size());
    std::vector<std::vector<float>> inPlanar(ch, std::vector<float>(blockFrames));
    std::vector<std::vector<float>> outPlanar(ch, std::vector<float>(blockFrames));
    for (size_t pos = 0; pos < total; pos += blockFrames) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(blockFrames, total - pos));
        const float* in[2] = {};
        float* o[2] = {};
        for (size_t c = 0; c < ch; ++c) {
            for (uint32_t i = 0; i < n; ++i)
                inPlanar[c][i] = interleaved[(pos + i) * ch + c];
            in[c] = inPlanar[c].data();
            o[c] = outPlanar[c].data();
        }
        Run(in, o, n);
        for (size_t c = 0; c < ch; ++c) {
            for (uint32_t i = 0; i < n; ++i)
                out[(pos + i) * ch + c] = outPlanar[c][i];
        }
    }
    return out;
}

// Called by the plug-in from inside its run. The job is done before this returns, but its answers
// only queue up in Respond until Run hands them over.
LV2_Worker_Status Lv2Instance::Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    Lv2Instance& self = *static_cast<Lv2Instance*>(handle);
    return self.worker_->work(lilv_instance_get_handle(self.instance_), Respond, &self, size, data);
}

// Copies the bytes, since the caller's data need not outlive this call.
LV2_Worker_Status Lv2Instance::Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    Lv2Instance& self = *static_cast<Lv2Instance*>(handle);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    self.responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

// lilv's callback for reading a port while saving; null tells it that the symbol has no port.
const void* Lv2Instance::PortValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
    Lv2Instance& self = *static_cast<Lv2Instance*>(user);
    LilvNode* node = lilv_new_string(self.world_.World(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(self.plugin_, node);
    lilv_node_free(node);
    if (port == nullptr)
        return nullptr;
    *size = sizeof(float);
    *type = self.world_.Urid(LV2_ATOM__Float);
    return &self.controls_[lilv_port_get_index(self.plugin_, port)];
}

// lilv's callback for setting a port while restoring. Values that are not a single float are
// ignored, and so are unknown symbols, since SetControl's result is dropped.
void Lv2Instance::SetPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
    Lv2Instance& self = *static_cast<Lv2Instance*>(user);
    if (size != sizeof(float) || type != self.world_.Urid(LV2_ATOM__Float))
        return;
    float v;
    std::memcpy(&v, value, sizeof v);
    self.SetControl(symbol, v);
}

bool Lv2Instance::SaveState(const std::string& folder) {
    // As jalv saves: files the state names are copied or linked into its folder.
    const char* dir = folder.c_str();
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, world_.Map(), nullptr, dir, dir, dir, PortValue,
                                                    this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (state == nullptr)
        return false;
    const int failed =
        lilv_state_save(world_.World(), world_.Map(), world_.Unmap(), state, nullptr, folder.c_str(), "state.ttl");
    lilv_state_free(state);
    return failed == 0;
}

// True means that the state file was read; lilv_state_restore returns nothing that could tell how
// the plug-in took it.
bool Lv2Instance::RestoreState(const std::string& folder) {
    const std::string file = folder + "/state.ttl";
    LilvState* state = lilv_state_new_from_file(world_.World(), world_.Map(), nullptr, file.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore(state, instance_, SetPortValue, this, 0, features_.data());
    lilv_state_free(state);
    return true;
}
