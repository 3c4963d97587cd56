# Builds the plug-in's VST3 wrapper from a build-folder copy of JUCE's wrapper sources with a few
# mends, each applied when (and only when) the JUCE in use still has the exact text it replaces.
# Nothing of JUCE is kept in the repository: the copy is made from whichever JUCE find_package or
# add_subdirectory provided, and each mend is found by its exact text, so a JUCE that has changed
# that text is used as it is (configure says which mends were made).
#
# Faults of the wrapper:
# 1. The client-side channel mapping copies each input bus's mapping (which owns a std::vector)
#    once per process call, so every audio block allocates and frees on the audio thread.
#    Taking the mapping by reference is what the loop meant to do.
# 2. The wrapper reads the size of its "JUCEPrivateData" trailer from the saved state and
#    subtracts it from the state's length unchecked, so a corrupt size reads outside the state
#    (or crashes the host). A size that does not fit is treated as if there were no trailer.
#    The trailer itself (a value tree) goes to JUCE's reader, which recurses once per nested tree
#    or array and trusts every count: a crafted session overflows the stack, or asks for gigabytes
#    or minutes. The plug-in's own bounded reader takes the one value needed (Bypass) instead, and
#    the trailer is applied only with a state the plug-in took, so a refused state changes nothing.
#
# How values the plug-in sets by itself reach the host. The wrapper reports a value change at
# once (performEdit) only when it is made on the plug-in's message thread; made on any other
# thread, it is queued and sent as output of a later process call. On Linux the plug-in's message
# thread is JUCE's own unless an editor is open, so neither way is the host's thread, and a host
# (JUCE's own hosting among them) gets such values late: after, and over, a state it restores or
# values it sets next. These mends report values the way VST3 hosts expect instead: within the
# host's call, or as one "read every value again" (kParamValuesChanged), never value by value late.
# 3. A program the host selects through the program parameter is applied without echoing each of
#    its values; the controller takes the new program number before the program is applied.
# 4. A program change the plug-in reports (updateHostDisplay with programChanged) has the
#    controller take every value from the plug-in and asks the host to read them again: within
#    the host's own call when the host caused it, as the VST3 SDK's own plug-ins do (a request
#    left for later can reach a host that is already tearing the instance down), else through the
#    message loop. Ardour 7 cannot take that request within its program selection (it holds its
#    process lock there and takes it again to answer), so it gets it through the message loop.
# 5. The track name reaches the plug-in within the host's call, on its thread, and the values the
#    plug-in sets in answer are not echoed one by one (the plug-in reports them as in 4).
# 6. A switch written with an in-between value holds off or on: the controller keeps what the
#    switch took and the host is asked, within its call, to read it back.
# 7. Any other restart (latency, the editor's program changes) reaches the host through the
#    message loop, never from within one of the host's calls.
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

