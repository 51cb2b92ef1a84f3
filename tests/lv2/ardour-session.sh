#!/bin/sh
# Ardour 7 without its window (ardour7-lua, on its dummy backend): a new
# session, a stereo track with Halvora, an LV2 preset that gives it quality 5
# and a 0.3 s room, then the session's view of the track's latency, which
# must become the plug-in's 64 frames (its low-latency mode), and the saved session,
# which must keep the impulse. (ardour7-lua has no file import: the Editor's
# do_import is the only one its Lua bindings offer, so no file is exported.)
#   ardour-session.sh LV2_PATH_DIR [LD_PRELOAD...]
set -u
lv2_path=$(cd "$1" && pwd) || exit 1  # lilv needs it absolute
shift
preload="$*"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-ardour.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM

bundle="$work/lv2/kvtest.lv2"
mkdir -p "$bundle" "$work/config" "$work/cache"
sox -n -r 48000 -c 2 -b 16 "$bundle/room.wav" synth 0.3 whitenoise fade q 0 0.3 0.29 gain -6 || exit 1
cat > "$bundle/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<urn:korventa:test:room> a pset:Preset ; lv2:appliesTo <urn:korventa:halvora:stereo> ; rdfs:seeAlso <room.ttl> .
TTL
cat > "$bundle/room.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<urn:korventa:test:room> a pset:Preset ; lv2:appliesTo <urn:korventa:halvora:stereo> ; rdfs:label "room" ;
    lv2:port [ lv2:symbol "quality" ; pset:value 5.0 ] ;
    state:state [ <urn:korventa:halvora#impulse> <room.wav> ] .
TTL
cat > "$work/session.lua" <<LUA
local s = create_session("$work/session", "verb", 48000)
assert(s, "no session")
local t = s:new_audio_track(2, 2, nil, 1, "Verb", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local p = ARDOUR.LuaAPI.new_plugin(s, "urn:korventa:halvora:stereo", ARDOUR.PluginType.LV2, "")
assert(not p:isnil(), "Halvora not found")
assert(t:add_processor_by_index(p, 0, nil, true) == 0, "Halvora not added")
print("latency without impulse", t:signal_latency())
local plug = p:to_insert():plugin(0)
local preset = plug:preset_by_label("room")
assert(preset and preset.valid, "preset not found")
assert(plug:load_preset(preset), "preset not applied")
for i = 1, 20 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000000) end
print("latency with the room", t:signal_latency())
s:save_state("", false, false, false, false, false)
LUA
env LV2_PATH="$lv2_path:$work/lv2" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
    timeout 120 ardour7-lua "$work/session.lua" > "$work/ardour.log" 2>&1
status=$?
grep "^latency" "$work/ardour.log"
fail=0
[ "$status" -eq 0 ] || { echo "ardour7-lua failed ($status):"; tail -n 30 "$work/ardour.log"; fail=1; }
grep -q "^latency with the room 64$" "$work/ardour.log" || { echo "Ardour does not see the plug-in's latency"; fail=1; }
# The plug-in's state names the impulse by a path Ardour mapped into the
# session folder, so that the session moves with it.
grep -rq "halvora#impulse" "$work/session/plugins" 2>/dev/null || { echo "the saved state does not name the impulse"; fail=1; }
ls "$work/session/externals/"room*.wav > /dev/null 2>&1 || { echo "the impulse is not kept with the session"; fail=1; }
exit $fail
