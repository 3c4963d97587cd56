# Builds the plug-in's VST3 wrapper from a build-folder copy of JUCE's wrapper sources with two
# faults mended, when (and only when) the JUCE in use still has them. Nothing of JUCE is kept in
# the repository: the copy is made from whichever JUCE find_package or add_subdirectory provided,
# and each fault is found by its exact text, so a JUCE that has mended it is used as it is.
#
# 1. The client-side channel mapping copies each input bus's mapping (which owns a std::vector)
#    once per process call, so every audio block allocates and frees on the audio thread.
#    Taking the mapping by reference is what the loop meant to do.
# 2. The wrapper reads the size of its "JUCEPrivateData" trailer from the saved state and
#    subtracts it from the state's length unchecked, so a corrupt size reads outside the state
#    (or crashes the host). A size that does not fit is treated as if there were no trailer.
#
# Only the plug-in's wrapper translation unit sees the copy; the shared code and the host tests'
# own JUCE (the independent host side) compile JUCE unchanged.

function(vesmer_write_if_changed path text)
    if(EXISTS "${path}")
        file(READ "${path}" old_text)
        if(old_text STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${text}")
endfunction()

function(vesmer_patch_juce_vst3_wrapper wrapper_target)
    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client_dir "${modules_dir}/juce_audio_plugin_client")
    set(common_header "${modules_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
    # Where the wrapper's state code lives: its own file in JUCE 7, the format's entry file in 8.
    set(wrapper_files "VST3/juce_VST3_Wrapper.cpp" "juce_audio_plugin_client_VST3.cpp")

    set(mapping_copy [==[            const auto mapping = map[busIndex];]==])
    set(mapping_reference [==[            // Patched at build time: by reference, as copying the mapping allocates per block.
            const auto& mapping = map[busIndex];]==])

    set(trailer_unchecked [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);]==])
    set(trailer_checked [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // Patched at build time: a trailer size that does not fit inside the state is
                // corrupt; the state is then read as if it had no trailer.
                if (size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    && privateDataSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }]==])

    set(mapping_at -1)
    if(EXISTS "${common_header}")
        file(READ "${common_header}" common_text)
        string(FIND "${common_text}" "${mapping_copy}" mapping_at)
    endif()

    set(trailer_file "")
    foreach(wrapper_file IN LISTS wrapper_files)
        if(EXISTS "${client_dir}/${wrapper_file}")
            file(READ "${client_dir}/${wrapper_file}" wrapper_text)
            string(FIND "${wrapper_text}" "${trailer_unchecked}" trailer_at)
            if(NOT trailer_at EQUAL -1)
                set(trailer_file "${wrapper_file}")
                break()
            endif()
        endif()
    endforeach()

    if(mapping_at EQUAL -1 AND trailer_file STREQUAL "")
        message(STATUS "VST3 wrapper: JUCE has neither known fault, wrapper used as it is")
        return()
    endif()

    set(patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
    # file(COPY) keeps timestamps and skips unchanged files, so reconfiguring does not rebuild;
    # the patched file is left out and written only when its text changes.
    set(exclude)
    if(NOT trailer_file STREQUAL "")
        get_filename_component(trailer_name "${trailer_file}" NAME)
        set(exclude PATTERN "${trailer_name}" EXCLUDE)
    endif()
    file(COPY "${client_dir}" DESTINATION "${patched_dir}" ${exclude})

    if(NOT mapping_at EQUAL -1)
        string(REPLACE "${mapping_copy}" "${mapping_reference}" common_text "${common_text}")
        vesmer_write_if_changed("${patched_dir}/juce_audio_processors/format_types/juce_VST3Common.h" "${common_text}")
        # The wrapper includes this header as <juce_audio_processors/...>; the copy comes first.
        target_include_directories(${wrapper_target} BEFORE PRIVATE "${patched_dir}")
        message(STATUS "VST3 wrapper: channel mapping taken by reference (allocation per block)")
    endif()

    if(NOT trailer_file STREQUAL "")
        string(REPLACE "${trailer_unchecked}" "${trailer_checked}" wrapper_text "${wrapper_text}")
        vesmer_write_if_changed("${patched_dir}/juce_audio_plugin_client/${trailer_file}" "${wrapper_text}")
        message(STATUS "VST3 wrapper: private-data trailer size checked against the state")
    endif()

    # The wrapper's translation unit includes its sources relative to itself, so the plug-in
    # compiles the copy's entry file instead of the original.
    get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(patched_sources)
    foreach(source IN LISTS wrapper_sources)
        string(REPLACE "${client_dir}/" "${patched_dir}/juce_audio_plugin_client/" source "${source}")
        list(APPEND patched_sources "${source}")
    endforeach()
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${patched_sources}")

    # Copied and patched again when the JUCE sources change.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${common_header}")
    foreach(wrapper_file IN LISTS wrapper_files)
        if(EXISTS "${client_dir}/${wrapper_file}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${client_dir}/${wrapper_file}")
        endif()
    endforeach()
endfunction()
