#include "FxSlotEngine.h"

// Styles of the filter, flanger, chorus and phaser.
// Not yet built: a styled type renders its Classic form.

void FxSlotEngine::clearStyleStates() noexcept
{
    jumpCount = 0;
    stableCount = 0;
    jumpNote = 0.0f;
    octaveMode = false;
}

void FxSlotEngine::processStyled (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    processType (type, inL, inR, knobs, outL, outR);
}
