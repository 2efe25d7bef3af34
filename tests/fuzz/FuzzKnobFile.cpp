// Knob and LED image files: whatever the bytes, decoding never crashes and gives either a null
// image or a valid one.
#include "FuzzTarget.h"

#include "assets/Assets.h"

using namespace zoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* file = inputAsFile(data, size);
    if (file == nullptr)
        return 0;

    const auto image = loadKnobFileImage(*file);
    FUZZ_CHECK(image.isNull() || (image.getWidth() > 0 && image.getHeight() > 0));
    return 0;
}
