/*
 * Answers LV2 patch:Get messages with patch:Set events through a bit mask, `asked`, in which bit i
 * stands for entry i of `parameters`. The constructor maps every URI once, so the later calls
 * compare integers. scan() and requestAll() set bits, and report() builds one event per set bit,
 * appends it to the output sequence and clears the bit. A bit whose event finds no room stays set,
 * so an answer may spread over several blocks. The entries point into the processor's parameters,
 * so the processor must outlive this object.
 */
#include "plugin/Lv2ParameterReporter.h"

#include <lv2/patch/patch.h>

namespace zoro
{
namespace
{
// Calls visit(event) for each event of a sequence.
template<typename Sequence, typename Visit>
void forEachEvent(Sequence& sequence, Visit&& visit)
{
    for (auto* event = lv2_atom_sequence_begin(&sequence.body);
         !lv2_atom_sequence_is_end(&sequence.body, sequence.atom.size, event);
         event = lv2_atom_sequence_next(event))
        visit(*event);
}

// The value of an object's property `key`, or nullptr.
const LV2_Atom* findProperty(const LV2_Atom_Object& object, LV2_URID key)
{
    for (auto* property = lv2_atom_object_begin(&object.body);
         !lv2_atom_object_is_end(&object.body, object.atom.size, property);
         property = lv2_atom_object_next(property))
        if (property->key == key)
            return &property->value;
    return nullptr;
}
} // namespace

Lv2ParameterReporter::Lv2ParameterReporter(const juce::AudioProcessor& processor, const LV2_URID_Map& map,
                                           const char* pluginUri)
    : patchGet(map.map(map.handle, LV2_PATCH__Get)), patchSet(map.map(map.handle, LV2_PATCH__Set)),
      patchProperty(map.map(map.handle, LV2_PATCH__property)),
      patchValue(map.map(map.handle, LV2_PATCH__value)), atomBlank(map.map(map.handle, LV2_ATOM__Blank))
{
    // The forge takes a non-const map, hence the cast; it only calls the map to look up the atom
    // types it writes.
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&map));

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        // An entry's place in `parameters`, not the host's parameter index, decides its bit, so a
        // skipped parameter leaves no gap.
        if (ranged == nullptr || parameters.size() == kMaxParameters)
            continue;
        const auto uri = juce::String(pluginUri) + ":" + ranged->getParameterID();
        parameters.push_back({map.map(map.handle, uri.toRawUTF8()), ranged});
    }
    jassert(parameters.size() == static_cast<size_t>(processor.getParameters().size()));

    // Shifting a 64-bit value by 64 is undefined, so a full table gets its mask directly. Nine
    // parameters give (1 << 9) - 1 = 511, the lowest nine bits.
    allParameters =
        parameters.size() == kMaxParameters ? ~uint64_t{0} : (uint64_t{1} << parameters.size()) - 1;
}

void Lv2ParameterReporter::requestAll() noexcept
{
    // Relaxed order is enough: the bits guard no other data, and the atomic OR keeps those set
    // elsewhere.
    asked.fetch_or(allParameters, std::memory_order_relaxed);
}

void Lv2ParameterReporter::scan(const LV2_Atom_Sequence& input) noexcept
{
    if (input.atom.type != forge.Sequence)
        return;

    // Hosts of older LV2 versions send their objects as atom:Blank.
    forEachEvent(input,
                 [this](const LV2_Atom_Event& event)
                 {
                     if (event.body.type != forge.Object && event.body.type != atomBlank)
                         return;
                     const auto& object = reinterpret_cast<const LV2_Atom_Object&>(event.body);
                     if (object.body.otype != patchGet)
                         return;

                     const auto* property = findProperty(object, patchProperty);
                     if (property == nullptr)
                     {
                         requestAll();
                         return;
                     }
                     // A property that is not a URID names no parameter, and is ignored rather
                     // than taken as a request for all.
                     if (property->type != forge.URID)
                         return;
                     const auto urid = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
                     for (size_t i = 0; i < parameters.size(); ++i)
                         if (parameters[i].urid == urid)
                             asked.fetch_or(uint64_t{1} << i, std::memory_order_relaxed);
                 });
}

void Lv2ParameterReporter::report(LV2_Atom_Sequence& output, uint32_t capacity) noexcept
{
    auto wanted = asked.load(std::memory_order_relaxed);
    // The capacity check also keeps the unsigned subtraction of the header size below from
    // wrapping.
    if (wanted == 0 || capacity < sizeof(LV2_Atom) || output.atom.type != forge.Sequence)
        return;

    // The events of a sequence run in time order: ours go with the wrapper's last one.
    int64_t time = 0;
    forEachEvent(output,
                 [&time](const LV2_Atom_Event& event) { time = juce::jmax(time, event.time.frames); });

    // The sequence's body may take what the buffer holds beyond the sequence's own header, in whole
    // 8-byte steps, as events are padded to them.
    const auto bodyCapacity = (capacity - static_cast<uint32_t>(sizeof(LV2_Atom))) & ~uint32_t{7};
    // The append helper subtracts the body's size from the capacity without a sign, so a body
    // already past the limit would look like ample room. A capacity of 100 bytes leaves 92 after
    // the header, rounded down to 88.
    if (output.atom.size > bodyCapacity)
        return;

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto bit = uint64_t{1} << i;
        if ((wanted & bit) == 0)
            continue;

        // The object needs 64 bytes: 16 for its header and body, and 24 for each of its two
        // properties with padding. The forge gets 72, what remains after the 8-byte time stamp.
        alignas(LV2_Atom_Event) uint8_t storage[sizeof(LV2_Atom_Event) + 64];
        auto* event = reinterpret_cast<LV2_Atom_Event*>(storage);
        event->time.frames = time;
        // Forging starts at the event's body, so the object's own size and type become those of
        // the event.
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(&event->body),
                                  sizeof(storage) - sizeof(event->time));
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, patchSet);
        lv2_atom_forge_key(&forge, patchProperty);
        lv2_atom_forge_urid(&forge, parameters[i].urid);
        lv2_atom_forge_key(&forge, patchValue);
        const auto& parameter = *parameters[i].parameter;
        // Hosts get the value in the parameter's own units: a normalised 0.3 on a 0 to 100 range
        // goes out as 30.
        lv2_atom_forge_float(&forge, parameter.convertFrom0to1(parameter.getValue()));
        lv2_atom_forge_pop(&forge, &frame);

        // Null means no room; this bit and the later ones stay set for the next call.
        if (lv2_atom_sequence_append_event(&output, bodyCapacity, event) == nullptr)
            break;
        wanted &= ~bit;
        // Clearing one bit atomically, rather than storing the whole mask, keeps requests that
        // other threads make meanwhile.
        asked.fetch_and(~bit, std::memory_order_relaxed);
    }
}
} // namespace zoro
