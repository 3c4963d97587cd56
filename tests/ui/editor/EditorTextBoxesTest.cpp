// Every text of the editor stays inside its box and clear of every other text, with the longest
// texts each place can get: every algorithm and position, FX type and style, wave, FX preset,
// the widest value text of every knob, long preset names, the FX type cards, the menu entries,
// the dice tip and every tooltip. Painted through a recorder that notes where each glyph's ink
// lands (TextBoxRecorder.h); the findings are listed in the failure message.

#include "CachedPicture.h"
#include "EditorTestSupport.h"
#include "FxVocabulary.h"
#include "Fonts.h"
#include "FxSlotWidgets.h"
#include "ParameterLayout.h"
#include "TextBoxRecorder.h"
#include "fx/LfoWaves.h"
#include "VesmerLookAndFeel.h"
#include "presets/FxPresets.h"

#include <set>

using editortest::EditorFixture;

namespace
{
struct Findings
{
    std::vector<juce::String> problems;
    std::set<juce::String> tooltips;

    // Notes what is wrong in a recording; a picture of it goes with the findings.
    void check (const texttest::Recording& recording, float scale)
    {
        EXPECT_FALSE (recording.boxes.empty()) << "the recorder saw no text at all";
        const auto before = problems.size();
        for (auto& p : texttest::textsOutsideTheirBoxes (recording.boxes, scale))
            problems.push_back (p);
        for (auto& p : texttest::overlappingTexts (recording.boxes, scale))
            problems.push_back (p);
        if (problems.size() > before && ! recording.boxes.empty())
            uitest::writeSnapshot (recording.image, "text_boxes/found/" + juce::File::createLegalFileName (recording.boxes.front().scene));
    }

    juce::String report() const
    {
        juce::String s;
        for (const auto& p : problems)
            s << p << "\n";
        return s;
    }
};

// The value of a slider whose text is the widest in its text box's font (the ends and 200 steps
// between them).
double widestValue (juce::Slider& slider)
{
    const auto font = makeBoldFont (11.5f);
    double best = slider.getMinimum();
    float widest = -1.0f;
    for (int i = 0; i <= 200; ++i)
    {
        const auto v = slider.getMinimum() + (slider.getMaximum() - slider.getMinimum()) * i / 200.0;
        const auto w = measureTextWidth (font, slider.getTextFromValue (v));
        if (w > widest)
        {
            widest = w;
            best = v;
        }
    }
    return best;
}
} // namespace

class EditorTextBoxes : public EditorFixture
{
protected:
    Findings findings;

    // Paints the whole editor as it stands through the recorder and checks what it drew. Kept
    // pictures are copied as pixels, which the recorder cannot read: everything draws directly.
    void scan (const juce::String& scene)
    {
        tick();
        const CachedPicture::ScopedDirectDrawing direct;
        const auto scale = (float) editor->getWidth() / (float) VesmerReverbAudioProcessorEditor::canvasWidth;
        const auto recording = texttest::record (editor->getWidth(), editor->getHeight(), 1.0f, scene,
                                                 [this] (juce::Graphics& g) { editor->paintEntireComponent (g, false); });
        findings.check (recording, scale);
        for (const auto& info : uitest::listComponentTree (*editor))
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (info.component); client != nullptr && info.showing)
                if (client->getTooltip().isNotEmpty())
                    findings.tooltips.insert (client->getTooltip());
        lastImage = recording.image;
    }

    // Puts every showing knob with a text box at its widest value text.
    void widestKnobTexts()
    {
        for (const auto& info : uitest::listComponentTree (*editor))
            if (auto* slider = dynamic_cast<juce::Slider*> (info.component))
                if (info.showing && slider->getTextBoxPosition() != juce::Slider::NoTextBox)
                    slider->setValue (widestValue (*slider), juce::sendNotificationSync);
    }

    juce::Image lastImage;
};

