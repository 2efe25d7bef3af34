#pragma once

// What a test needs to talk to an LV2 plug-in's control ports as a host does: a URID map, sequence
// buffers, patch:Get messages and the patch:Set answers. Header only, no JUCE.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses" // LV2's helpers are C
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zoro::test
{
class UridMap
{
public:
    LV2_URID map(const std::string& uri)
    {
        const auto [it, added] = urids.emplace(uri, static_cast<LV2_URID>(uris.size() + 1));
        if (added)
            uris.push_back(uri);
        return it->second;
    }

    std::string unmap(LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : ""; }

    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle self, const char* uri)
                         { return static_cast<UridMap*>(self)->map(uri); }};

private:
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
};

// A port buffer that holds one atom sequence.
class SequenceBuffer
{
public:
    explicit SequenceBuffer(uint32_t capacityIn) : storage(capacityIn / 8 + 1), capacity(capacityIn) {}

    LV2_Atom_Sequence& sequence() { return *reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }

    // An empty sequence: a host's input without events, or a plug-in's output that holds none yet.
    void clear(UridMap& map)
    {
        sequence().atom = {static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body)),
                           map.map(LV2_ATOM__Sequence)};
        sequence().body = {0, 0};
    }
    // An output buffer as a host hands it to the plug-in: its size says how much room there is.
    void offerForOutput(UridMap& map)
    {
        sequence().atom = {capacity, map.map(LV2_ATOM__Sequence)};
        sequence().body = {0, 0};
    }

    // Appends an object: patch:Get, for `property` or (empty) every one; or another type of object.
    void appendObject(UridMap& map, const std::string& type, const std::string& property = {},
                      const std::string& atomType = LV2_ATOM__Object)
    {
        alignas(8) uint8_t event[128];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map.feature);
        lv2_atom_forge_set_buffer(&forge, event + sizeof(int64_t), sizeof(event) - sizeof(int64_t));
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, map.map(type));
        if (!property.empty())
        {
            lv2_atom_forge_key(&forge, map.map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, map.map(property));
        }
        lv2_atom_forge_pop(&forge, &frame);
        auto* atomEvent = reinterpret_cast<LV2_Atom_Event*>(event);
        atomEvent->time.frames = 0;
        atomEvent->body.type = map.map(atomType);
        lv2_atom_sequence_append_event(&sequence(), capacity, atomEvent);
    }

private:
    std::vector<uint64_t> storage;
    uint32_t capacity;
};

struct PatchSet
{
    std::string property;
    float value;
    int64_t frame;
};

// The patch:Set messages of a sequence with a float value, in order.
inline std::vector<PatchSet> readPatchSets(const LV2_Atom_Sequence& sequence, UridMap& map)
{
    std::vector<PatchSet> sets;
    for (auto* event = lv2_atom_sequence_begin(&sequence.body);
         !lv2_atom_sequence_is_end(&sequence.body, sequence.atom.size, event);
         event = lv2_atom_sequence_next(event))
    {
        if (event->body.type != map.map(LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != map.map(LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, map.map(LV2_PATCH__property), &property, map.map(LV2_PATCH__value),
                            &value, 0);
        if (property != nullptr && property->type == map.map(LV2_ATOM__URID) && value != nullptr &&
            value->type == map.map(LV2_ATOM__Float))
            sets.push_back({map.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body),
                            reinterpret_cast<const LV2_Atom_Float*>(value)->body, event->time.frames});
    }
    return sets;
}
} // namespace zoro::test
