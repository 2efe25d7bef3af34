-- One step of the Ardour check (check-ardour.sh), run by ardour7-lua on the dummy backend. The environment
-- names the step and what it works on:
--   ZORO_STEP         create: record a stereo take from the backend's generator, insert the plug-in, set
--                             the settings, save
--                     reopen: check what Ardour shows of the reopened session; with ZORO_HANDSHAKE, wait
--                             while the X server is taken away and check that the plug-in still processes
--                     preset: load the factory preset ZORO_PRESET by name, check the parameters moved, save
--                     close:  export the session twice into ZORO_EXPORTS, then close it
--   ZORO_SESSION      the session's folder (its name is "s")
--   ZORO_FORMAT       LV2 or VST3
--   ZORO_PLUGIN       the LV2 URI, or the VST3 name
--   ZORO_SETTINGS     "Name=plain=normalised=id=minimum=maximum=default,..." for the parameters that create sets
--                     and reopen checks
--   ZORO_EXPECTED     "Name=normalised,..." that preset checks (VST3: Ardour shows parameter values)
--   ZORO_HANDSHAKE    a folder: reopen writes "ready" there and waits for "gone"
--   ZORO_EXPORTS      the folder that close exports into
-- Prints "ok: ..." for each check that holds and "fail: ..." for each that does not; the script's exit
-- status is 0 only when nothing failed.

local step = os.getenv("ZORO_STEP")
local folder = os.getenv("ZORO_SESSION")
local isVst3 = os.getenv("ZORO_FORMAT") == "VST3"
local failures = 0

local function check(condition, what)
    print((condition and "ok: " or "fail: ") .. what)
    if not condition then
        failures = failures + 1
    end
end

