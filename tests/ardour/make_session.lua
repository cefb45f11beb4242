-- Headless: a session with a stereo track "T" holding TRVK, saved; prints
-- "TARVIK_IDS <route id> <processor id>" for the GUI's window state.
local dir = os.getenv("TARVIK_SESSION")
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, "presets", 48000), "create_session failed in " .. dir)
local tl = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track
for t in tl:iter() do track = t end
local proc = ARDOUR.LuaAPI.new_plugin(Session, "TRVK", ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "TRVK is not in Ardour's plug-in cache")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add TRVK")
print("TARVIK_IDS", track:to_stateful():id():to_s(), proc:to_stateful():id():to_s())
Session:save_state("", false, false, false, false, false)
close_session()
print("TARVIK_DONE")
