-- Headless Ardour (ardour7-lua): TRVK on a stereo track, presets loaded the way
-- Ardour's preset menu loads them, in a process that never opens the editor.
-- TARVIK_CASE: "factory" (DRUM_BUSS), "back-to-back" (DRUM_BUSS, then BASS_AMP
-- at once), "factory-then-user" (a user preset saved from KICK_IN, then
-- DRUM_BUSS, then the user preset); "session" only saves the session and
-- prints "TARVIK_IDS <route id> <processor id>" (for the GUI case). Prints
-- "VALUES <label> v0 .. v6" as Ardour reads them (twice after each load: its
-- first read may be the one that fetches the plug-in's notice) and
-- "TARVIK_DONE" at the end. A hang is the caller's timeout.
local dir, case = os.getenv("TARVIK_SESSION"), os.getenv("TARVIK_CASE")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, "presets", 48000), "create_session failed in " .. dir)
local tl = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track
for t in tl:iter() do track = t end
local proc = ARDOUR.LuaAPI.new_plugin(Session, "TRVK", ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "TRVK is not in Ardour's plug-in cache")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add TRVK")
local insert = proc:to_insert()
local plugin = insert:plugin(0)

local function values(label)
  local line = "VALUES " .. label
  for i = 0, 6 do
    local v = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true)
    if type(v) == "table" then v = v[1] end
    line = line .. string.format(" %.4f", v)
  end
  print(line)
end

local function load(label)
  local preset = plugin:preset_by_label(label)
  assert(preset and preset.valid, "no preset " .. label)
  assert(plugin:load_preset(preset), "loading " .. label .. " failed")
  ARDOUR.LuaAPI.usleep(100000) -- the engine runs a few blocks
  values(label .. "#1")
  values(label)
end

if case == "session" then
  print("TARVIK_IDS", track:to_stateful():id():to_s(), proc:to_stateful():id():to_s())
  Session:save_state("", false, false, false, false, false)
elseif case == "factory" then
  load("DRUM_BUSS")
elseif case == "back-to-back" then
  assert(plugin:load_preset(plugin:preset_by_label("DRUM_BUSS")), "loading DRUM_BUSS failed")
  load("BASS_AMP")
elseif case == "factory-then-user" then
  load("KICK_IN")
  local saved = plugin:save_preset("tarvik-user-kick")
  assert(saved and saved.valid, "saving a user preset failed")
  load("DRUM_BUSS")
  load("tarvik-user-kick")
else
  error("unknown TARVIK_CASE " .. tostring(case))
end
close_session()
print("TARVIK_DONE")
