// Replies of the update service: whatever the body, reading it as the update check does never crashes,
// and a result that offers an update always carries a version text.
#include "FuzzTarget.h"

#include "update/UpdateCheck.h"

using namespace zoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)UpdateCheck::kMaxReplyBytes)
        return 0;

    if (const auto body = UpdateCheck::readReplyText(data, size))
        if (const auto result = UpdateCheck::readReply(*body))
            FUZZ_CHECK(!result->available || result->version.isNotEmpty());
    return 0;
}
