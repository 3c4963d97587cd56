# Builds the plug-in's copy of juce_gui_basics from a build-folder copy with one mend to JUCE's
# Linux window peer, applied when (and only when) the JUCE in use still has the exact text it
# replaces, in the same form as the wrapper's mends (PatchJuceVst3Wrapper.cmake, included first).
#
# JUCE's Linux peer draws from a frame timer that runs at the display's rate (100 Hz where the
# display states none) for as long as the window exists, even when nothing is waiting to be drawn.
# Each tick wakes JUCE's timer thread and the host's message thread, which an open, idle editor
# paid for as a steady share of a core. The mend lets that timer sleep once no region waits to be
# drawn, no frame is still on its way to the server and nothing listens for frames; the next
# repaint (or a move or resize) wakes it. While it sleeps, the window keeps its back buffer
# instead of dropping it after three seconds unused. A frame listener added while the timer sleeps
# (JUCE's AnimatedAppComponent; the plug-in uses none) starts with the window's next repaint.
#
# Only the plug-in's shared code compiles the copy (targets with VESMER_JUCE_PATCHED_PEER set);
# the host tests' own JUCE compiles the module unchanged.

macro(vesmer_linux_peer_mends)
    set(peer_idle_from [==[        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }
]==])
    set(peer_idle_to [==[        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }

        // Patched at build time: nothing waits to be drawn or to reach the server.
        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }
]==])

    set(peer_wake_from [==[    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }]==])
    set(peer_wake_to [==[    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
        {
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

            // Patched at build time: a repaint wakes the frame timer that sleeps while idle.
            if (! vBlankManager.isTimerRunning())
                updateVBlankTimer();
        }
    }]==])

    set(peer_sleep_from [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }]==])
    set(peer_sleep_to [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        // Patched at build time: the frame timer sleeps while there is nothing to draw.
        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))
            vBlankManager.stopTimer();
    }]==])

    set(peer_mends peer_idle peer_wake peer_sleep)
endmacro()

function(vesmer_patch_juce_linux_peer target)
    get_target_property(modules_dir juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
    set(module_dir "${modules_dir}/juce_gui_basics")
    set(peer_file "native/juce_linux_Windowing.cpp")
    if(NOT EXISTS "${module_dir}/${peer_file}")
        return()
    endif()

    vesmer_linux_peer_mends()
    file(READ "${module_dir}/${peer_file}" peer_text)
    # Searched here rather than with the wrapper's macro: a macro would re-read the file's text as
    # CMake code.
    set(found)
    foreach(mend IN LISTS peer_mends)
        string(FIND "${peer_text}" "${${mend}_from}" found_at)
        if(NOT found_at EQUAL -1)
            list(APPEND found ${mend})
        endif()
    endforeach()
    # The three work together: all of them or none.
    if(NOT found STREQUAL peer_mends)
        message(STATUS "Linux window peer: JUCE's frame timer code not found as expected, used as it is there")
        return()
    endif()
    foreach(mend IN LISTS found)
        string(REPLACE "${${mend}_from}" "${${mend}_to}" peer_text "${peer_text}")
    endforeach()
    message(STATUS "Linux window peer: the frame timer sleeps while there is nothing to draw")

    set(patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
    # file(COPY) keeps timestamps and skips unchanged files; the patched file is written only when
    # its text changes, so reconfiguring does not rebuild.
    file(COPY "${module_dir}" DESTINATION "${patched_dir}" PATTERN "juce_linux_Windowing.cpp" EXCLUDE)
    vesmer_write_if_changed("${patched_dir}/juce_gui_basics/${peer_file}" "${peer_text}")

    # The module's translation unit includes the peer relative to itself, so targets that ask for
    # the patched peer compile the copy's entry file instead of the original.
    get_target_property(module_sources juce_gui_basics INTERFACE_SOURCES)
    set(chosen_sources)
    foreach(source IN LISTS module_sources)
        string(REPLACE "${module_dir}/" "${patched_dir}/juce_gui_basics/" patched "${source}")
        list(APPEND chosen_sources
            "$<IF:$<BOOL:$<TARGET_PROPERTY:VESMER_JUCE_PATCHED_PEER>>,${patched},${source}>")
    endforeach()
    set_target_properties(juce_gui_basics PROPERTIES INTERFACE_SOURCES "${chosen_sources}")
    set_target_properties(${target} PROPERTIES VESMER_JUCE_PATCHED_PEER ON)

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module_dir}/${peer_file}")
endfunction()
