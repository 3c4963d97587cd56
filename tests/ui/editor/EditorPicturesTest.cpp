#include "EditorTestSupport.h"

#include "AlgorithmCatalogue.h"
#include "SkinImages.h"

// The panel's still part and the controls over it are kept as pictures at the device's pixel
// scale: a repaint shows the very pixels that drawing everything anew would, also right after the
// state, the view, the scale or the skin changed, and draws nothing anew while nothing changed.
namespace
{
struct EditorPictures : ::testing::Test
{
    editortest::ScratchDesktop desk;
    std::unique_ptr<VesmerReverbAudioProcessor> processor = std::make_unique<VesmerReverbAudioProcessor>();
    std::unique_ptr<VesmerReverbAudioProcessorEditor> editor;

    void SetUp() override
    {
        editor = std::make_unique<VesmerReverbAudioProcessorEditor> (*processor);
        editor->stopTimer();
        tick();
    }

    void TearDown() override { editor.reset(); }

    // The LFO displays follow the (silent) published clock, so that two renders of one state
    // match whenever they are made.
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            processor->lastBlockTimeMs = juce::Time::getMillisecondCounter();
            editor->timerCallback();
        }
    }

    void set (const char* id, float plain) { editortest::setPlain (*processor, id, plain); }

    juce::Image render() const { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::Image renderDirectly() const
    {
        const CachedPicture::ScopedDirectDrawing direct;
        return render();
    }

    // Renders directly, then through the pictures twice: as they stand after the change, and as
    // they were kept; then the repaint of one control's area alone, as a window asks for it when
    // only that control changed.
    void expectPicturesMatchDirectDrawing (const juce::String& state)
    {
        const auto direct = renderDirectly();
        const auto first = render();
        const auto kept = render();
        EXPECT_TRUE (uitest::imagesMatch (first, direct)) << state;
        EXPECT_TRUE (uitest::imagesMatch (kept, direct)) << state;

        const auto area = editor->getLocalArea (&editor->savePresetButton, editor->savePresetButton.getLocalBounds()).expanded (3);
        const auto part = editor->createComponentSnapshot (area, true, 1.0f);
        const auto directPart = [&]
        {
            const CachedPicture::ScopedDirectDrawing directly;
            return editor->createComponentSnapshot (area, true, 1.0f);
        }();
        EXPECT_TRUE (uitest::imagesMatch (part, directPart)) << state << ", one control's area";
    }
};

// A skin picture: opaque all over, or an ellipse on transparent pixels.
void writeSkinPng (const juce::File& folder, const juce::String& name, juce::Colour colour, int w, int h, bool opaque)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        g.setColour (colour);
        if (opaque)
            g.fillAll();
        else
            g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
        g.setColour (colour.contrasting());
        g.drawLine (0.0f, (float) h, (float) w, 0.0f, 3.0f);
    }
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    ASSERT_TRUE (folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize()));
}
} // namespace