TEST_F (EditorTextBoxes, MainViewEveryAlgorithmPositionAndPanel)
{
    auto& e = open();
    e.padlocksVisible = true;
    for (auto& lock : processor->padlocks)
        lock = true;

    for (int algorithm = 0; algorithm < 22; ++algorithm)
        for (int position = 1; position <= 3; ++position)
        {
            set ("algo", (float) (algorithm % 11));
            set ("algoBank", algorithm >= 11 ? 1.0f : 0.0f);
            set ("charMode", (float) position);
            scan ("main view, algorithm " + juce::String (algorithm + 1) + " position " + juce::String (position));
        }

    for (int algorithm = 0; algorithm < 22; ++algorithm)
    {
        set ("algo", (float) (algorithm % 11));
        set ("algoBank", algorithm >= 11 ? 1.0f : 0.0f);
        e.macroPanelOpen = true;
        e.duckerPanelOpen = false;
        scan ("macro panel, algorithm " + juce::String (algorithm + 1));
        widestKnobTexts();
        scan ("macro panel, widest knob texts, algorithm " + juce::String (algorithm + 1));
    }
    e.macroPanelOpen = false;
    e.duckerPanelOpen = true;
    scan ("ducker panel");
    widestKnobTexts();
    scan ("ducker panel, widest knob texts");
    e.duckerPanelOpen = false;

    for (float sync : { 0.0f, 1.0f })
    {
        set ("syncPreDelay", sync);
        set ("syncDecay", sync);
        set ("fxEnabled", 1.0f);
        tick();
        widestKnobTexts();
        scan ("main view, widest knob texts, sync " + juce::String (sync));
    }
    uitest::writeSnapshot (lastImage, "text_boxes/main_widest_knob_texts");

    // The wave button's name, two balanced lines at most, for every wave.
    for (int wave = 0; wave < numLfoWaveShapes; ++wave)
    {
        set ("fxLfoWave", (float) wave);
        scan ("main view, wave " + juce::String (wave + 1));
    }

    // The padlock badge while the padlocks are hidden: the count of locked parameters.
    e.padlocksVisible = false;
    scan ("main view, padlocks hidden, all locked");

    EXPECT_TRUE (findings.problems.empty()) << findings.report();
}

TEST_F (EditorTextBoxes, FxViewEveryTypeStyleAndPreset)
{
    auto& e = open();
    e.fxViewOpen = true;
    for (int slot = 0; slot < 2; ++slot)
    {
        e.selectedFxSlot = slot;
        const juce::String prefix = slot == 0 ? "fx" : "fx2";
        set ((prefix + "Enabled").toRawUTF8(), 1.0f);
        for (int type = 0; type < 12; ++type)
        {
            const auto row = fxStyleRow (type);
            const auto styles = row < 0 ? 1 : fxStyleCounts[row];
            for (int style = 0; style < styles; ++style)
                for (float sync : { 0.0f, 1.0f })
                {
                    if (slot == 1 && (style > 0 || sync > 0.0f))
                        continue; // the second slot draws the same texts in its own colour
                    set ((prefix + "Type").toRawUTF8(), (float) type);
                    if (row >= 0)
                        set (fxStyleParamIds[(size_t) (slot * numFxStyleRows + row)], (float) style);
                    set ((prefix + "LfoSync").toRawUTF8(), sync);
                    tick();
                    widestKnobTexts();
                    scan ("FX view, slot " + juce::String (slot + 1) + ", type " + juce::String (type + 1) + " style "
                          + juce::String (style) + " sync " + juce::String (sync));
                    if (slot == 0 && type == 11 && style == 2 && sync > 0.0f)
                        uitest::writeSnapshot (lastImage, "text_boxes/fx_view_expander_lowest_threshold");
                }
        }
    }

    // The LFO display's title for every wave.
    e.selectedFxSlot = 0;
    set ("fxType", 0.0f);
    for (int wave = 0; wave < numLfoWaveShapes; ++wave)
    {
        set ("fxLfoWave", (float) wave);
        scan ("FX view, wave " + juce::String (wave + 1));
    }

    for (int preset = 0; preset < numFactoryFxPresets; ++preset)
    {
        processor->loadFxPreset (0, preset);
        scan ("FX view, FX preset " + juce::String (preset + 1));
        if (preset == 21)
            uitest::writeSnapshot (lastImage, "text_boxes/fx_view_preset_22");
    }
    uitest::writeSnapshot (lastImage, "text_boxes/fx_view_last_preset");

    EXPECT_TRUE (findings.problems.empty()) << findings.report();
}

