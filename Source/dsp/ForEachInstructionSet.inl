// Compiles a file written over the lane types of Lanes.inl once per instruction set of the fast form,
// each build in a namespace of its own under its own target, so that no function of one build can stand
// in for the same function of another. Define ZORO_BUILD_NAMESPACE (say zoro::fastchain) and
// ZORO_BUILD_FILE (the file's name in quotes), then include this file: the builds are
// ZORO_BUILD_NAMESPACE::sse2 (every x86-64 processor), ::avx2 (AVX2 with FMA) and ::avx512 (AVX-512 F,
// DQ, BW and VL), the ones CompressorChain::FastPath names. <cstdint>, <cstring>, <immintrin.h> and
// <utility> must be included before. GCC takes the target of a region from `#pragma GCC target`, clang
// (the fuzz build) from `#pragma clang attribute`.

namespace ZORO_BUILD_NAMESPACE::sse2
{
#define ZORO_FLOAT_LANES 4
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace ZORO_BUILD_NAMESPACE::avx2
{
#define ZORO_FLOAT_LANES 8
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))),          \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
#endif
namespace ZORO_BUILD_NAMESPACE::avx512
{
#define ZORO_FLOAT_LANES 16
#include ZORO_BUILD_FILE
#undef ZORO_FLOAT_LANES
} // namespace ZORO_BUILD_NAMESPACE::avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
