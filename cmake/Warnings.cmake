# Warnings for our own code only: the JUCE module sources compiled into the same targets keep the
# framework's own settings.
option(ZORO_WERROR "Treat warnings in our own code as errors" ON)

set(ZORO_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND ZORO_WARNING_FLAGS -Wshadow=local)
else()
    list(APPEND ZORO_WARNING_FLAGS -Wshadow-uncaptured-local)
endif()
if(ZORO_WERROR)
    list(APPEND ZORO_WARNING_FLAGS -Werror)
endif()

# Applies the warning flags to the given source files of a target that also compiles JUCE sources.
function(zoro_warnings_for_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${ZORO_WARNING_FLAGS})
endfunction()

# Applies the warning flags to a target made only of our own sources.
function(zoro_warnings target)
    target_compile_options(${target} PRIVATE ${ZORO_WARNING_FLAGS})
endfunction()
