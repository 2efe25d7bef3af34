#pragma once

#include <cstddef>
#include <cstdint>

namespace zoro
{
// Whether bytes are well-formed UTF-8: no stray continuation bytes, no truncated or overlong sequences,
// no surrogates, nothing beyond U+10FFFF. JUCE's own check is more lenient, and its text iteration runs
// past the end of bytes that pass it but are not well-formed, so text from files and the network is
// checked with this before JUCE reads it.
inline bool isWellFormedUtf8(const char* text, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t length = 0;
        std::uint32_t codePoint = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)
            length = 2, codePoint = lead & 0x1fu, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, codePoint = lead & 0x0fu, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (size - i < length)
            return false;

        for (std::size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }
    return true;
}
} // namespace zoro
