#!/usr/bin/env bash
# Configures build-asan: clang 14 with AddressSanitizer, UndefinedBehaviorSanitizer, JUCE assertions that
# fail the tests, and the coverage instrumentation that lets the same build link the libFuzzer targets.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_SANITIZE=address -DZORO_FUZZ=ON \
    -DZORO_BUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
