#pragma once

// The compressor signal chain (detection, gain computer, output stage, bypass, metering).
class CompressorChain
{
};