TEST_F (EditorPictures, EveryStateShowsThePixelsOfDrawingItDirectly)
{
    auto& e = *editor;
    // Each step changes the state the pictures were kept for.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } steps[] {
        { "main view", [] {} },
        { "FX 1 switched on, highlight lit", [&] { set ("fxEnabled", 1.0f); set ("fxTarget", 2.0f); } },
        { "knobs and panner moved", [&] { set ("dryLevel", 37.0f); set ("decay", 3.3f); set ("panX", 0.4f); set ("panZ", -0.3f); } },
        { "another algorithm and position", [&] { set ("algoBank", 1.0f); set ("algo", 3.0f); set ("charMode", 3.0f); } },
        { "pre-delay synced: its knob faded, its division box lit", [&] { set ("syncPreDelay", 1.0f); } },
        { "a button under the mouse, another held down", [&] {
             e.savePresetButton.setState (juce::Button::buttonOver);
             e.loadPresetButton.setState (juce::Button::buttonDown); } },
        { "pre-delay free again, buttons released", [&] {
             set ("syncPreDelay", 0.0f);
             e.savePresetButton.setState (juce::Button::buttonNormal);
             e.loadPresetButton.setState (juce::Button::buttonNormal); } },
        { "slot 2 selected", [&] { e.selectedFxSlot = 1; set ("fx2Enabled", 1.0f); } },
        { "ducker panel", [&] { e.duckerPanelOpen = true; } },
        { "macro panel and padlocks", [&] { e.duckerPanelOpen = false; e.macroPanelOpen = true; e.padlocksVisible = true; } },
        { "FX view, ring modulator", [&] { e.macroPanelOpen = false; e.padlocksVisible = false; e.fxViewOpen = true;
                                           set ("fx2Type", 5.0f); set ("fx2Tune", 60.0f); } },
        { "FX view, gate of slot 1", [&] { e.selectedFxSlot = 0; set ("fxType", 11.0f); set ("fxLfoSync", 1.0f); } },
        { "main view at 200 %", [&] { e.fxViewOpen = false; set ("guiScale", 4.0f); } },
        { "host tempo and the other slot at 200 %", [&] { processor->hostBpm = 97.5f; e.selectedFxSlot = 1; } },
        { "125 %: pictures of the controls only where they fall on whole pixels", [&] { set ("guiScale", 2.0f); } },
    };
    for (const auto& step : steps)
    {
        step.change();
        tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks); // a GUI size set from outside settles
        expectPicturesMatchDirectDrawing (step.name);
    }

    // A skin: an opaque faceplate, then one with alpha (kept with its alpha, the controls drawn
    // directly over it), then none.
    set ("guiScale", 1.0f);
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
    const auto folder = skinFolder();
    writeSkinPng (folder, "faceplate.png", juce::Colour (0xff204a3c), 1160, 652, true);
    writeSkinPng (folder, "knob.png", juce::Colour (0xffd08020), 64, 64, false);
    e.loadSkinImages();
    tick();
    expectPicturesMatchDirectDrawing ("opaque skin");
    writeSkinPng (folder, "faceplate.png", juce::Colour (0xc0204a3c), 1160, 652, false);
    e.loadSkinImages();
    tick();
    expectPicturesMatchDirectDrawing ("translucent skin");
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        f.deleteFile();
    e.loadSkinImages();
    tick();
    expectPicturesMatchDirectDrawing ("skin removed");
}

TEST_F (EditorPictures, AnIdleRepaintDrawsNothingAnewAndAChangeOnlyWhatItTouches)
{
    auto& e = *editor;
    processor->autoGainMatch = false; // it would move the gain knob after the level change below
    render();
    const auto panelDrawings = e.panelPicture.getRedrawCount();
    auto controlDrawings = e.canvas.getChildRedrawCount();
    ASSERT_EQ (panelDrawings, 1);
    ASSERT_GT (controlDrawings, 30) << "the controls keep pictures";

    // The idle editor's full repaint about once a second.
    const auto refreshes = e.canvasRefreshCount;
    tick (30);
    ASSERT_EQ (e.canvasRefreshCount, refreshes + 1);
    render();
    EXPECT_EQ (e.panelPicture.getRedrawCount(), panelDrawings);
    EXPECT_EQ (e.canvas.getChildRedrawCount(), controlDrawings);

    // A button that changes its looks: that button alone.
    e.savePresetButton.setState (juce::Button::buttonOver);
    render();
    EXPECT_EQ (e.canvas.getChildRedrawCount(), controlDrawings + 1);
    e.savePresetButton.setState (juce::Button::buttonNormal);
    render();
    EXPECT_EQ (e.canvas.getChildRedrawCount(), controlDrawings + 2);
    controlDrawings = e.canvas.getChildRedrawCount();

    // A knob turned: its picture alone; the host tempo: the live text, no picture.
    set ("reverbLevel", 71.0f);
    processor->hostBpm = 133.0f;
    tick();
    render();
    EXPECT_EQ (e.panelPicture.getRedrawCount(), panelDrawings);
    EXPECT_EQ (e.canvas.getChildRedrawCount(), controlDrawings + 1);

    // The view, the selected slot, the scale and the skin each redraw the panel.
    const std::function<void()> changes[] {
        [&] { e.fxViewOpen = true; },
        [&] { e.selectedFxSlot = 1; },
        [&] { set ("guiScale", 4.0f); },
        [&] { e.loadSkinImages(); },
        [&] { e.fxViewOpen = false; },
    };
    auto expected = panelDrawings;
    for (const auto& change : changes)
    {
        change();
        tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
        render();
        render();
        EXPECT_EQ (e.panelPicture.getRedrawCount(), ++expected);
    }
}
