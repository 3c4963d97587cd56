#pragma once

#include "CachedPicture.h"
#include "EditorDialogs.h"
#include "EditorMenus.h"
#include "EditorWidgets.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

// The plug-in's editor: one fixed 1160 x 652 canvas holding every control, scaled as a whole by the
// "guiScale" parameter. Apart from the attachments of its knobs, boxes and switches it does not
// listen to parameters: a 33 ms timer mirrors the processor into the widgets and repaints the canvas
// only when what it shows has changed. Message thread only.
//
// The members are public: the editor is a leaf class, and its tests and menus reach the controls
// directly rather than through a wall of accessors.
class VesmerReverbAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         public juce::Timer
{
public:
    explicit VesmerReverbAudioProcessorEditor (VesmerReverbAudioProcessor& processor);
    ~VesmerReverbAudioProcessorEditor() override;

    // The layout is fixed and scaled as a whole: nothing to do when the window changes.
    void resized() override {}
    void timerCallback() override;

    // The canvas that holds every control; the editor paints nothing of its own. It keeps the
    // panel's still part as a picture and lets the controls on it keep theirs (see CachedPicture).
    class VesmerCanvas : public juce::Component,
                         public PictureCanvas
    {
    public:
        std::function<void (juce::Graphics&)> paintCallback;
        std::function<bool (juce::Rectangle<int>)> isStillAreaCallback;

        void paint (juce::Graphics& g) override
        {
            if (paintCallback)
                paintCallback (g);
        }

        void paintOverChildren (juce::Graphics&) override { endPaint(); }

        // Shows the panel's still picture, current for g, with the kept controls' pixels in place.
        void showStillPicture (juce::Graphics& g, const CachedPicture& still) { showStill (g, *this, still); }

    protected:
        bool isStillArea (juce::Rectangle<int> area) const override
        {
            return isStillAreaCallback != nullptr && isStillAreaCallback (area);
        }
    };

    // The editor's own LFO clock for one slot, run while the audio thread is idle.
    struct IdleLfoState
    {
        float phase = 0.0f;
        float beatPhase = 0.0f;
        float cycleSeed = 0.0f;
    };

    // Owns one JUCE attachment of any kind.
    struct OwnedAttachment
    {
        virtual ~OwnedAttachment() = default;
    };

    template <typename Attachment>
    struct AttachmentHolder final : OwnedAttachment
    {
        template <typename... Args>
        explicit AttachmentHolder (Args&&... args) : attachment (std::forward<Args> (args)...) {}
        Attachment attachment;
    };

    // A button that knows whether its click comes from the user. A button attachment updates its
    // button with a notification, which runs onClick too: the callbacks that write other
    // parameters must not act when the host or a preset moved the switch.
    template <typename ButtonType>
    struct UserClickButton : ButtonType
    {
        using ButtonType::ButtonType;

        void mouseUp (const juce::MouseEvent& e) override
        {
            const juce::ScopedValueSetter<bool> inClick (clickFromUser, true);
            ButtonType::mouseUp (e);
        }

        // Keyboard and accessibility presses arrive as the button's click command.
        void handleCommandMessage (int commandId) override
        {
            const juce::ScopedValueSetter<bool> inClick (clickFromUser, true);
            ButtonType::handleCommandMessage (commandId);
        }

        bool clickFromUser = false;
    };