TEST_F (EditorTextBoxes, LongPresetNamesAndTwiceTheSize)
{
    auto& e = open();
    juce::String longestFactory;
    for (int i = 0; i < processor->getNumPrograms(); ++i)
        if (processor->getProgramName (i).length() > longestFactory.length())
            longestFactory = processor->getProgramName (i);

    for (const auto& name : { longestFactory, juce::String::repeatedString ("Wide Hall ", 6).trim(),
                              juce::String::repeatedString ("W", 250) })
    {
        processor->currentPresetName = name;
        scan ("main view, preset name of " + juce::String (name.length()) + " characters");
    }
    uitest::writeSnapshot (lastImage, "text_boxes/main_long_preset_name");

    // A user FX preset is named by its file: two hundred characters (a name near the file system's
    // limit of 255 cannot be written, as the file is first written under a longer temporary name).
    e.fxViewOpen = true;
    set ("fxEnabled", 1.0f);
    ASSERT_TRUE (processor->saveFxPreset (0, fxPresetFolder().getChildFile (juce::String::repeatedString ("Long Shimmer ", 16).trim() + ".vfxpreset")));
    processor->scanFxPresets();
    ASSERT_FALSE (processor->fxPresets.empty());
    processor->loadFxPreset (0, numFactoryFxPresets);
    scan ("FX view, user FX preset with a long name");
    uitest::writeSnapshot (lastImage, "text_boxes/fx_view_long_fx_preset_name");
    e.fxViewOpen = false;

    set ("guiScale", 4.0f);
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
    ASSERT_EQ (e.getWidth(), 2 * VesmerReverbAudioProcessorEditor::canvasWidth);
    set ("algo", 9.0f);
    scan ("main view at 200 %");
    e.fxViewOpen = true;
    set ("fxEnabled", 1.0f);
    set ("fxType", 11.0f);
    scan ("FX view at 200 %");
    uitest::writeSnapshot (lastImage, "text_boxes/fx_view_200");

    EXPECT_TRUE (findings.problems.empty()) << findings.report();
}

TEST_F (EditorTextBoxes, TooltipsCardsMenuEntriesAndTheDiceTip)
{
    auto& e = open();
    // Collect the tooltips of every view and algorithm and FX type.
    for (int algorithm = 0; algorithm < 22; ++algorithm)
    {
        set ("algo", (float) (algorithm % 11));
        set ("algoBank", algorithm >= 11 ? 1.0f : 0.0f);
        e.macroPanelOpen = true;
        scan ("tooltips, algorithm " + juce::String (algorithm + 1));
    }
    e.macroPanelOpen = false;
    e.duckerPanelOpen = true;
    scan ("tooltips, ducker");
    e.duckerPanelOpen = false;
    e.fxViewOpen = true;
    for (int type = 0; type < 12; ++type)
    {
        set ("fxType", (float) type);
        const auto row = fxStyleRow (type);
        for (int style = 0; style < (row < 0 ? 1 : fxStyleCounts[row]); ++style)
        {
            if (row >= 0)
                set (fxStyleParamIds[(size_t) row], (float) style);
            scan ("tooltips, FX type " + juce::String (type + 1) + " style " + juce::String (style));
        }
    }
    findings.problems.clear(); // the views themselves are the other tests' business

    auto& laf = e.whiteBlueLookAndFeel;
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    for (const auto& tip : findings.tooltips)
    {
        const auto bounds = laf.getTooltipBounds (tip, { 400, 300 }, screen);
        findings.check (texttest::record (bounds.getWidth(), bounds.getHeight(), 1.0f, "tooltip \"" + tip.substring (0, 40) + "\"",
                                          [&] (juce::Graphics& g) { laf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); }),
                        1.0f);
    }

    for (float scale : { 1.0f, 2.0f })
        for (int type = 0; type < 12; ++type)
        {
            FxTypeMenuItemComponent::SideCalloutCard card;
            card.setTexts (type);
            card.setBounds (0, 0, 320, 118);
            findings.check (texttest::record (320, 118, scale, "FX type card " + juce::String (type + 1),
                                              [&] (juce::Graphics& g) { card.paintEntireComponent (g, false); }),
                            scale);

            FxTypeMenuItemComponent entry (type, true);
            entry.setBounds (0, 0, 256, 26);
            findings.check (texttest::record (256, 26, scale, "FX type entry " + juce::String (type + 1),
                                              [&] (juce::Graphics& g) { entry.paintEntireComponent (g, false); }),
                            scale);
        }

    for (int shape = 0; shape < 20; ++shape)
    {
        WaveShapeMenuItemComponent entry (shape, true);
        int w = 0, h = 0;
        entry.getIdealSize (w, h);
        entry.setBounds (0, 0, w, h);
        findings.check (texttest::record (w, h, 1.0f, "wave entry " + juce::String (shape + 1),
                                          [&] (juce::Graphics& g) { entry.paintEntireComponent (g, false); }),
                        1.0f);
    }

    for (auto [fx1, fx2] : { std::pair { true, true }, std::pair { true, false }, std::pair { false, false } })
    {
        DiceFxTipOverlay tip;
        tip.setBounds (0, 0, 636, 186);
        tip.fx1On = fx1;
        tip.fx2On = fx2;
        tip.phase = 2;
        findings.check (texttest::record (636, 186, 1.0f, "dice tip", [&] (juce::Graphics& g) { tip.paintEntireComponent (g, false); }), 1.0f);
    }

    EXPECT_FALSE (findings.tooltips.empty());
    EXPECT_TRUE (findings.problems.empty()) << findings.report();
}
