// Compiles a file written over the lane types of Lanes.inl once per instruction set of the fast form,
// each build in a namespace of its own under its own target, so that no function of one build can stand
// in for the same function of another. Define ZORO_BUILD_NAMESPACE (say zoro::fastchain) and
// ZORO_BUILD_FILE (the file's name in quotes), then include this file: the builds are
// ZORO_BUILD_NAMESPACE::sse2 (every x86-64 processor), ::avx2 (AVX2 with FMA) and ::avx512 (AVX-512 F,
// DQ, BW and VL), the ones CompressorChain::FastPath names. <cstdint>, <cstring> and <immintrin.h> must
// be included before.

namespace ZORO_BUILD_NAMESPACE::sse2
{
#define ZORO_FLOAT_LANES 4
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::sse2

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace ZORO_BUILD_NAMESPACE::avx2
{
#define ZORO_FLOAT_LANES 8
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
namespace ZORO_BUILD_NAMESPACE::avx512
{
#define ZORO_FLOAT_LANES 16
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::avx512
#pragma GCC pop_options
