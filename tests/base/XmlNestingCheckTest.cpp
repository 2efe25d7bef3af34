// The nesting check must see every level that JUCE's parser would recurse into, whatever hides or
// fakes the markup: comments, CDATA, attribute values, entities, processing instructions, errors.
#include "base/XmlNestingCheck.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zoro;

namespace
{
constexpr int kLimit = 32;

int depthOf(const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = std::max(deepest, depthOf(*child));
    return deepest + 1;
}

// The depth of what JUCE's parser builds, or -1 when it gives nothing.
int parsedDepth(const juce::String& text)
{
    const auto xml = juce::parseXML(text);
    return xml == nullptr ? -1 : depthOf(*xml);
}

struct Document
{
    const char* name;
    const char* text;
    int depth;

    friend void PrintTo(const Document& document, std::ostream* out) { *out << document.name; }
};

class NestingOfDocuments : public ::testing::TestWithParam<Document>
{
};

TEST_P(NestingOfDocuments, MatchesWhatTheParserBuilds)
{
    const auto& document = GetParam();
    EXPECT_EQ(parsedDepth(document.text), document.depth) << "the case itself";
    EXPECT_EQ(measureXmlNesting(document.text, kLimit), document.depth);
}

INSTANTIATE_TEST_SUITE_P(
    Tricks, NestingOfDocuments,
    ::testing::Values(
        Document{"Plain", "<r><a><b/></a><c/></r>", 3},
        Document{"HeaderAndCommentsBeforeTheRoot", "<?xml version=\"1.0\"?> <!-- </r> --> <r><a/></r>", 2},
        Document{"ClosersInAComment", "<r><!-- </r></r> --><a><b/></a></r>", 3},
        Document{"ClosersInCData", "<r><![CDATA[</r></r>]]><a/></r>", 2},
        Document{"ClosersInAProcessingInstruction", "<r><?pi </r></r> ?><a/></r>", 2},
        Document{"MarkupInAttributeValues", "<r x=\"</r></r>/>\" y='<a><a>'><a z=\"&lt;/a&gt;\"/></r>", 2},
        Document{"EntityNameSwallowsClosers", "<r>&x</r></r></r>;<a><a/></a></r>", 3},
        Document{"EntityNameExpandsToElements", "<r>&<a><b><c/></b></a>;</r>", 4},
        Document{"EntityInAttributeSkipsToTheNextSemicolon", "<r a=\"&x\"></r><b><c/></b>;\"><d/></r>", 2},
        Document{"DecimalReferenceSwallowsAnything", "<r>&#1</a></a>x;<a><b/></a></r>", 3},
        Document{"UnquotedAttributeEndsTheElementEarly", "<r><a b=c><d><e/></d></r>", 3},
        Document{"SpaceBeforeTheTagName", "<r>< a><b/></a></r>", 3},
        Document{"CloseTagWithAnyName", "<r><a></zzz><b><c/></b></r>", 3}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

juce::String repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * (size_t)times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return juce::String(text);
}

TEST(XmlNestingCheck, CountsPastTheLimitAndStops)
{
    EXPECT_EQ(measureXmlNesting(repeated("<a>", kLimit) + repeated("</a>", kLimit), kLimit), kLimit);
    EXPECT_EQ(measureXmlNesting(repeated("<a>", kLimit + 1) + repeated("</a>", kLimit + 1), kLimit), -1);
    // Unclosed and hidden inside an entity name: the parser would still recurse into every level.
    EXPECT_EQ(measureXmlNesting(repeated("<a>", 500000), kLimit), -1);
    EXPECT_EQ(measureXmlNesting("<r>&" + repeated("<a>", 100) + ";</r>", kLimit), -1);
    EXPECT_EQ(measureXmlNesting("<r>" + repeated("<a x=\"1\"><!-- c --><![CDATA[d]]>", 40), kLimit), -1);
}

TEST(XmlNestingCheck, RefusesWhatCannotBeBoundedFromTheText)
{
    EXPECT_EQ(measureXmlNesting("<!DOCTYPE r [<!ENTITY e \"<a><a></a></a>\">]><r>&e;</r>", kLimit), -1);
    // A hexadecimal reference running into the end makes the parser step past the terminating zero.
    EXPECT_EQ(measureXmlNesting("<r a=\"&#x", kLimit), -1);
    EXPECT_EQ(measureXmlNesting("<r>&#x", kLimit), -1);
    // The parser would loop for ever on text after a processing instruction inside an element.
    EXPECT_EQ(measureXmlNesting("<r><?p?>x</r>", kLimit), -1);
    EXPECT_EQ(measureXmlNesting("<r><a/><?p data?> text</r>", kLimit), -1);
    // Before a tag, or before text at the top, it is harmless.
    EXPECT_EQ(measureXmlNesting("<r><?p?><a/></r>", kLimit), 2);
}

TEST(XmlNestingCheck, RefusesNamesThatXmlDoesNotAllowAndRepeatedAttributes)
{
    for (const char* text : {"<r><1a/></r>", "<-r/>", "<r .x=\"1\"/>", "<r x=\"1\" 9=''/>"})
        EXPECT_EQ(measureXmlNesting(text, kLimit), -1) << text;

    EXPECT_EQ(measureXmlNesting("<r><a-b.c_d:e f-1=\"x\"/></r>", kLimit), 2);
    // Two attributes of one name, also through the binary prefix, are not well-formed.
    for (const char* text : {"<r a=\"1\" a=\"2\"/>", "<r><p value=\"1\" base64:value=\"AAAA\"/></r>"})
        EXPECT_EQ(measureXmlNesting(text, kLimit), -1) << text;
    EXPECT_EQ(measureXmlNesting("<r a=\"1\"><p a=\"2\"/></r>", kLimit), 2);

    // Without '=' and a quote the parser makes no attribute of the token, so nothing asserts.
    EXPECT_EQ(measureXmlNesting("<r 1x/>", kLimit), 1);
}

TEST(XmlNestingCheck, EmptyAndTextOnlyDocumentsHaveNoElements)
{
    EXPECT_EQ(measureXmlNesting("", kLimit), 0);
    EXPECT_EQ(measureXmlNesting("   ", kLimit), 0);
    EXPECT_EQ(measureXmlNesting("just text", kLimit), 0);
}

// Random documents from pieces that open, close, hide and fake markup: wherever the parser gives a
// tree, the check measured exactly its depth. No piece starts a name with '-', which debug builds of
// the parser assert on.
TEST(XmlNestingCheck, AgreesWithTheParserOnRandomDocuments)
{
    const char* pieces[] = {"<a>", "</a>", "<b/>",  "<c x=\"", "\">",  "'",    "\"",        "&x;", "&",
                            ";",   "&lt;", "&#12;", "&#x4",    "<!--", "x-->", "<![CDATA[", "]]>", "<?p",
                            "?>",  " ",    "t",     "<",       ">",    "/>",   "=",         "</"};
    std::mt19937 random(2024);
    int parsed = 0;

    for (int round = 0; round < 50000; ++round)
    {
        juce::String text = "<r>";
        const int length = std::uniform_int_distribution<int>(1, 32)(random);
        for (int i = 0; i < length; ++i)
            text << pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        text << "</r>";

        const int measured = measureXmlNesting(text, kLimit);
        if (measured < 0)
            continue;

        const int depth = parsedDepth(text);
        if (depth < 0)
            continue;

        ++parsed;
        ASSERT_EQ(measured, depth) << text;
    }

    EXPECT_GT(parsed, 5000);
}
} // namespace
