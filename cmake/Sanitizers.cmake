# Sanitizer build configurations, for the whole build including the JUCE modules:
#   -DZORO_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer (with -DZORO_FUZZ=ON under clang
#                             also the coverage instrumentation of the libFuzzer targets)
#   -DZORO_SANITIZE=thread    ThreadSanitizer
# Both compile JUCE's assertions in and log them, which the test support turns into test failures.
set(ZORO_SANITIZE "" CACHE STRING "Sanitizer configuration: empty, address or thread")

if(ZORO_SANITIZE STREQUAL "address")
    # Left shifts of negative values are well defined since C++20 and every compiler here does what it says;
    # JUCE's FLAC reader relies on them, so that one check is left out.
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
elseif(ZORO_SANITIZE STREQUAL "thread")
    set(sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZORO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ZORO_SANITIZE must be empty, address or thread, not '${ZORO_SANITIZE}'")
endif()

option(ZORO_FUZZ "Build the fuzz targets as libFuzzer programs (needs clang)" OFF)
if(ZORO_FUZZ)
    list(APPEND sanitizer_flags -fsanitize=fuzzer-no-link)
endif()

if(sanitizer_flags)
    add_compile_options(${sanitizer_flags})
    add_link_options(${sanitizer_flags})
    add_compile_definitions(JUCE_LOG_ASSERTIONS=1)
endif()