local function parsePairs(text)
    local pairs = {}
    for entry in string.gmatch(text or "", "[^,]+") do
        local fields = {}
        for field in string.gmatch(entry, "[^=]+") do
            fields[#fields + 1] = field
        end
        pairs[#pairs + 1] = fields
    end
    return pairs
end

local function fileExists(path)
    local file = io.open(path, "r")
    if file then
        file:close()
    end
    return file ~= nil
end

ARDOUR.config():set_hide_dummy_backend(false)
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Sweep Swell")
backend:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the dummy backend does not start")

if step == "create" then
    assert(create_session(folder, "s", 48000), "no session")
else
    assert(load_session(folder, "s"), "the session does not load")
end

local function waitFor(condition, seconds)
    for _ = 1, seconds * 20 do
        if condition() then
            return true
        end
        ARDOUR.LuaAPI.usleep(50000)
    end
    return false
end

-- The plug-in's processor and plug-in on the track.
local function findPlugin(track)
    for i = 0, 16 do
        local processor = track:nth_plugin(i)
        if processor:isnil() then
            break
        end
        local insert = processor:to_plugininsert()
        if not insert:isnil() and insert:plugin(0):name() == "Zororeva Vevu" then
            return processor, insert:plugin(0)
        end
    end
    return nil, nil
end

-- VST3: the index of the parameter called name. LV2: the property control whose URI ends in ":id".
local function parameterIndex(plugin, name)
    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) and plugin:parameter_label(i) == name then
            return i
        end
    end
    return -1
end

local function propertyControl(processor, id)
    for parameter in processor:to_automatable():all_automatable_params():iter() do
        local control = processor:to_automatable():automation_control(parameter, false)
        if not control:isnil() and string.sub(control:name(), -(#id + 1)) == ":" .. id then
            return control
        end
    end
    return nil
end

local track = nil
if step == "create" then
    local tracks = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true)
    track = tracks:front()

    -- Three seconds from the backend's generator, a sweep that swells, without the region's fades.
    track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    Session:maybe_enable_record(false)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    check(waitFor(function() return Session:transport_sample() > 3 * 48000 end, 20), "three seconds recorded")
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    waitFor(function() return Session:transport_stopped() end, 10)
    track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    for region in track:playlist():region_list():iter() do
        region:to_audioregion():set_fade_in_active(false)
        region:to_audioregion():set_fade_out_active(false)
    end

    local processor = ARDOUR.LuaAPI.new_plugin(Session, os.getenv("ZORO_PLUGIN"),
        isVst3 and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2, "")
    assert(not processor:isnil(), "the plug-in is not found")
    track:add_processor_by_index(processor, 0, nil, true)

    local plugin = processor:to_plugininsert():plugin(0)
    for _, setting in ipairs(parsePairs(os.getenv("ZORO_SETTINGS"))) do
        if isVst3 then
            ARDOUR.LuaAPI.set_processor_param(processor, parameterIndex(plugin, setting[1]), tonumber(setting[3]))
        else
            propertyControl(processor, setting[4]):set_value(tonumber(setting[2]), PBD.GroupControlDisposition.NoGroup)
        end
    end
    -- An LV2 property reaches the plug-in with its next block, and only then its saved state.
    ARDOUR.LuaAPI.usleep(300000)
    Session:save_state("", false, false, false, false, false)
else
    track = Session:route_by_name("T"):to_track()
end

local processor, plugin = findPlugin(track)
assert(processor ~= nil, "no Zororeva Vevu on the track")

if step == "reopen" then
    -- What Ardour files the plug-in under and how it marks the presets.
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.name == "Zororeva Vevu" and info.type == (isVst3 and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2) then
            print("category: " .. info.category)
            if not isVst3 then
                check(string.find(info.category, "Compressor") ~= nil, "Ardour files the LV2 under " .. info.category)
            end
        end
    end
    for _, name in ipairs({ "Drum Punch", "Master - Loud Glue" }) do
        local preset = plugin:preset_by_label(name)
        check(preset.valid and not preset.user, "\"" .. name .. "\" is a factory preset")
    end

    -- The values Ardour shows. A VST3's parameters come from the plug-in. Of an LV2 property Ardour 7.3
    -- shows the default and range it read from the Turtle, and as its value only what it set itself in
    -- this run: it takes no value from a plug-in's patch:Set (nor does it from LV2's own example plug-in).
    for _, setting in ipairs(parsePairs(os.getenv("ZORO_SETTINGS"))) do
        if isVst3 then
            local value = ARDOUR.LuaAPI.get_processor_param(processor, parameterIndex(plugin, setting[1]), true)
            check(math.abs(value - tonumber(setting[3])) < 1e-6, setting[1] .. " shows " .. value)
        else
            local descriptor = propertyControl(processor, setting[4]):desc()
            check(descriptor.lower == tonumber(setting[5]) and descriptor.upper == tonumber(setting[6])
                and descriptor.normal == tonumber(setting[7]),
                setting[1] .. " ranges from " .. descriptor.lower .. " to " .. descriptor.upper .. ", default "
                .. descriptor.normal)
        end
    end

    local handshake = os.getenv("ZORO_HANDSHAKE")
    if handshake then
        io.open(handshake .. "/ready", "w"):close()
        check(waitFor(function() return fileExists(handshake .. "/gone") end, 30), "the X server went away")
        ARDOUR.LuaAPI.usleep(1000000)
        Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
        Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
        ARDOUR.LuaAPI.usleep(1000000)
        local level = track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
        Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
        check(level > -60, string.format("the plug-in still processes after the X server went away (peak %.1f dBFS)", level))
    end
end

if step == "preset" then
    local name = os.getenv("ZORO_PRESET")
    check(plugin:load_preset(plugin:preset_by_label(name)), "Ardour loads \"" .. name .. "\"")
    ARDOUR.LuaAPI.usleep(200000)
    if isVst3 then
        for _, expected in ipairs(parsePairs(os.getenv("ZORO_EXPECTED"))) do
            local value = ARDOUR.LuaAPI.get_processor_param(processor, parameterIndex(plugin, expected[1]), true)
            check(math.abs(value - tonumber(expected[2])) < 1e-6, name .. ": " .. expected[1] .. " shows " .. value)
        end
    end
    Session:save_state("", false, false, false, false, false)
end

if step == "close" then
    for _ = 1, 2 do
        local export = Session:simple_export()
        export:set_folder(os.getenv("ZORO_EXPORTS"))
        export:set_range(Session:current_start_sample(), Session:current_end_sample())
        check(export:run_export(), "the session exports")
    end
end

close_session()
print(failures == 0 and "step " .. step .. " passed" or "step " .. step .. " failed")
os.exit(failures == 0 and 0 or 1)
