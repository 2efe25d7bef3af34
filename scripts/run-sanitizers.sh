#!/usr/bin/env bash
# Builds the tests under the sanitizers and runs them:
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer with JUCE assertions on, every test;
#   build-tsan: ThreadSanitizer, the tests where threads meet (tests/support/tsan-tests.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
supp="$PWD/tests/support"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_SANITIZE=address -DZORO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(
    cd build-asan
    asan="abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    ASAN_OPTIONS="detect_leaks=1:$asan" ctest --output-on-failure -j "$jobs" --timeout 900 -LE display
    # JUCE loads the X11 client libraries itself and unloads them at exit, so their leaks can no longer be
    # told apart from ours by module: the tests that open a display run without leak checking.
    ASAN_OPTIONS="detect_leaks=0:$asan" ctest --output-on-failure -j "$jobs" --timeout 900 -L display
)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORO_SANITIZE=thread -DZORO_BUILD_BENCHMARKS=OFF >/dev/null
tsan_targets=$(sed -n 's/^target: *//p' tests/support/tsan-tests.txt)
tsan_filter=$(sed -n 's/^tests: *//p' tests/support/tsan-tests.txt)
# shellcheck disable=SC2086
cmake --build build-tsan -j "$jobs" --target $tsan_targets
(
    cd build-tsan
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
    ctest --output-on-failure -j "$jobs" --timeout 900 -R "$tsan_filter"
)
