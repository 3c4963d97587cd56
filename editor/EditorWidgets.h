#pragma once

// The widgets the editor places on its canvas. A widget family that is not in ui/ yet is replaced
// by plain stand-ins with the same interface (WidgetStandIns.h); each switch below turns to 1 when
// its family is in, and the stand-ins go once every family is.

#include "Palette.h"
#include "VesmerLookAndFeel.h"
#include "WidgetStandIns.h"

#define VESMER_EDITOR_HAS_REVERB_CONTROLS 0
#define VESMER_EDITOR_HAS_PANNER_WIDGET 0
#define VESMER_EDITOR_HAS_DICE_AND_PADLOCKS 0
#define VESMER_EDITOR_HAS_FX_SLOT_WIDGETS 0
#define VESMER_EDITOR_HAS_SIGNAL_PATH_VIEW 0
#define VESMER_EDITOR_HAS_LFO_DISPLAYS 0
#define VESMER_EDITOR_HAS_FX_VIEW_BUTTONS 0

#if VESMER_EDITOR_HAS_REVERB_CONTROLS
 #include "ReverbControls.h"
#else
using standin::ClickableAlgoRotarySlider;
using standin::Clickable3PosSlider;
using standin::DuckerGearButton;
using standin::GainMatchButton;
using standin::NovaBankToggleButton;
#endif

#if VESMER_EDITOR_HAS_PANNER_WIDGET
 #include "PannerWidget.h"
#else
using standin::PanTargetButton;
using standin::Vesmer3DPannerWidget;
#endif

#if VESMER_EDITOR_HAS_DICE_AND_PADLOCKS
 #include "DiceAndPadlocks.h"
#else
using standin::DiceFxTipOverlay;
using standin::DiceMemorySlotButton;
using standin::HideLocksBadgeButton;
using standin::makeDiceMemorySlotButton;
using standin::makePadlockButton;
using standin::makePolyhedralDieButton;
using standin::PadlockButton;
using standin::PolyhedralDieButton;
#endif

#if VESMER_EDITOR_HAS_FX_SLOT_WIDGETS
 #include "FxSlotWidgets.h"
#else
using standin::FxSlotTabButton;
using standin::FxStyleSelectorButton;
using standin::FxToggleBoxButton;
using standin::FxTypeSelectorButton;
using standin::SmoothWaveShapeButton;
#endif

#if VESMER_EDITOR_HAS_SIGNAL_PATH_VIEW
 #include "SignalPathView.h"
#else
using standin::FxChipState;
using standin::FxSignalPathComponent;
#endif

#if VESMER_EDITOR_HAS_LFO_DISPLAYS
 #include "LfoDisplays.h"
#else
using standin::GateDisplayState;
using standin::LfoLedOrbitalComponent;
using standin::LfoScopeComponent;
#endif

#if VESMER_EDITOR_HAS_FX_VIEW_BUTTONS
 #include "FxViewButtons.h"
#else
using standin::FxBackPillButton;
using standin::FxControlButton;
using standin::FxPlaceButton;
#endif
