#pragma once

// The widget families the editor places on its canvas. A family whose header is not in ui/ yet is
// replaced by plain stand-ins with the same interface (WidgetStandIns.h), so the editor builds and
// runs while the widgets are still being written; each stand-in goes away as its family arrives.

#if __has_include("Palette.h")
 #include "Palette.h"
 #define VESMER_HAS_PALETTE 1
#else
 #define VESMER_HAS_PALETTE 0
#endif

#if __has_include("VesmerLookAndFeel.h")
 #include "VesmerLookAndFeel.h"
 #define VESMER_HAS_LOOK_AND_FEEL 1
#else
 #define VESMER_HAS_LOOK_AND_FEEL 0
#endif

#if __has_include("ReverbControls.h")
 #include "ReverbControls.h"
 #define VESMER_HAS_REVERB_CONTROLS 1
#else
 #define VESMER_HAS_REVERB_CONTROLS 0
#endif

#if __has_include("PannerWidget.h")
 #include "PannerWidget.h"
 #define VESMER_HAS_PANNER_WIDGET 1
#else
 #define VESMER_HAS_PANNER_WIDGET 0
#endif

#if __has_include("DiceAndPadlocks.h")
 #include "DiceAndPadlocks.h"
 #define VESMER_HAS_DICE_AND_PADLOCKS 1
#else
 #define VESMER_HAS_DICE_AND_PADLOCKS 0
#endif

#if __has_include("FxSlotWidgets.h")
 #include "FxSlotWidgets.h"
 #define VESMER_HAS_FX_SLOT_WIDGETS 1
#else
 #define VESMER_HAS_FX_SLOT_WIDGETS 0
#endif

#if __has_include("SignalPathView.h")
 #include "SignalPathView.h"
 #define VESMER_HAS_SIGNAL_PATH_VIEW 1
#else
 #define VESMER_HAS_SIGNAL_PATH_VIEW 0
#endif

#if __has_include("LfoDisplays.h")
 #include "LfoDisplays.h"
 #define VESMER_HAS_LFO_DISPLAYS 1
#else
 #define VESMER_HAS_LFO_DISPLAYS 0
#endif

#if __has_include("FxViewButtons.h")
 #include "FxViewButtons.h"
 #define VESMER_HAS_FX_VIEW_BUTTONS 1
#else
 #define VESMER_HAS_FX_VIEW_BUTTONS 0
#endif

#include "WidgetStandIns.h"
