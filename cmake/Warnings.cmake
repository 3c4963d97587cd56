# Our own code builds with JUCE's recommended warning flags. The engine library and its tests build
# without JUCE, so they get the same list, written out here for GCC and Clang. The last two entries
# of each list are also added to JUCE's own list, which has them from JUCE 8 on only, so that an
# older JUCE install finds the same warnings. JUCE's modules, compiled inside the plug-in and the
# host-test binary, keep JUCE's own flags: a warning in JUCE's sources is not ours to fix.

set(VESMER_WARNINGS_ADDED_IN_JUCE_8 -Wfloat-equal -Wmissing-field-initializers)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VESMER_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter
        -Wsign-compare -Wsign-conversion -Wunreachable-code -Wcast-align -Wno-implicit-fallthrough
        -Wno-maybe-uninitialized -Wno-ignored-qualifiers -Wno-multichar -Wswitch-enum
        -Wredundant-decls -Wno-strict-overflow -Wshadow
        $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant>
        ${VESMER_WARNINGS_ADDED_IN_JUCE_8})
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(VESMER_WARNING_FLAGS
        -Wall -Wshadow-all -Wshorten-64-to-32 -Wstrict-aliasing -Wuninitialized -Wunused-parameter
        -Wconversion -Wsign-compare -Wint-conversion -Wconditional-uninitialized
        -Wconstant-conversion -Wsign-conversion -Wbool-conversion -Wextra-semi -Wunreachable-code
        -Wcast-align -Wshift-sign-overflow -Wmissing-prototypes -Wnullable-to-nonnull-conversion
        -Wno-ignored-qualifiers -Wswitch-enum -Wpedantic -Wdeprecated
        $<$<COMPILE_LANGUAGE:CXX>:-Wzero-as-null-pointer-constant -Wunused-private-field
                                  -Woverloaded-virtual -Wreorder
                                  -Winconsistent-missing-destructor-override>
        ${VESMER_WARNINGS_ADDED_IN_JUCE_8})
else()
    set(VESMER_WARNING_FLAGS "")
    set(VESMER_WARNINGS_ADDED_IN_JUCE_8 "")
endif()

# The flags for our own sources: JUCE's list where JUCE is part of the build, ours otherwise.
function(vesmer_own_warning_flags out)
    if(TARGET juce::juce_recommended_warning_flags)
        get_target_property(flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
        if(NOT flags)
            set(flags "")
        endif()
        list(APPEND flags ${VESMER_WARNINGS_ADDED_IN_JUCE_8})
    else()
        set(flags ${VESMER_WARNING_FLAGS})
    endif()
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

# For a target that holds only our own sources; JUCE marks one that includes JUCE's module headers,
# which are then read as system headers so that only our own warnings are reported.
function(vesmer_warnings target)
    vesmer_own_warning_flags(flags)
    target_compile_options(${target} PRIVATE ${flags})
    if("JUCE" IN_LIST ARGN)
        vesmer_juce_headers_as_system(${target})
    endif()
endfunction()

# For a target that also compiles JUCE's modules: the flags go on our sources alone.
function(vesmer_warnings_on_sources target)
    vesmer_own_warning_flags(flags)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${flags})
    vesmer_juce_headers_as_system(${target})
endfunction()

function(vesmer_juce_headers_as_system target)
    if(JUCE_MODULES_DIR)
        target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    endif()
endfunction()
