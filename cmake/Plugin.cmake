# The product: one processor and editor built as Standalone, VST3 and LV2 from the same shared code.
set(ZORO_LV2_URI "https://vazazoru.audio/plugins/zororeva-vevu")
# The address hosts show as the maker's (the VST3 factory's e-mail, the LV2 maintainer's mailbox).
set(ZORO_COMPANY_EMAIL "support@vazazoru.audio" CACHE STRING "E-mail address of the maker that hosts show")

juce_add_plugin(ZororevaVevu
    PRODUCT_NAME "Zororeva Vevu"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Vazazoru Audio"
    COMPANY_WEBSITE "https://vazazoru.audio"
    COMPANY_EMAIL "${ZORO_COMPANY_EMAIL}"
    BUNDLE_ID "audio.vazazoru.zororevavevu"
    PLUGIN_MANUFACTURER_CODE Vzru
    PLUGIN_CODE ZrVv
    FORMATS Standalone VST3 LV2
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    LV2URI "${ZORO_LV2_URI}"
    LV2_SHARED_LIBRARY_NAME ZororevaVevu)

# Every part of Source/ but dsp/, which is a library of its own (Source/dsp/CMakeLists.txt), and the LV2
# build's entry points.
set(zoro_lv2_entry_point "${CMAKE_SOURCE_DIR}/Source/Lv2EntryPoint.cpp")
file(GLOB_RECURSE ZORO_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Source/*.cpp")
list(FILTER ZORO_SOURCES EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/Source/dsp/")
list(REMOVE_ITEM ZORO_SOURCES "${zoro_lv2_entry_point}")
target_sources(ZororevaVevu PRIVATE ${ZORO_SOURCES})
zoro_warnings_for_sources(${ZORO_SOURCES} "${zoro_lv2_entry_point}")

# The LV2 build's entry points are ours and wrap JUCE's, which its wrapper defines under other names
# (Source/Lv2EntryPoint.cpp says why).
target_sources(ZororevaVevu_LV2 PRIVATE "${zoro_lv2_entry_point}")
get_target_property(zoro_lv2_wrapper_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FILTER zoro_lv2_wrapper_sources INCLUDE REGEX "/juce_audio_plugin_client_LV2\\.cpp$")
if(NOT zoro_lv2_wrapper_sources)
    message(FATAL_ERROR "JUCE's LV2 wrapper source (juce_audio_plugin_client_LV2.cpp) was not found")
endif()
set_property(SOURCE ${zoro_lv2_wrapper_sources} APPEND PROPERTY COMPILE_DEFINITIONS
    lv2_descriptor=juceLv2Descriptor lv2ui_descriptor=juceLv2uiDescriptor)

target_compile_definitions(ZororevaVevu
    PUBLIC
        JucePlugin_LV2URI="${ZORO_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        # Our own standalone application class (Source/standalone/StandaloneApp.cpp) in place of JUCE's.
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
        ZORO_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")

# Includes are written from Source/ ("plugin/PluginProcessor.h"), in the product and everything built on it.
target_include_directories(ZororevaVevu PUBLIC "${CMAKE_SOURCE_DIR}/Source")

target_link_libraries(ZororevaVevu
    PRIVATE
        juce::juce_audio_utils
        PkgConfig::CODECS
    PUBLIC
        zororeva-vevu-dsp
        juce::juce_recommended_config_flags)

# Tests, tools and benchmarks link the shared code and compile against its headers and settings,
# without compiling the JUCE modules a second time; their object libraries only compile against them.
function(zoro_compile_against_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:ZororevaVevu,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:ZororevaVevu,COMPILE_DEFINITIONS>)
endfunction()

function(zoro_link_shared_code target)
    target_link_libraries(${target} PRIVATE ZororevaVevu PkgConfig::CODECS)
    zoro_compile_against_shared_code(${target})
endfunction()

# Asset folders beside each build, and the update servers: one file each.
include(Assets OPTIONAL)
include(UpdateServers OPTIONAL)

# Corrections to the Turtle files that JUCE generates for the LV2 bundle.
include(Lv2Bundle)
