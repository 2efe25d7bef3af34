/*
 * Walks XML text with a single cursor and reports how deep its elements nest, or -1 if it refuses
 * the text. A gauge serves one document: measureDocument passes what precedes the root, then
 * readElement, readAttributesAndChildren and readChildElements call one another down the tree, so
 * their recursion follows the nesting and stops at the limit. They share the cursor and two flags
 * that must not be confused. outOfData marks text that ended too early and leaves the measured
 * depth valid, while refused makes the result -1 and is not cleared once set.
 */
#include "base/XmlNestingCheck.h"

#include <cstring>
#include <set>

namespace zoro
{
namespace
{
using CharPointer = juce::String::CharPointerType;

// Mirrors juce::XmlDocument's reading of elements, attributes, text, comments, CDATA and entities,
// tracking only how deep the elements nest and refusing what the parser cannot read safely. Each member
// function is the counterpart of the parser function of the same purpose; where the parser recovers from an
// error and carries on, so does this.
class NestingGauge
{
public:
    NestingGauge(CharPointer text, int maxDepthToUse) : input(text), maxDepth(maxDepthToUse) {}

    // Reads the root element and ignores whatever follows it. Text that breaks off still yields a
    // depth: "<a><b>" gives 2, because b is counted on opening and the missing end only sets
    // outOfData.
    int measureDocument()
    {
        if (input.isEmpty())
            return 0;

        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo(input, juce::CharPointer_ASCII("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find(input, juce::CharPointer_ASCII("?>"));
            if (headerEnd.isEmpty())
                return 0;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // Leading white space, comments and processing instructions have been passed by now, so a
        // declaration that follows them is caught too.
        if (juce::CharacterFunctions::compareUpTo(input, juce::CharPointer_ASCII("<!DOCTYPE"), 9) == 0)
            return -1;

        readElement();
        return refused ? -1 : deepest;
    }

private:
    // The parser's own rule: ASCII letters, digits and "_-:." below 160, the locale's letters and
    // digits above.
    static bool isIdentifierChar(juce::juce_wchar c) noexcept
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == ':' || c == '.';

        return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // XML's own rule for names, which the parser's elements and attributes assert on: the tokens it
    // reads may also start with a digit, '-' or '.', or hold letters that XML does not allow.
    static bool isNameStartChar(juce::juce_wchar c) noexcept
    {
        return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) ||
               (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) ||
               (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) ||
               (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
    }

    static bool isNameChar(juce::juce_wchar c) noexcept
    {
        return isNameStartChar(c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9') ||
               (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    // Checks the range from start up to but not including end: "a1" passes, "1a" fails on its
    // first character and an empty range fails. The pointers are copies, so the caller's cursor
    // does not move.
    static bool isValidXmlName(CharPointer start, CharPointer end) noexcept
    {
        if (start == end || !isNameStartChar(start.getAndAdvance()))
            return false;

        while (start != end)
            if (!isNameChar(start.getAndAdvance()))
                return false;

        return true;
    }

    // Returns p itself when no identifier character stands there, which is how callers recognise a
    // missing name. The terminating zero is no identifier character, so the scan cannot run past
    // the text.
    static CharPointer findEndOfToken(CharPointer p) noexcept
    {
        while (isIdentifierChar(*p))
            ++p;

        return p;
    }

    // At the end of the text this steps back onto the terminating zero, so later reads meet the
    // zero again instead of the memory behind it.
    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    // Also skips comments and processing instructions, looping because more of them or more white
    // space may follow. When one is not closed, the cursor stays just inside it and outOfData is
    // the sign that the text ran out.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input != '<')
                return;

            // The order of these tests matters: a zero after '<' fails the first one, so the later
            // characters, which would lie past the end, are not read.
            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                // The opening mark is passed before the search so that its dashes cannot serve as
                // part of the closing one: "<!-->" counts as unclosed.
                input += 4;
                const auto closeComment = input.indexOf(juce::CharPointer_ASCII("-->"));

                if (closeComment < 0)
                {
                    outOfData = true;
                    return;
                }

                input += closeComment + 3;
                continue;
            }

            if (input[1] == '?')
            {
                input += 2;
                const auto closeBracket = input.indexOf(juce::CharPointer_ASCII("?>"));

                if (closeBracket < 0)
                {
                    outOfData = true;
                    return;
                }

                input += closeBracket + 2;
                continue;
            }

            return;
        }
    }

    // Returns what the entity expands to. Only an unknown entity can expand to more than one
    // character; without a document type it expands to its own name.
    juce::String readEntity()
    {
        ++input;

        // The names include their semicolon, so "&ampx;" matches none of them. All five return
        // "&", even "lt;", because the caller in text reacts only to an expansion of '<' plus at
        // least one more character.
        for (const auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const auto length = (int)std::strlen(name);
            if (input.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
            {
                input += length;
                return "&";
            }
        }

        if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                // At most eight hex digits are taken. A ninth digit or a non-hex character ends
                // the loop and is stepped over below in place of the semicolon, so in
                // "&#x123456789;" the 9 is consumed and the semicolon is left as text.
                while (input[0] != ';')
                {
                    if (juce::CharacterFunctions::getHexDigitValue(input[0]) < 0 || ++numChars > 8)
                    {
                        // The parser steps over the offending character, even the terminating zero.
                        if (input[0] == 0)
                        {
                            refused = true;
                            return {};
                        }

                        break;
                    }

                    ++input;
                }

                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                for (int numChars = 0;;)
                {
                    const auto c = input[0];

                    // The cursor stays on the zero here, so the caller's own loop finds the end of
                    // the text and sets outOfData.
                    if (c == 0)
                        return {};

                    if (c == ';' || ++numChars > 12)
                        break;

                    ++input;
                }

                ++input;
            }

            return "&";
        }

        // The name is whatever stands before the next semicolon, markup included: "&foo;" gives
        // "foo", but "&<b/>;" gives "<b/>", which readCharacterBlock then reads as an element.
        // Without a semicolon the cursor has still passed the ampersand, so the caller moves on.
        const auto nameStart = input;
        const auto closingSemiColon = input.indexOf((juce::juce_wchar)';');

        if (closingSemiColon < 0)
        {
            outOfData = true;
            return "&";
        }

        input += closingSemiColon + 1;
        return juce::String(nameStart, (size_t)closingSemiColon);
    }

    // Expects the cursor on the opening quote and ends at the next quote of the same kind, so the
    // other kind and any '<' or '>' are plain content. Entities are read only to move the cursor
    // and to notice a refusal; their expansion is dropped.
    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (!outOfData && !refused)
        {
            const auto c = readNextChar();

            if (c == quote)
                return;

            // Both readEntity and the loop below expect the cursor on the character just read, not
            // after it.
            --input;

            if (c == '&')
            {
                readEntity();
                continue;
            }

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    // False where the parser returns no element (and its caller stops reading children).
    bool readElement()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken(input);

        // White space may stand between '<' and the name, so "< a>" opens an element a. A second
        // empty token, as in "<>" or "<!x>", means no element.
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken(input);

            if (endOfToken == input)
                return false;
        }

        // The limit is tested before descending, which bounds the recursion: with maxDepth 2, the
        // c in "<a><b><c>" raises depth to 3 and is refused. depth is not lowered again on this
        // path, which is harmless because the result is then -1.
        if (!isValidXmlName(input, endOfToken) || ++depth > maxDepth)
        {
            refused = true;
            return false;
        }

        input = endOfToken;

        deepest = std::max(deepest, depth);
        readAttributesAndChildren();
        --depth;
        return true;
    }

