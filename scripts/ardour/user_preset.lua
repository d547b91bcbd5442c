-- Ardour's own user presets of Gravlox: sets Squeeze, saves a user preset under Ardour's
-- preset menu, sets Squeeze elsewhere, loads the user preset back and prints what the control
-- shows, then removes the preset again.
--   ardour7-lua user_preset.lua SESSION_DIR NAME
-- Printed: "saved URI", "loaded true|false", "squeeze before=V after=V".
local function say(...) print(...); io.stdout:flush() end
local dir, name = arg[1], arg[2]
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "could not load the session")
ARDOUR.LuaAPI.usleep(500000)
local insert
for r in Session:get_routes():iter() do
  if not r:nth_plugin(0):isnil() then insert = r:nth_plugin(0) end
end
local plugin = insert:to_insert():plugin(0)
local squeeze
for p in insert:to_automatable():all_automatable_params():iter() do
  local ac = insert:to_automatable():automation_control(p, false)
  if not ac:isnil() and ac:desc().label == "Squeeze" then squeeze = ac end
end
squeeze:set_value(0.8, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(500000)
local record = plugin:save_preset("Gravlox user check")
say("saved", record.uri, record.valid)
squeeze:set_value(0.1, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(500000)
local before = squeeze:get_value()
local ps = plugin:preset_by_label("Gravlox user check")
say("loaded", ps ~= nil and ps.valid and plugin:load_preset(ps))
ARDOUR.LuaAPI.usleep(500000)
say(string.format("squeeze before=%.6g after=%.6g", before, squeeze:get_value()))
plugin:remove_preset("Gravlox user check")
close_session()