# The shared VST3 header's mends, in the same form.
macro(vesmer_common_header_mends)
    set(mapping_from [==[            const auto mapping = map[busIndex];]==])
    set(mapping_to [==[            // Patched at build time: by reference, as copying the mapping allocates per block.
            const auto& mapping = map[busIndex];]==])
    set(mapping_says "channel mapping taken by reference (allocation per block)")

    set(restart_later_from [==[        flags.fetch_or (newFlags);

        if (MessageManager::getInstance()->isThisTheMessageThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();]==])
    set(restart_later_to [==[        flags.fetch_or (newFlags);

        // Patched at build time: a restart asked for here reaches the host through the message
        // loop, never from within the call that caused it: a host may be inside a call of its
        // own to the plug-in, holding its locks (the mends that answer a host's call within it
        // call the host's handler themselves).
        triggerAsyncUpdate();]==])
    set(restart_later_says "a restart reaches the host through the message loop, never within its call")

    set(common_mends mapping restart_later)
endmacro()

# The wrapper's mends: for each name, <name>_from is JUCE's text, <name>_to the mended text and
# <name>_says what configure prints when it is made.
macro(vesmer_wrapper_mends)
    set(trailer_locals_from [==[        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);]==])
    set(trailer_locals_to [==[        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        // Patched at build time: the trailer found below, applied after the plug-in's own state.
        const char* trailer = nullptr;
        uint64 trailerSize = 0;]==])
    set(trailer_locals_says "the state trailer kept aside until the plug-in's own state is read")

    set(trailer_from [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);]==])
    set(trailer_to [==[                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // Patched at build time: a trailer size that does not fit inside the state is
                // corrupt; the state is then read as if it had no trailer.
                if (size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    && privateDataSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
                    trailer = buffer + size;
                    trailerSize = privateDataSize;
                    size -= sizeof (uint64);
                }]==])
    set(trailer_says "the state trailer's size checked against the state")

    set(trailer_apply_from [==[        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));]==])
    set(trailer_apply_to [==[        // Patched at build time: the trailer is applied only with a state the plug-in took, so
        // a refused state is refused whole, Bypass included.
        if (size > 0 && vesmerRestoreHostState (pluginInstance, data, static_cast<int> (size)) && trailerSize > 0)
            setJucePrivateStateInformation (trailer, static_cast<int> (trailerSize));]==])
    set(trailer_apply_says "the state trailer applied only with a state the plug-in took")

    set(trailer_reader_from [==[                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));]==])
    set(trailer_reader_to [==[                // Patched at build time: the trailer is outside input. The plug-in's own reader
                // takes the one value needed, within bounds no real trailer reaches, and a trailer
                // beyond them counts as absent (JUCE's reader recurses once per nested tree or
                // array and trusts every count it reads).
                bool bypass = false;

                if (vesmerWrapperTrailerBypass (data, static_cast<size_t> (sizeInBytes), &bypass))
                    setBypassed (bypass);]==])
    set(trailer_reader_says "the state trailer read by the plug-in's bounded reader")

    set(plugin_hooks_from [==[static thread_local bool inParameterChangedCallback = false;]==])
    set(plugin_hooks_to [==[// Patched at build time: what the mended state code below asks of the plug-in (its own code,
// core/state/WrapperTrailer.h).
extern "C" bool vesmerRestoreHostState (AudioProcessor* processor, const void* data, int size);
extern "C" bool vesmerWrapperTrailerBypass (const void* data, size_t size, bool* bypass) noexcept;

// Patched at build time: set while a program the host chose through the program parameter is
// applied, and the host whose program selection cannot take a restart within it.
static thread_local bool inHostProgramChange = false;

static bool isArdourHost (FUnknown* context)
{
    VSTComSmartPtr<Vst::IHostApplication> host;
    host.loadFrom (context);
    Vst::String128 name;
    return host != nullptr && host->getName (name) == kResultOk && toString (name).startsWith ("Ardour");
}

static thread_local bool inParameterChangedCallback = false;]==])
    set(plugin_hooks_says "the plug-in's state hooks and the program-change flags declared for the mends")

    set(host_program_from [==[            if (programValue != owner.getCurrentProgram())
                owner.setCurrentProgram (programValue);]==])
    set(host_program_to [==[            if (programValue != owner.getCurrentProgram())
            {
                // Patched at build time: the host chose this program, so the values it sets are
                // not echoed back one at a time (from this thread they would be queued and reach
                // the host with a later process call, over whatever it sets or restores next).
                // The plug-in reports the change as a whole (updateHostDisplay with
                // programChanged); the controller holds the new number first, so that report
                // finds it in place.
                valueNormalized = v;
                {
                    const ScopedValueSetter<bool> noEcho { inParameterChangedCallback, true };
                    const ScopedValueSetter<bool> hostProgram { inHostProgramChange, true };
                    owner.setCurrentProgram (programValue);
                }
                changed();
                return true;
            }]==])
    set(host_program_says "a program the host selects is applied without echoing each value")

    set(program_report_from [==[            if (details.programChanged)
            {
                const auto programParameterId = audioProcessor->getProgramParamID();]==])
    set(program_report_to [==[            if (details.programChanged)
            {
                // Patched at build time: a program sets many values at once. The controller takes
                // every value from the plug-in here, as in setComponentState, and the host is asked
                // to read them all again rather than hearing of them one edit at a time: within
                // its own call when the host caused the change (a program it chose, a track name),
                // as the VST3 SDK's own plug-ins do, else through the message loop. Ardour 7 holds
                // its process lock while it selects a program and takes it again to answer a
                // restart, so there the request goes through the message loop too.
                for (auto vstParamId : audioProcessor->getParamIDs())
                    if (vstParamId != audioProcessor->getProgramParamID())
                        EditController::setParamNormalized (vstParamId, audioProcessor->getParamForVSTParamID (vstParamId)->getValue());

                auto* handler = getComponentHandler();
                if (inParameterChangedCallback && handler != nullptr && ! (inHostProgramChange && isArdourHost (hostContext.get())))
                    handler->restartComponent (Vst::kParamValuesChanged);
                else
                    flags |= Vst::kParamValuesChanged;

                const auto programParameterId = audioProcessor->getProgramParamID();]==])
    set(program_report_says "a reported program change has the host read every value again")

    set(track_name_from [==[                if (MessageManager::getInstance()->isThisTheMessageThread())
                    instance->updateTrackProperties (trackProperties);
                else
                    MessageManager::callAsync ([trackProperties, instance]
                                               { instance->updateTrackProperties (trackProperties); });]==])
    set(track_name_to [==[                // Patched at build time: the plug-in hears the track's name within this call, on
                // the host's thread, not later on its own message thread, where the values it
                // sets in answer would reach the host after a state the host restores next. Those
                // values are not echoed one by one: the plug-in reports them as a whole.
                const ScopedValueSetter<bool> noEcho { inParameterChangedCallback, true };
                instance->updateTrackProperties (trackProperties);]==])
    set(track_name_says "the track name is delivered within the host's call")

    set(switch_echo_from [==[                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);]==])
    set(switch_echo_to [==[                if (! owner.vst3IsPlaying)
                {
                    setValueAndNotifyIfChanged (param, (float) v);

                    // Patched at build time: a switch holds only off or on, whatever in-between
                    // value the host wrote. The controller keeps what the switch took and the host
                    // is asked, within its call, to read it back, so what it shows and saves is
                    // what runs.
                    if (param.isBoolean() && (double) param.getValue() != valueNormalized)
                    {
                        valueNormalized = param.getValue();

                        if (auto* handler = owner.getComponentHandler())
                            handler->restartComponent (Vst::kParamValuesChanged);
                    }
                }]==])
    set(switch_echo_says "a switch written in between reports the value it took")

    set(wrapper_mends plugin_hooks trailer_locals trailer trailer_apply trailer_reader host_program program_report track_name switch_echo)
endmacro()

# Sets found_var to the names in the list mends_var whose JUCE text the given text holds. Runs in
# the caller's scope (a macro), where the mends' texts are defined.
macro(vesmer_find_mends text mends_var found_var)
    foreach(mend IN LISTS ${mends_var})
        string(FIND "${text}" "${${mend}_from}" found_at)
        if(NOT found_at EQUAL -1)
            list(APPEND ${found_var} ${mend})
        endif()
    endforeach()
endmacro()

macro(vesmer_report_missing_mends mends_var found_var)
    foreach(mend IN LISTS ${mends_var})
        if(NOT mend IN_LIST ${found_var})
            message(STATUS "VST3 wrapper: JUCE's text for \"${${mend}_says}\" not found, used as it is there")
        endif()
    endforeach()
endmacro()

function(vesmer_patch_juce_vst3_wrapper wrapper_target)
    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client_dir "${modules_dir}/juce_audio_plugin_client")
    set(common_header "${modules_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
    # Where the wrapper lives: its own file in JUCE 7, the format's entry file in 8.
    set(wrapper_files "VST3/juce_VST3_Wrapper.cpp" "juce_audio_plugin_client_VST3.cpp")

    vesmer_common_header_mends()
    set(common_found)
    if(EXISTS "${common_header}")
        file(READ "${common_header}" common_text)
        vesmer_find_mends("${common_text}" common_mends common_found)
    endif()
    vesmer_report_missing_mends(common_mends common_found)

    vesmer_wrapper_mends()
    set(wrapper_file "")
    set(mends_found)
    foreach(candidate IN LISTS wrapper_files)
        if(EXISTS "${client_dir}/${candidate}")
            file(READ "${client_dir}/${candidate}" candidate_text)
            vesmer_find_mends("${candidate_text}" wrapper_mends mends_found)
            if(mends_found)
                set(wrapper_file "${candidate}")
                set(wrapper_text "${candidate_text}")
                break()
            endif()
        endif()
    endforeach()
    vesmer_report_missing_mends(wrapper_mends mends_found)
    # The state and program mends work together with the declarations: all of them or none.
    set(state_mends plugin_hooks trailer_locals trailer trailer_apply trailer_reader host_program program_report)
    set(state_found)
    foreach(mend IN LISTS state_mends)
        if(mend IN_LIST mends_found)
            list(APPEND state_found ${mend})
        endif()
    endforeach()
    if(state_found AND NOT state_found STREQUAL state_mends)
        message(FATAL_ERROR "VST3 wrapper: JUCE's state code changed shape; found only ${state_found} of ${state_mends}")
    endif()

    if(NOT common_found AND wrapper_file STREQUAL "")
        return()
    endif()

    set(patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
    # file(COPY) keeps timestamps and skips unchanged files, so reconfiguring does not rebuild;
    # the patched file is left out and written only when its text changes.
    set(exclude)
    if(NOT wrapper_file STREQUAL "")
        get_filename_component(wrapper_name "${wrapper_file}" NAME)
        set(exclude PATTERN "${wrapper_name}" EXCLUDE)
    endif()
    file(COPY "${client_dir}" DESTINATION "${patched_dir}" ${exclude})

    if(common_found)
        foreach(mend IN LISTS common_found)
            string(REPLACE "${${mend}_from}" "${${mend}_to}" common_text "${common_text}")
            message(STATUS "VST3 wrapper: ${${mend}_says}")
        endforeach()
        vesmer_write_if_changed("${patched_dir}/juce_audio_processors/format_types/juce_VST3Common.h" "${common_text}")
        # The wrapper includes this header as <juce_audio_processors/...>; the copy comes first.
        target_include_directories(${wrapper_target} BEFORE PRIVATE "${patched_dir}")
    endif()

    if(NOT wrapper_file STREQUAL "")
        foreach(mend IN LISTS mends_found)
            string(REPLACE "${${mend}_from}" "${${mend}_to}" wrapper_text "${wrapper_text}")
            message(STATUS "VST3 wrapper: ${${mend}_says}")
        endforeach()
        vesmer_write_if_changed("${patched_dir}/juce_audio_plugin_client/${wrapper_file}" "${wrapper_text}")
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
    foreach(candidate IN LISTS wrapper_files)
        if(EXISTS "${client_dir}/${candidate}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${client_dir}/${candidate}")
        endif()
    endforeach()
endfunction()
