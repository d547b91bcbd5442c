-- Sets or reads the automation lane of one Gravlox control in a session made by
-- build_session.lua.
--   ardour7-lua automation_lane.lua SESSION_DIR NAME LABEL Touch|Write|Manual   (sets the mode, saves)
--   ardour7-lua automation_lane.lua SESSION_DIR NAME LABEL                      (prints the lane)
-- Printed: "lane LABEL mode=N points=N first=V last=V min=V max=V value=V".
local function say(...) print(...); io.stdout:flush() end
local dir, name, label, mode = arg[1], arg[2], arg[3], arg[4]
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "could not load the session")
local insert
for r in Session:get_routes():iter() do
  if not r:nth_plugin(0):isnil() then insert = r:nth_plugin(0) end
end
local control
for p in insert:to_automatable():all_automatable_params():iter() do
  local ac = insert:to_automatable():automation_control(p, false)
  if not ac:isnil() and ac:desc().label == label then control = ac end
end
assert(control, "no control " .. label)
if mode then
  control:set_automation_state(ARDOUR.AutoState[mode])
  Session:save_state("", false, false, false, false, false)
  say("mode", label, mode)
else
  local n, first, last, lo, hi = 0, nil, nil, math.huge, -math.huge
  for e in control:alist():events():iter() do
    n = n + 1
    first = first or e.value
    last = e.value
    lo, hi = math.min(lo, e.value), math.max(hi, e.value)
  end
  say(string.format("lane %s mode=%d points=%d first=%s last=%s min=%s max=%s value=%.6g", label,
    control:automation_state(), n, tostring(first), tostring(last), tostring(lo), tostring(hi),
    control:get_value()))
end
close_session()
