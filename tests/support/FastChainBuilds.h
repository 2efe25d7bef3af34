#pragma once

// The builds of the chain's fast form as test parameters: every build, each printed by its name, so that
// the parameterised tests are named ".../sse2", ".../avx2" and ".../avx512".
#include "dsp/CompressorChain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zoro
{
inline void PrintTo(CompressorChain::FastPath path, std::ostream* out)
{
    *out << CompressorChain::nameOf(path);
}
} // namespace zoro

namespace fastchaintest
{
using FastPath = zoro::CompressorChain::FastPath;

inline const auto kBuilds = ::testing::Values(FastPath::sse2, FastPath::avx2, FastPath::avx512);

inline std::string buildName(const ::testing::TestParamInfo<FastPath>& build)
{
    return zoro::CompressorChain::nameOf(build.param);
}
} // namespace fastchaintest
