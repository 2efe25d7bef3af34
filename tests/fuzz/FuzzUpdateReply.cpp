// Replies of the update service: whatever the body, reading it never crashes, and a result that offers
// an update always carries a version text.
#include "FuzzTarget.h"

#include "UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = juce::String::fromUTF8(reinterpret_cast<const char*>(data),
                                             (int)std::min<std::size_t>(size, 1 << 20));
    if (const auto result = UpdateCheck::readReply(body))
        FUZZ_CHECK(!result->available || result->version.isNotEmpty());
    return 0;
}
