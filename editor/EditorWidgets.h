#pragma once

// The look-and-feel, the shared palette and every widget family the editor places on its canvas.

#include "DiceAndPadlocks.h"
#include "FxSlotWidgets.h"
#include "FxViewButtons.h"
#include "LfoDisplays.h"
#include "Palette.h"
#include "PannerWidget.h"
#include "ReverbControls.h"
#include "SignalPathView.h"
#include "VesmerLookAndFeel.h"
