// What an LV2 host hears when it asks for the parameters' values: the reporter that the LV2 build's entry
// point runs around JUCE's wrapper, on the processor and a host's URID map.
#include "ProcessorTestSupport.h"

#include "plugin/Lv2ParameterReporter.h"

#include "Lv2Messages.h"

#include <set>

namespace
{
using namespace enginetest;
using zoro::test::PatchSet;
using zoro::test::SequenceBuffer;
using zoro::test::UridMap;

const std::string kUri = JucePlugin_LV2URI;

// Builds a property URI as the plugin URI, a colon and the parameter ID, so "punch" becomes the
// plugin URI followed by ":punch".
std::string propertyOf(const char* id)
{
    return kUri + ":" + id;
}

struct Lv2ParameterReporterTest : ::testing::Test
{
    // The processor and the map come before the reporter because members are constructed in
    // declaration order and the reporter's initialiser uses both.
    ZororevaVevuAudioProcessor processor;
    UridMap map;
    zoro::Lv2ParameterReporter reporter{processor, map.feature, JucePlugin_LV2URI};
    SequenceBuffer input{1024}, output{4096};

    // One block: the host's messages in, the answers appended to what the wrapper wrote (here nothing).
    std::vector<PatchSet> block(const std::vector<std::string>& gets = {}, uint32_t capacity = 4096)
    {
        // Both sequences are reset on every call, so the returned list holds this block's answers
        // alone. What carries over between blocks is the request state inside the reporter, which
        // is why a call without Gets can still return answers.
        input.clear(map);
        for (const auto& property : gets)
            input.appendObject(map, LV2_PATCH__Get, property);
        output.clear(map);
        reporter.scan(input.sequence());
        reporter.report(output.sequence(), capacity);
        return zoro::test::readPatchSets(output.sequence(), map);
    }
};

TEST_F(Lv2ParameterReporterTest, AnswersAGetWithEveryParametersValueInItsOwnUnits)
{
    EXPECT_TRUE(block().empty()) << "nothing is said unasked";

    setParameter(processor, "compress", 80.0f);
    setParameter(processor, "inputGain", -6.0f);
    const auto sets = block({""});
    ASSERT_EQ(sets.size(), zoro::kParameters.size());
    // The comparison goes by index, so the answers must also come in the order of the parameter
    // table. The two changed parameters are expected at their plain values, 80 and -6, not
    // normalised to 0..1.
    for (size_t i = 0; i < sets.size(); ++i)
    {
        const auto& spec = zoro::kParameters[i];
        EXPECT_EQ(sets[i].property, propertyOf(spec.id));
        const auto expected = std::string(spec.id) == "compress"    ? 80.0f
                              : std::string(spec.id) == "inputGain" ? -6.0f
                                                                    : spec.defaultValue;
        EXPECT_NEAR(sets[i].value, expected, 1e-4f) << spec.id;
    }
    EXPECT_TRUE(block().empty()) << "a question is answered once";
}

TEST_F(Lv2ParameterReporterTest, AnswersOnlyWhatIsAsked)
{
    // One message and the set of properties it should bring back. An empty set means that the
    // reporter must stay silent.
    struct Case
    {
        const char* what;
        std::string type, property, atomType;
        std::set<std::string> answered;
    };
    const std::vector<Case> cases{
        {"a Get for one parameter",
         LV2_PATCH__Get,
         propertyOf("punch"),
         LV2_ATOM__Object,
         {propertyOf("punch")}},
        {"a Get for a property that is none of ours", LV2_PATCH__Get, kUri + ":volume", LV2_ATOM__Object, {}},
        {"the host's own patch:Set", LV2_PATCH__Set, propertyOf("mix"), LV2_ATOM__Object, {}},
        {"a Get from an older host, as atom:Blank",
         LV2_PATCH__Get,
         propertyOf("crush"),
         LV2_ATOM__Blank,
         {propertyOf("crush")}},
    };
    // All cases share one reporter, so a request left pending by one case would show up as an
    // extra answer in the next.
    for (const auto& c : cases)
    {
        input.clear(map);
        input.appendObject(map, c.type, c.property, c.atomType);
        output.clear(map);
        reporter.scan(input.sequence());
        reporter.report(output.sequence(), 4096);
        std::set<std::string> answered;
        for (const auto& set : zoro::test::readPatchSets(output.sequence(), map))
            answered.insert(set.property);
        EXPECT_EQ(answered, c.answered) << c.what;
    }
}

// The answers follow the wrapper's own events in time, and what finds no room waits for the next block.
TEST_F(Lv2ParameterReporterTest, WhatDoesNotFitGoesWithTheNextBlock)
{
    // Only scanned here, not reported: the request has to survive inside the reporter until
    // report() runs on a sequence that already holds an event.
    input.clear(map);
    input.appendObject(map, LV2_PATCH__Get);
    reporter.scan(input.sequence());

    output.clear(map);
    auto& sequence = output.sequence();
    // The eight body bytes must follow the event header directly in memory, since appending copies
    // header and body as one run of the size given in the header. The event stands at frame 100.
    struct
    {
        LV2_Atom_Event event;
        uint8_t body[8];
    } wrapperEvent{{{100}, {8, map.map(LV2_ATOM__Chunk)}}, {}};
    ASSERT_NE(lv2_atom_sequence_append_event(&sequence, 4096, &wrapperEvent.event), nullptr);
    // With 200 bytes, the 16-byte sequence header and the 24-byte wrapper event leave 160 for
    // answers: enough for some parameters but not for all of them.
    reporter.report(sequence, 200);
    const auto first = zoro::test::readPatchSets(sequence, map);
    ASSERT_FALSE(first.empty());
    ASSERT_LT(first.size(), zoro::kParameters.size());
    // Events in a sequence must not go back in time, so the answers take the frame of the last
    // event already there instead of frame 0.
    for (const auto& set : first)
        EXPECT_EQ(set.frame, 100);
    // The atom's size leaves out its own header, which is added here to compare the full use of
    // the buffer with the capacity.
    EXPECT_LE(sequence.atom.size + sizeof(LV2_Atom), 200u);

    // No new Get is sent, so everything in this block is left over from the first request.
    const auto rest = block();
    std::set<std::string> all;
    for (const auto& set : first)
        all.insert(set.property);
    for (const auto& set : rest)
        all.insert(set.property);
    // The two checks work together: the total shows that no answer is missing or surplus, and the
    // set size shows that none came twice in place of another.
    EXPECT_EQ(first.size() + rest.size(), zoro::kParameters.size());
    EXPECT_EQ(all.size(), zoro::kParameters.size());

    // A block that can hold no answer must not use up the request; the following block, with
    // normal capacity, delivers all of them.
    EXPECT_TRUE(block({""}, 8).empty()) << "no room at all";
    EXPECT_EQ(block().size(), zoro::kParameters.size());
}

TEST_F(Lv2ParameterReporterTest, ARequestFromAnotherThreadIsAnsweredWithTheNextBlock)
{
    // Sets the request without any host message, so the next block answers although its input
    // sequence is empty.
    reporter.requestAll();
    EXPECT_EQ(block().size(), zoro::kParameters.size());
}
} // namespace
