/*
 * Swaps the editor's pictures for those of a skin set and runs the hidden click areas. A click
 * either opens a dialog, reloads the skin or raises one of two found flags; getCurrentEasterEgg
 * reads those flags, and the website button then offers that egg instead of the website. The flag
 * stays up until the matching dialog closes, and its result handler clears it.
 */
#include "PluginEditor.h"

#include "EasterEggs.h"
#include "SkinImages.h"
#include "platform/PlatformFolders.h"

using Editor = VesmerReverbAudioProcessorEditor;

//==================================================================================================
// Skin images

void Editor::loadSkinImages()
{
    // Every reload starts from nothing: a file taken out of the folder gives its part back to the
    // built-in drawing.
    auto skin = loadSkinImageSet();

    backgroundImage = skin.backgroundImage;
    // juce::Image is a reference-counted handle, so these copies share the pixels instead of
    // duplicating them.
    for (size_t i = 0; i < skin.algoDescImages.size(); ++i)
        algoDescImages[i] = skin.algoDescImages[i];
    titleImages = std::move (skin.titleImages);

    auto& lf = whiteBlueLookAndFeel;
    lf.mainKnobImage = skin.mainKnobImage;
    lf.filterKnobImage = skin.filterKnobImage;
    lf.duckingKnobImage = skin.duckingKnobImage;
    lf.algoKnobImage = skin.algoKnobImage;
    lf.preampSliderCapImage = skin.preampSliderCapImage;
    lf.preampSliderTrackImage = skin.preampSliderTrackImage;
    lf.threePosSliderCapImage = skin.threePosSliderCapImage;
    lf.threePosSliderTrackImage = skin.threePosSliderTrackImage;

    for (size_t k = 0; k < skin.ledSkins.size(); ++k)
        lfoLed.skins[k] = LedSkinImages { skin.ledSkins[k].off, skin.ledSkins[k].on, skin.ledSkins[k].glow };
    // Layers cached for the LED may still hold the old skin, so they are emptied before the
    // repaint.
    for (auto& entry : lfoLed.layerCache)
        entry = {};
    lfoLed.repaint();

    panelPicture.invalidate();
    canvas.repaint();
}

//==================================================================================================
// Easter eggs

int Editor::getCurrentEasterEgg()
{
    return currentEasterEgg (processorRef.apvts, processorRef.getCurrentProgram(), processorRef.currentPresetName,
                             glyphEggFound, skinReloadEggFound);
}

void Editor::easterEggAreaClicked (juce::TextButton& area)
{
    if (&area == &skinReloadButton)
    {
        loadSkinImages();
        refreshCanvas();
        skinReloadEggFound = true; // shown through the website button, no dialog
        refreshCanvas();
    }
    else if (&area == &glyphEggButton)
    {
        glyphEggFound = true;
        refreshCanvas();
    }
    else if (&area == &algo11EggButton)
    {
        showEasterEggDialog (5);
    }
    else if (&area == &websiteButton)
    {
        // Zero or less means that no egg is active, and the button then opens the website.
        if (const int egg = getCurrentEasterEgg(); egg > 0)
            showEasterEggDialog (egg);
        else
            platform::openInBrowser (makerWebsiteUrl);
    }
}

void Editor::showEasterEggDialog (int egg)
{
    // An unknown number opens nothing.
    const auto* info = findEasterEgg (egg);
    if (info == nullptr)
        return;
    // The egg number is captured by value because the callback can run after this function has
    // returned.
    dialogs->showEggDialog (easterEggDialogTitle (*info), easterEggDialogMessage (*info),
                            whileAlive (*this, [egg] (Editor& e, int result) { e.easterEggDialogResult (egg, result); }));
}

void Editor::easterEggDialogResult (int egg, int result)
{
    // The click-area eggs last only until their dialog closes, whichever button closed it.
    if (egg == 10)
        skinReloadEggFound = false;
    if (egg == 11)
        glyphEggFound = false;

    // Only result 1 opens the link; other results just clear the flags above and refresh.
    if (result == 1)
        if (const auto* info = findEasterEgg (egg))
            platform::openInBrowser (easterEggUrl (*info));

    refreshCanvas();
}
