# Test programs and tests. Every test folder's CMakeLists.txt names only what is its own; these helpers
# write the rest once.
find_package(GTest REQUIRED)
include(GoogleTest)

# Tests that open windows run under this command: a private X display that a window manager manages
# (tests/support: the wrapper, and the probe with which it waits for the window manager).
set(ZORO_ON_DISPLAY "${CMAKE_SOURCE_DIR}/tests/support/run-on-display.sh"
    --probe $<TARGET_FILE:zoro-window-manager-probe>)

# Every other test gets a display name that names no server: JUCE connects to DISPLAY (or :0 when it is
# unset) as it starts, and a test must neither use nor die with someone else's X server. Tests that start
# their own display set DISPLAY themselves.
set(_zoro_no_display ENVIRONMENT_MODIFICATION "DISPLAY=set::none")

# The options of a test's run, which both helpers take.
set(_zoro_run_values TIMEOUT PASS_REGULAR_EXPRESSION)
set(_zoro_run_lists LABELS ENVIRONMENT RESOURCE_LOCK)

# The ctest properties of the run options parsed into arg_*, as a list for set_tests_properties. With
# FOR_DISCOVERY, for gtest_discover_tests, which (CMake 3.25) splits every value on its semicolons: each
# option takes one value there.
macro(_zoro_test_properties result)
    set(${result})
    foreach(property IN LISTS _zoro_run_lists _zoro_run_values)
        if(DEFINED arg_${property})
            list(LENGTH arg_${property} count)
            if("${ARGN}" STREQUAL "FOR_DISCOVERY" AND count GREATER 1)
                message(FATAL_ERROR "${property} takes one value for the GoogleTest cases of a program")
            endif()
            list(JOIN arg_${property} "\\;" value)
            list(APPEND ${result} ${property} "${value}")
        endif()
    endforeach()
endmacro()

# zoro_add_test(NAME <name> COMMAND <command> [<argument>...]
#               [DISPLAY [HIDE_ASSETS <folder>]] [LABELS <label>...] [ENVIRONMENT <name=value>...]
#               [TIMEOUT <seconds>] [RESOURCE_LOCK <lock>...] [PASS_REGULAR_EXPRESSION <regex>])
# One ctest test. DISPLAY runs the command on a private display (and labels the test "display");
# HIDE_ASSETS shows it the folder empty, in a private mount namespace, and skips the test (the wrapper's
# exit code 77, with the reason) where no such namespace can be made.
function(zoro_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "DISPLAY" "NAME;HIDE_ASSETS;${_zoro_run_values}"
        "COMMAND;${_zoro_run_lists}")
    set(command ${arg_COMMAND})
    if(arg_HIDE_ASSETS)
        set(command --hide-assets "${arg_HIDE_ASSETS}" ${command})
    endif()
    if(arg_DISPLAY)
        set(command ${ZORO_ON_DISPLAY} ${command})
        list(PREPEND arg_LABELS display)
    elseif(arg_HIDE_ASSETS)
        message(FATAL_ERROR "zoro_add_test(${arg_NAME}): HIDE_ASSETS needs DISPLAY")
    endif()

    add_test(NAME ${arg_NAME} COMMAND ${command})
    _zoro_test_properties(properties)
    if(NOT arg_DISPLAY)
        list(APPEND properties ${_zoro_no_display})
    endif()
    if(arg_HIDE_ASSETS)
        list(APPEND properties SKIP_RETURN_CODE 77)
    endif()
    if(properties)
        set_tests_properties(${arg_NAME} PROPERTIES ${properties})
    endif()
endfunction()

# zoro_add_test_program(<target> SOURCES <file>...
#     [LINKS shared-code | dsp | none]  the plug-in's shared code (the default), with the assertion-to-failure
#                                      hook, the offline update check and the scratch folder; the DSP library
#                                      alone; or neither
#     [MAIN gtest | gui | own]          GoogleTest's main (the default); the GUI test main, with JUCE's message
#                                      manager for the whole run; or the program's own
#     [LIBRARIES <library>...] [DEFINITIONS <definition>...] [DEPENDS <target>...]
#     [TEST <name> [ARGS <argument>...] [DISPLAY [HIDE_ASSETS <folder>]] | NO_TESTS]
#     [LABELS <label>...] [ENVIRONMENT <name=value>...] [TIMEOUT <seconds>] [RESOURCE_LOCK <lock>...])
# A test program, built with our warnings. Each of its GoogleTest cases becomes a ctest test with the
# labels, environment, timeout and lock given (one of each). TEST instead adds one ctest test that runs
# the whole program with the arguments (see zoro_add_test); NO_TESTS adds none (a program that test
# scripts run).
function(zoro_add_test_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "DISPLAY;NO_TESTS" "LINKS;MAIN;TEST;HIDE_ASSETS;${_zoro_run_values}"
        "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;ARGS;${_zoro_run_lists}")
    if(NOT arg_LINKS)
        set(arg_LINKS shared-code)
    endif()
    if(NOT arg_MAIN)
        set(arg_MAIN gtest)
    endif()

    add_executable(${target} ${arg_SOURCES})
    zoro_warnings(${target})
    if(arg_LINKS STREQUAL "shared-code")
        zoro_link_shared_code(${target})
        target_link_libraries(${target} PRIVATE zoro-test-support)
    elseif(arg_LINKS STREQUAL "dsp")
        target_link_libraries(${target} PRIVATE zororeva-vevu-dsp zoro-test-signals)
    elseif(NOT arg_LINKS STREQUAL "none")
        message(FATAL_ERROR "zoro_add_test_program(${target}): LINKS is shared-code, dsp or none")
    endif()

    if(arg_MAIN STREQUAL "gtest")
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    elseif(arg_MAIN STREQUAL "gui")
        target_link_libraries(${target} PRIVATE zoro-gui-test-main)
    elseif(NOT arg_MAIN STREQUAL "own")
        message(FATAL_ERROR "zoro_add_test_program(${target}): MAIN is gtest, gui or own")
    endif()

    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
    if(arg_DEPENDS)
        add_dependencies(${target} ${arg_DEPENDS})
    endif()

    if(arg_TEST)
        set(options)
        if(arg_DISPLAY)
            list(APPEND options DISPLAY)
        endif()
        foreach(option IN ITEMS HIDE_ASSETS ${_zoro_run_values} ${_zoro_run_lists})
            if(DEFINED arg_${option})
                list(APPEND options ${option} ${arg_${option}})
            endif()
        endforeach()
        zoro_add_test(NAME ${arg_TEST} COMMAND $<TARGET_FILE:${target}> ${arg_ARGS} ${options})
    elseif(arg_DISPLAY OR arg_HIDE_ASSETS OR arg_ARGS)
        message(FATAL_ERROR "zoro_add_test_program(${target}): DISPLAY, HIDE_ASSETS and ARGS go with TEST")
    elseif(NOT arg_NO_TESTS)
        _zoro_test_properties(properties FOR_DISCOVERY)
        list(APPEND properties ${_zoro_no_display})
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
endfunction()