    // Anything unexpected ends the element quietly with the cursor left on or near it, and the
    // parent's loop carries on from there. The element still counts towards the depth.
    void readAttributesAndChildren()
    {
        // The attribute names of this element, without the "base64:" prefix under which a tree keeps
        // binary values: two of the same name would become two properties of one name.
        std::set<juce::String> names;

        while (!refused)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return;
            }

            if (c == '>')
            {
                ++input;
                readChildElements();
                return;
            }

            if (!isIdentifierChar(c))
                return;

            const auto nameStart = input;
            const auto nameEnd = findEndOfToken(input);
            input = nameEnd;
            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return;

            // Names are judged only once '=' and an opening quote have been seen; a token without
            // them ends the element but does not refuse the text.
            const juce::String name(nameStart, nameEnd);
            const auto propertyName = name.startsWith("base64:") ? name.substring(7) : name;
            if (!isValidXmlName(nameStart, nameEnd) || !names.insert(propertyName).second)
            {
                refused = true;
                return;
            }

            readQuotedString();
        }
    }

    void readChildElements()
    {
        while (!refused)
        {
            // White space before text belongs to the text, so the cursor has to return here when
            // no markup follows.
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();

            if (outOfData)
                return;

            if (*input != '<')
            {
                input = preWhitespaceInput;
                if (!readCharacterBlock())
                    return;

                // The parser skips a processing instruction before text, then rolls back to read the
                // text from before it, stops at the instruction's '<', and starts over: for ever.
                if (input == preWhitespaceInput)
                {
                    refused = true;
                    return;
                }

                continue;
            }

            // The name in the closing tag is not compared: in "<a><b></a>" the tag closes b.
            // Without a '>' the cursor stays put, and the enclosing elements end at the same spot.
            if (input[1] == '/')
            {
                const auto closeTag = input.indexOf((juce::juce_wchar)'>');
                if (closeTag >= 0)
                    input += closeTag + 1;

                return;
            }

            if (input[1] == '!' &&
                juce::CharacterFunctions::compareUpTo(input + 2, juce::CharPointer_ASCII("[CDATA["), 7) == 0)
            {
                input += 9;
                skipCData();
                continue;
            }

            if (!readElement())
                return;
        }
    }

