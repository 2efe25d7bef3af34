# Sanitizer build configurations, for the whole build including the JUCE modules:
#   -DZORO_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer (with -DZORO_FUZZ=ON under clang
#                             also the coverage instrumentation of the libFuzzer targets)
#   -DZORO_SANITIZE=thread    ThreadSanitizer
# Both compile JUCE's assertions in and log them, which the test support turns into test failures.
set(ZORO_SANITIZE "" CACHE STRING "Sanitizer configuration: empty, address or thread")

if(ZORO_SANITIZE STREQUAL "address")
    # Two checks are left out, both for JUCE's own code: left shifts of negative values (well defined since
    # C++20, relied on by its FLAC reader) and float-to-int conversions of out-of-range values (its drawable
    # bounds of absurd vector coordinates; the conversion saturates on every processor we build for).
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize=shift-base,float-cast-overflow
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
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
