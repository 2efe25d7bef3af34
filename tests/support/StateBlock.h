#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zoro::test
{
// A state block as a host hands it back, around any bytes: JUCE's binary XML wrapper (magic, length, the
// bytes, a zero byte), for blocks that the processor's own saving would never write.
inline juce::MemoryBlock wrapInStateBlock(const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt((int)bytes.size());
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    out.flush();
    return block;
}
} // namespace zoro::test
