#!/bin/sh
# Ardour 7 without its window (ardour7-lua). On the dummy backend, whose
# capture ports play Gaussian noise, a new session records 2 s of that noise
# on a stereo track; Halvora then goes on the track with an LV2 preset (an
# impulse, quality 5, dry -6 dB, width 70), the session is saved and
# exported as float WAVE, and a second ardour7-lua opens the saved session
# and exports it again. Each export must be kvrender's render of the
# recorded take with the same settings, frame for frame: Ardour takes up the
# 64 frames the plug-in reports and lines its output up with the take, and
# the reopened session sounds as the first did. The saved session keeps the
# impulse and leaves the user's file as it was.
# (ardour7-lua cannot import a file: the Editor's do_import is the only
# import its Lua bindings offer, so the take is recorded instead. The export
# runs in the Lua session: ardour7-export 7.3 crashes in about one export in
# five, with or without the plug-in.)
#   ardour-session.sh LV2_PATH_DIR KVRENDER
set -u
lv2_path=$(cd "$1" && pwd) || exit 1  # lilv needs it absolute
kvrender=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-ardour.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM

quality=5 dry=-6 width=70
bundle="$work/lv2/kvtest.lv2"
mkdir -p "$bundle" "$work/config/ardour7/export" "$work/cache"
sox -n -r 48000 -c 2 -b 16 "$bundle/room.wav" synth 0.3 whitenoise fade q 0 0.3 0.29 gain -6 || exit 1
impulse_sum=$(cksum < "$bundle/room.wav")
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
    lv2:port [ lv2:symbol "quality" ; pset:value $quality.0 ] , [ lv2:symbol "dry_level" ; pset:value $dry.0 ] ,
        [ lv2:symbol "width" ; pset:value $width.0 ] ;
    state:state [ <urn:korventa:halvora#impulse> <room.wav> ] .
TTL
# An export preset of the user's: Ardour's own 32-bit float format.
cat > "$work/config/ardour7/export/float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="3f1b2ad6-0c43-4a8e-9d61-5d3c2b8f7a10" name="float WAVE">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
</ExportPreset>
XML
# The session's range, the master bus's output, into the work folder.
export_lua() {
    cat <<LUA
local range = s:locations():session_range_location()
local e = s:simple_export()
e:set_name("$1")
e:set_folder("$work")
e:set_range(range:start():samples(), range:_end():samples())
assert(e:set_preset("3f1b2ad6-0c43-4a8e-9d61-5d3c2b8f7a10"), "no float export preset")
assert(e:check_outputs(), "nothing to export")
assert(e:run_export(), "export failed")
print("exported $1")
LUA
}

cat > "$work/session.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Gaussian White Noise")
AudioEngine:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "no engine")
local s = create_session("$work/session", "verb", 48000)
assert(s, "no session")
local t = s:new_audio_track(2, 2, nil, 1, "Verb", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
-- The track's inputs are connected to the capture ports in the background.
for i = 1, 200 do
    if t:input():nth(0):connected() and t:input():nth(1):connected() then break end
    ARDOUR.LuaAPI.wait_for_process_callback(1, 1000000)
end
assert(t:input():nth(0):connected() and t:input():nth(1):connected(), "track inputs not connected")

t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(2000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for i = 1, 200 do
    if s:transport_stopped() then break end
    ARDOUR.LuaAPI.wait_for_process_callback(1, 1000000)
end
s:disable_record(false, false)
t:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

local regions = {}
for r in t:playlist():region_list():iter() do regions[#regions + 1] = r end
assert(#regions == 1, "not one take but " .. #regions)
local take = regions[1]:to_audioregion()
assert(take:n_channels() == 2, "not a stereo take")
local range = s:locations():session_range_location()
-- Export frame i is then the take's frame i.
assert(take:position():samples() == range:start():samples() and take:start():samples() == 0, "take not at the session start")
-- Fades would shape the take on playback; the render hears it as recorded.
take:set_fade_in_active(false)
take:set_fade_out_active(false)
for c = 0, 1 do print("take", take:source(c):to_filesource():path()) end
-- Half a second more, for the reverberation's tail (0.3 s).
range:set_end(range:_end() + Temporal.timepos_t(24000), false)
print("session", range:start():samples(), range:_end():samples())

local p = ARDOUR.LuaAPI.new_plugin(s, "urn:korventa:halvora:stereo", ARDOUR.PluginType.LV2, "")
assert(not p:isnil(), "Halvora not found")
assert(t:add_processor_by_index(p, 0, nil, true) == 0, "Halvora not added")
local plug = p:to_insert():plugin(0)
local preset = plug:preset_by_label("room")
assert(preset and preset.valid, "preset not found")
assert(plug:load_preset(preset), "preset not applied")
for i = 1, 20 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000000) end
print("latency with the room", t:signal_latency())
s:save_state("", false, false, false, false, false)
$(export_lua export)
LUA

cat > "$work/reopen.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "no engine")
local s = load_session("$work/session", "verb")
assert(s, "the saved session does not open")
for i = 1, 20 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000000) end
print("reopened latency", s:route_by_name("Verb"):signal_latency())
$(export_lua reopened)
LUA

ardour() {
    env LV2_PATH="$lv2_path:$work/lv2" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
        timeout 120 ardour7-lua "$work/$1.lua" > "$work/$1.log" 2>&1
    status=$?
    grep -E "^(latency|session|reopened|exported)" "$work/$1.log"
    [ "$status" -eq 0 ] || { echo "ardour7-lua $1.lua failed ($status):"; tail -n 30 "$work/$1.log"; exit 1; }
}
fail=0
ardour session
grep -q "^latency with the room 64$" "$work/session.log" || { echo "Ardour does not see the plug-in's latency"; fail=1; }
# The plug-in's state names the impulse by a path Ardour mapped into the
# session folder, so that the session moves with it.
grep -rq "halvora#impulse" "$work/session/plugins" 2>/dev/null || { echo "the saved state does not name the impulse"; fail=1; }
ls "$work/session/externals/"room*.wav > /dev/null 2>&1 || { echo "the impulse is not kept with the session"; fail=1; }
[ -f "$bundle/room.wav" ] && [ ! -L "$bundle/room.wav" ] && [ "$(cksum < "$bundle/room.wav")" = "$impulse_sum" ] ||
    { echo "saving the session changed the user's impulse"; fail=1; }
ardour reopen
grep -q "^reopened latency 64$" "$work/reopen.log" || { echo "the reopened session lost the plug-in's latency"; fail=1; }

# shellcheck disable=SC2046  # one path a line, without spaces (the work folder's)
python3 "$here/float-wave.py" merge "$work/take.wav" $(sed -n 's/^take //p' "$work/session.log") || exit 1
"$kvrender" --latency low --impulse "$bundle/room.wav" --quality $quality --dry $dry --width $width \
    "$work/take.wav" "$work/render.wav" || exit 1
for export in export reopened; do
    echo "Ardour's $export against kvrender's render of the take:"
    python3 "$here/float-wave.py" compare "$work/$export.wav" "$work/render.wav" 1e-5 || fail=1
done
exit $fail