    static constexpr int numAttachments = 51;
    static constexpr float guiScaleFactors[5] { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    static constexpr int canvasWidth = 1160;
    static constexpr int canvasHeight = 652;

    //==============================================================================================
    // Construction and bindings (PluginEditor.cpp)
    void setupKnob (juce::Slider& knob, const juce::String& knobRole, const juce::String& suffix, int textBoxWidth);

    // Layout and scaling (EditorLayout.cpp)
    void layoutControls();
    void applyGuiScale();
    void canvasPaint (juce::Graphics& g);

    // Timer (EditorTimer.cpp)
    std::uint64_t computeUiStateHash();
    void updateMacroAndFxTooltips (int algorithm, int fxType, int fx2Type);
    int getCurrentFxStyle (int slot, int fxType);
    float fxParamFraction (bool secondSlot, const char* name);
    void applyComponentFade (juce::Component& component, float alpha);
    void refreshCanvas();

    // Views and control callbacks (EditorViews.cpp)
    void updateViewVisibility();
    void selectPanTarget (int target);
    void syncPanTargetButtons (int target);
    void setFxPlace (int slot, int place);
    void installFxKnobCallbacks (juce::Slider* const (&knobs)[4], int slot);
    juce::String decayTextFromValue (double value);
    double decayValueFromText (const juce::String& text);
    void toggleFxFromTab (int slot);
    void lfoSyncClicked (int slot, bool nowSynced);
    void onFxControlClicked();
    void onBackToReverbClicked();
    void onGearClicked (bool macroGear);
    void selectFxSlot (int slot, bool applyViewNow);

    // Painting (MainPanelPainting.cpp, FxViewPainting.cpp). The panel is its still part (what
    // changes only with panelPictureKey and the skin; the canvas keeps it in panelPicture) with
    // its live part (what the parameters and the processor say) drawn over it.
    void paintMainPanel (juce::Graphics& g);
    void paintPanelStill (juce::Graphics& g);
    void paintPanelLive (juce::Graphics& g);
    void paintFxViewStill (juce::Graphics& g);
    void paintFxViewLive (juce::Graphics& g);
    std::uint64_t panelPictureKey();
    // Where the live part draws: a cover of every live item.
    juce::RectangleList<int> livePanelAreas() const;
    // The FX view's LFO period ("16.0 s", "0.31 Hz" for a free LFO) or the gate's hold time.
    static juce::String fxTimeText (int type, float tune, bool synced, int division, double bpm);
    void drawSectionTitle (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area,
                           const juce::String& text, float fontHeight, juce::Colour colour,
                           juce::Justification justification);

    // Presets and preset DNA (EditorMenuActions.cpp). Menus, choosers and dialogs open through
    // `dialogs`; their answers come back to the handlers below only while the editor exists.
    void stepPreset (int direction);
    void showPresetMenu();
    void handlePresetMenuResult (int id);
    void openPresetFileChooser (bool save);
    void presetFileChooserResult (bool save, const juce::File& file);

    // FX presets of the selected slot (EditorMenuActions.cpp)
    void stepFxPreset (int direction);
    void showFxPresetMenu();
    void handleFxPresetMenuResult (int slot, int id); // slot: the one selected when the menu opened
    void openSaveFxPresetChooser();
    void saveFxPresetChooserResult (int slot, const juce::File& file);

    // Saving: the chooser asked about the name it returned; a save that writes another name (the
    // extension added) asks about that one. A failed save says why.
    void saveAfterAsking (const juce::File& chosen, const juce::File& target, std::function<void (VesmerReverbAudioProcessorEditor&)> save);
    void saveUserPresetTo (const juce::File& target);
    void saveFxPresetTo (int slot, const juce::File& target);

    // Dice, memory slots and padlocks (EditorMenuActions.cpp)
    void handleDiceRoll (int sides);
    void showDiceMenu (int sides, juce::Component* anchor);
    void diceMenuResult (int sides, int id);
    void memorySlotClicked (int slot, bool openMenu);
    void showMemorySlotMenu (int slot);
    void memorySlotMenuResult (int slot, int id);
    void showPadlockMenu (juce::Component* anchor);
    void padlockMenuResult (int id);
    void unlockAllPadlocksAndSync();
    void applyMenuOutcome (const MenuOutcome& outcome);

    // Skin images and Easter eggs (EditorSkinAndEggs.cpp)
    void loadSkinImages();
    int getCurrentEasterEgg();
    void easterEggAreaClicked (juce::TextButton& area);
    void showEasterEggDialog (int egg);
    void easterEggDialogResult (int egg, int result);

    //==============================================================================================
    // Members, in construction order.
    VesmerReverbAudioProcessor& processorRef;
    VesmerWhiteBlueLookAndFeel whiteBlueLookAndFeel;
    juce::TooltipWindow tooltipWindow { this };
    CachedTextLayout algoDescriptionLayout;
    CachedTextLayout fxDescriptionLayout;
    VesmerCanvas canvas;
    CachedPicture panelPicture; // the panel's still part at the device's pixel scale
    juce::Image backgroundImage;
    juce::Image algoDescImages[22];
    std::map<juce::String, juce::Image> titleImages;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<EditorDialogs> dialogs = makeDesktopEditorDialogs (fileChooser);

    ClickableAlgoRotarySlider algoKnob;
    NovaBankToggleButton novaBankToggle;
    int shownAlgoNumberOffset = -1;
    Clickable3PosSlider charModeSlider;
    juce::Slider dryLevelKnob, reverbLevelKnob, fxDepthKnob, fx2DepthKnob, duckingKnob, fxDepthViewKnob,
        fx2DepthViewKnob, decayKnob, preDelayKnob, earlyKnob, lateKnob, lpHzKnob, hpHzKnob, fxFeedbackKnob,
        fxTuneKnob, fxModKnob, fxToneKnob, fx2FeedbackKnob, fx2TuneKnob, fx2ModKnob, fx2ToneKnob, duckThreshKnob,
        duckRangeKnob, duckReleaseKnob, algoMod1Knob, algoMod2Knob, algoMod3Knob;
    // The four FX knobs (Feedback, Tune, Mod, Tone) of each slot.
    juce::Slider* const fxSlotKnobs[2][4] { { &fxFeedbackKnob, &fxTuneKnob, &fxModKnob, &fxToneKnob },
                                            { &fx2FeedbackKnob, &fx2TuneKnob, &fx2ModKnob, &fx2ToneKnob } };
    DuckerGearButton duckerGearButton { "DuckerGear", "Ducker Setup: Click to toggle Ducker Threshold, Ducker Range, and Ducker Release controls!" };
    DuckerGearButton algoGearButton { "AlgoGear", "Algorithm Power-User Lab: Click to reveal 3 custom macro controls for the active reverb algorithm!" };
    Vesmer3DPannerWidget pannerWidget { processorRef.apvts };
    juce::Slider widthKnob, gainKnob;
    GainMatchButton gainMatchButton;
    juce::Slider preampDriveSlider;
    FxSlotTabButton fxSlotTabs[2] { FxSlotTabButton { "FX 1", false }, FxSlotTabButton { "FX 2", true } };
    FxSlotTabButton fxViewSlotTabs[2] { FxSlotTabButton { "FX 1", false }, FxSlotTabButton { "FX 2", true } };
    UserClickButton<FxToggleBoxButton> fxToggleBoxes[2] { UserClickButton<FxToggleBoxButton> { false }, UserClickButton<FxToggleBoxButton> { true } };
    FxControlButton fxControlButton;
    PanTargetButton panTargetButtons[3] {
        PanTargetButton { 0, "REVERB ONLY", "3D Pan Reverb Only: the panner places the reverb in 3D; the dry signal stays where it is." },
        PanTargetButton { 1, "DRY SIGNAL ONLY", "3D Pan Dry Signal Only: the panner places the dry signal in 3D; the reverb is not panned." },
        PanTargetButton { 2, "BOTH", "3D Pan Both: the panner places the dry signal and the reverb together." }
    };
    FxTypeSelectorButton fxTypeSelectors[2] { FxTypeSelectorButton { processorRef.apvts, false }, FxTypeSelectorButton { processorRef.apvts, true } };
    FxStyleSelectorButton fxStyleSelectors[2] { FxStyleSelectorButton { processorRef.apvts, 0 }, FxStyleSelectorButton { processorRef.apvts, 1 } };
    UserClickButton<juce::TextButton> lfoSyncViewButtons[2];
    juce::ComboBox lfoDivViewBoxes[2];
    UserClickButton<juce::TextButton> lfoSyncButtons[2];
    juce::ComboBox lfoDivBoxes[2];
    SmoothWaveShapeButton waveShapeButtons[2] { SmoothWaveShapeButton { processorRef.apvts, false }, SmoothWaveShapeButton { processorRef.apvts, true } };
    LfoLedOrbitalComponent lfoLed;
    FxSignalPathComponent signalPathView;
    LfoScopeComponent lfoScope;
    FxPlaceButton fxPlaceButtons[3] { FxPlaceButton { 0 }, FxPlaceButton { 1 }, FxPlaceButton { 2 } };
    juce::TextButton prevFxPresetButton, fxPresetMenuButton, nextFxPresetButton, saveFxPresetButton;
    FxBackPillButton backToReverbButton;
    juce::ComboBox preampModelBox, preDelayDivBox, decayDivBox, oversamplingBox, guiScaleBox;
    juce::ToggleButton dualMonoToggle;
    UserClickButton<juce::ToggleButton> syncPreDelayToggle;
    juce::ToggleButton syncDecayToggle;
    juce::TextButton prevPresetButton, presetNameButton, nextPresetButton, loadPresetButton, savePresetButton;
    juce::TextButton skinReloadButton, websiteButton, algo11EggButton, glyphEggButton;
    HideLocksBadgeButton hideLocksBadge;
    DiceFxTipOverlay diceFxTipOverlay;
    std::unique_ptr<PolyhedralDieButton> subtleDieButton, mediumDieButton, extremeDieButton;
    std::unique_ptr<DiceMemorySlotButton> memorySlotButtons[3];
    std::unique_ptr<PadlockButton> padlocks[numPadlockGroups];
    std::unique_ptr<PadlockButton> fxViewPadlocks[2];
    std::array<std::unique_ptr<OwnedAttachment>, numAttachments> attachments;
    juce::ComboBox ringModeBoxes[8];
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> ringModeAttachments[8];

    // View and timer state.
    int selectedFxSlot = 0;
    float gateLevels[2] { 0.0f, 0.0f };
    bool padlocksVisible = false;
    bool fxViewOpen = false;
    bool duckerPanelOpen = false;
    bool macroPanelOpen = false;
    bool lastAnyFxOn = false;
    bool lastFxOn[2] { false, false };
    float fxHighlight = 0.0f;
    std::uint64_t lastUiStateHash = 0;
    std::uint64_t lastPannerHash = 0;
    int unchangedTicks = 0;
    std::pair<int, int> lastTypeTooltipKeys[2] { { -1, -1 }, { -1, -1 } };
    int lastTooltipAlgorithm = -1;
    int lastTooltipKeys[2] { -1, -1 };
    int guiScaleIndex = 0;
    // A size chosen in guiScaleBox applies at the next tick. One that comes from elsewhere (host
    // automation, a state, a program) applies once the value has not moved for scaleSettleTicks
    // ticks (about a quarter of a second): a host that keeps moving it and then closes the editor
    // never gets a resize in the same breath as the close (the X embedding of JUCE's hosting
    // answers the plug-in window's resize later, on a pointer to a window the close has removed).
    static constexpr int scaleSettleTicks = 8;
    int pendingScaleIndex = -1;
    int pendingScaleTicks = 0;
    std::uint32_t seenScaleMoves = 0;
    struct ScaleChoiceListener : juce::AudioProcessorParameter::Listener
    {
        // Any thread: counts every move, so a value that leaves and comes back between two ticks
        // still restarts the wait.
        void parameterValueChanged (int, float) override { moves.fetch_add (1, std::memory_order_relaxed); }
        void parameterGestureChanged (int, bool starting) override
        {
            if (starting)
                chosenInEditor = true;
        }
        std::atomic<bool> chosenInEditor { false };
        std::atomic<std::uint32_t> moves { 0 };
    };
    ScaleChoiceListener scaleChoice;
    double lastTickMs = 0.0;
    IdleLfoState idleLfo[2];
    bool skinReloadEggFound = false;
    bool glyphEggFound = false;
    int lastDieSides = 0;
    int sameDieRolls = 0;
    std::uint64_t canvasRefreshCount = 0; // refreshCanvas calls so far, for tests and benchmarks

private:
    float rawParameter (const char* id) const;
    void attachSlider (int& next, const char* id, juce::Slider& slider);
    void attachButton (int& next, const char* id, juce::Button& button);
    void attachComboBox (int& next, const char* id, juce::ComboBox& box);
    void writeParameter (const char* id, float plainValue, bool withGesture);
    void toggleSwitchParameter (const char* id); // an on/off parameter, in one gesture

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmerReverbAudioProcessorEditor)
};
