#include "EditorTestSupport.h"

#include <cmath>

using editortest::EditorFixture;

namespace
{
using EditorClickGestures = EditorFixture;

// Clicks that write a parameter outside a slider drag reach the host as one complete gesture each.
TEST_F (EditorClickGestures, AlgorithmRingAndCharacterSwitchClicksAreGestures)
{
    editortest::setPlain (*processor, "algo", 0.0f);
    editortest::setPlain (*processor, "charMode", 1.0f);
    open();
    spy.reset();

    // Number 7 of the ring: angle start + 0.7 of the arc, radius 0.82 of the 109-pixel knob radius.
    const auto angle = 3.926991f + 0.7f * (8.63938f - 3.926991f);
    uitest::click (editor->algoKnob, { 111.0f + std::sin (angle) * 89.38f, 111.0f - std::cos (angle) * 89.38f });
    EXPECT_EQ (editortest::raw (*processor, "algo"), 7.0f);
    EXPECT_EQ (spy.valueChanges, 1);
    EXPECT_EQ (spy.gestureBegins, 1);
    EXPECT_EQ (spy.gestureEnds, 1);

    spy.reset();
    uitest::click (editor->charModeSlider, { 0.8715f * 284.0f, 10.0f });
    EXPECT_EQ (editortest::raw (*processor, "charMode"), 3.0f);
    EXPECT_EQ (spy.valueChanges, 1);
    EXPECT_EQ (spy.gestureBegins, 1);
    EXPECT_EQ (spy.gestureEnds, 1);
}
} // namespace
