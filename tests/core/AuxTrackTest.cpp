/*
 * Checks what happens when the host tells the processor its track name. A name recognised as an
 * effect return makes a new instance fully wet (mix and reverb at 100, dry at 0) and closes the
 * padlock on the mix levels, so that later program changes leave them alone. This happens once per
 * instance and interacts with restoring a saved state, which may come before or after the name;
 * the tests cover both orders.
 */
#include "AuxTrack.h"
#include "CoreTestHelpers.h"
#include "presets/FactoryPrograms.h"

#include <gtest/gtest.h>

using namespace coretest;

TEST (AuxTrack, TrackNamesCases)
{
    struct Case { const char* name; bool aux; };
    // Keywords match as whole words. Digits, punctuation, spaces and a change of case end a word,
    // so "02_REV" and "VocalBus" match, while "Busy", "Sender" and "Prefx" merely contain a
    // keyword. "SENDER" has no change of case to split it.
    const Case cases[] = {
        { "Aux 1", true }, { "FX Return", true }, { "Reverb Send", true }, { "Drum Bus", true },
        { "Effets", true }, { "vesmer verb", true }, { "FXReturn", true }, { "FxReturn", true },
        { "AUX", true }, { "Send A", true }, { "buss-2", true }, { "02_REV", true }, { "VocalBus", true },
        { "Vocals", false }, { "Reverberation", false }, { "Busy", false }, { "Sender", false }, { "", false },
        { "Auxiliary", false }, { "Prefx", false }, { "SENDER", false }, { "Lead Vox 3", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAuxTrackName (juce::String::fromUTF8 (c.name)), c.aux) << c.name;

    // Accented names neither crash nor match by accident.
    EXPECT_FALSE (isAuxTrackName (juce::String::fromUTF8 ("R\xc3\xa9verb")));
    EXPECT_TRUE (isAuxTrackName (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 Reverb")));
}

namespace
{
juce::AudioProcessor::TrackProperties track (const char* name)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    return properties;
}

bool mixPadlockClosed (VesmerReverbAudioProcessor& p) { return p.padlocks[padlockIndex (PadlockGroup::mixLevels)].load(); }

// Saved by a throwaway instance that is never given a track name, so apart from these two levels
// the state holds a new instance's values.
juce::MemoryBlock stateWithLevels (float dry, float reverb)
{
    VesmerReverbAudioProcessor source;
    setPlain (source, "dryLevel", dry);
    setPlain (source, "reverbLevel", reverb);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace

TEST (AuxTrack, NewInstanceOnASendGoesFullyWetOnce)
{
    VesmerReverbAudioProcessor p;
    p.updateTrackProperties (track ("Send A"));
    EXPECT_EQ (plain (p, "mix"), 100.0f);
    EXPECT_EQ (plain (p, "dryLevel"), 0.0f);
    EXPECT_EQ (plain (p, "reverbLevel"), 100.0f);
    EXPECT_TRUE (mixPadlockClosed (p));

    // A program keeps the locked levels; a rename afterwards changes nothing.
    p.setCurrentProgram (12);
    EXPECT_EQ (plain (p, "dryLevel"), 0.0f);
    // The padlock is opened and the dry level moved by hand, then a second effect-return name
    // arrives. Staying at 60 shows that the automatic change is used up.
    p.padlocks[padlockIndex (PadlockGroup::mixLevels)] = false;
    setPlain (p, "dryLevel", 60.0f);
    p.updateTrackProperties (track ("Reverb Return"));
    EXPECT_EQ (plain (p, "dryLevel"), 60.0f);
    EXPECT_FALSE (mixPadlockClosed (p));

    VesmerReverbAudioProcessor vocals;
    vocals.updateTrackProperties (track ("Vocals"));
    EXPECT_EQ (plain (vocals, "dryLevel"), factoryPrograms[0].dryLevel);
    EXPECT_FALSE (mixPadlockClosed (vocals));
}

TEST (AuxTrack, RestoreAndTrackNameInEitherOrder)
{
    struct Case
    {
        const char* what;
        bool stateFirst;
        float dry, reverb;
        bool padlockClosed;
    };
    // The padlock ends up closed exactly where the restored sound is fully wet, dry 0 and reverb
    // 100. The restored levels win in both orders, even over those the track name had set: in the
    // third case 0 and 100 become 80 and 90.
    const Case cases[] = {
        { "restored dry sound, then aux: levels kept, padlock open", true, 100.0f, 80.0f, false },
        { "restored wet sound, then aux: padlock closes", true, 0.0f, 100.0f, true },
        { "aux, then a dry sound restored: levels restored, padlock opens", false, 80.0f, 90.0f, false },
        { "aux, then a wet sound restored: padlock stays closed", false, 0.0f, 100.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = stateWithLevels (c.dry, c.reverb);
        // A new instance for each case, since the reaction to a track name happens only once.
        VesmerReverbAudioProcessor p;
        if (c.stateFirst)
        {
            loadState (p, state);
            p.updateTrackProperties (track ("Aux"));
        }
        else
        {
            p.updateTrackProperties (track ("Aux"));
            loadState (p, state);
        }
        EXPECT_NEAR (plain (p, "dryLevel"), c.dry, 1.0e-4f);
        EXPECT_NEAR (plain (p, "reverbLevel"), c.reverb, 1.0e-4f);
        EXPECT_EQ (mixPadlockClosed (p), c.padlockClosed);
    }

    // Only the first restore may open the padlock again.
    VesmerReverbAudioProcessor p;
    p.updateTrackProperties (track ("Aux"));
    // This wet restore agrees with the closed padlock and uses up the one chance to open it, so
    // the dry state loaded next leaves it closed.
    loadState (p, stateWithLevels (0.0f, 100.0f));
    loadState (p, stateWithLevels (90.0f, 100.0f));
    EXPECT_TRUE (mixPadlockClosed (p));
}