    // Starts just after the opening mark and passes everything up to "]]>", so "<![CDATA[<b>]]>"
    // adds no depth.
    void skipCData()
    {
        for (;; ++input)
        {
            const auto c = *input;

            if (c == 0)
            {
                outOfData = true;
                return;
            }

            if (c == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                return;
            }
        }
    }

    // Text between elements. False where the parser leaves its child loop from inside the text.
    bool readCharacterBlock()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                // A comment does not end the text: "x<!-- c -->y" is read as one block.
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf(juce::CharPointer_ASCII("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return false;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                const auto entity = readEntity();

                if (refused)
                    return false;

                // The parser reads an expansion that looks like markup as elements, in place.
                if (entity.startsWithChar('<') && entity[1] != 0)
                {
                    // The cursor moves into the expansion, which the local entity string keeps
                    // alive, and then returns. outOfData is saved because the end of the expansion
                    // is not the end of the document. depth carries on, so "<a>&<b/>;</a>" gives
                    // 2.
                    const auto oldInput = input;
                    const auto oldOutOfData = outOfData;

                    input = entity.getCharPointer();
                    outOfData = false;

                    while (readElement())
                    {
                    }

                    if (refused)
                        return false;

                    input = oldInput;
                    outOfData = oldOutOfData;
                }

                continue;
            }

            for (;; ++input)
            {
                const auto nextChar = *input;

                if (nextChar == '\r' && input[1] == '\n')
                    continue;

                if (nextChar == '<' || nextChar == '&')
                    break;

                if (nextChar == 0)
                {
                    outOfData = true;
                    return false;
                }
            }
        }
    }

    // Points into a string owned elsewhere: the caller's text or, for a while, an entity's
    // expansion.
    CharPointer input;
    const int maxDepth;
    // Number of elements open at the cursor, including the one being read.
    int depth = 0;
    int deepest = 0;
    bool outOfData = false;
    bool refused = false;
};
} // namespace

// The gauge lives only during this call, so its cursor cannot outlast xmlText. Empty text gives 0,
// and with maxDepth 0 even "<a/>" gives -1.
int measureXmlNesting(const juce::String& xmlText, int maxDepth)
{
    return NestingGauge(xmlText.getCharPointer(), maxDepth).measureDocument();
}
} // namespace zoro
