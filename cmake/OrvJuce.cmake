# How our code meets JUCE.
#
# JUCE's module sources are compiled once per final binary: into the plug-in's shared-code
# target for the plug-in formats, and into `orv_juce` for the test programs, benchmarks and
# tools. Our own layers (engine, framework, editor, plugin) are static libraries compiled
# against JUCE's headers only, so the tests link exactly the objects the plug-in ships.

# JUCE's assertions cost about a tenth of the reverb's time in its hot loops, so a release build of
# the product leaves them out; the test, sanitizer and fuzz builds switch them on to catch them.
option (ORV_LOG_ASSERTIONS "Check JUCE's assertions in every build type" OFF)

# Every JUCE switch of the project, in one place.
add_library (orv_juce_options INTERFACE)
target_compile_definitions (orv_juce_options INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_LOG_ASSERTIONS=$<BOOL:${ORV_LOG_ASSERTIONS}>
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LV2=0)
# Results must not depend on the machine: no fused multiply-adds, no fast-math.
target_compile_options (orv_juce_options INTERFACE -ffp-contract=off -fno-fast-math)

if (ORV_SANITIZE_THREAD)
    target_compile_options (orv_juce_options INTERFACE -fsanitize=thread -g)
    target_link_options (orv_juce_options INTERFACE -fsanitize=thread)
endif()

# Every finding stops the program that made it: a report that scrolls past a passing test is lost.
if (ORV_SANITIZE_ADDRESS)
    target_compile_options (orv_juce_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    target_link_options (orv_juce_options INTERFACE -fsanitize=address,undefined)
endif()

# The JUCE modules the product uses.
set (ORV_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices
    juce_audio_utils juce_dsp)

# Header-only view of JUCE for our static layer libraries: include path and module switches,
# without the module sources.
add_library (orv_juce_headers INTERFACE)
target_include_directories (orv_juce_headers INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions (orv_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    LINUX=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
foreach (module IN LISTS ORV_JUCE_MODULES)
    target_compile_definitions (orv_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries (orv_juce_headers INTERFACE orv_juce_options)

# Warnings for our own sources only: JUCE's own code warns under GCC 12. GCC 12 also reports a
# false dangling pointer inside juce::ListenerList's iteration, instantiated in our sources.
add_library (orv_warnings INTERFACE)
target_compile_options (orv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Declares one of our layer libraries.
function (orv_add_layer target)
    add_library (${target} STATIC ${ARGN})
    target_include_directories (${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries (${target} PUBLIC orv_juce_headers PRIVATE orv_warnings)
endfunction()

# JUCE compiled once for the programs that are not the plug-in (tests, benchmarks, tools).
add_library (orv_juce STATIC)
target_link_libraries (orv_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
    PUBLIC
        orv_juce_headers
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions (orv_juce PUBLIC JUCE_STANDALONE_APPLICATION=0)
