/*
 * Draws the FX view's moving displays from values kept in public fields. Each setter clamps or
 * wraps what it is given, compares it with what is stored and asks for a repaint when the
 * difference would show; painting happens later and reads the fields alone. The scope plots one
 * LFO cycle with a marker, or hands over to the gate drawing when gateState.isGate is set, and
 * both share PlotGeometry and CurvePaths so that grid, curve, fill and header line up. The orb
 * turns either source into one brightness, then draws vector discs or skin layers whose scaled
 * copies are cached by pixel size.
 */
#include "LfoDisplays.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"
#include "fx/LfoWaves.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
// The frame starts at 0.5, so the plot begins 10 units inside it on the left and 24 units down,
// below the header line.
constexpr float plotLeft = 10.5f, plotTop = 24.5f;

const char* const lfoTooltip = "The LFO of this FX over one cycle, with where it is now.\n"
                               "Click to choose its wave shape (with BPM LFO on).";
const char* const gateTooltip = "The gate: how it opens on each hit, holds and shuts (Classic, Reverse), or how it turns "
                                "the quiet parts down (Expander, Tail Tightener: level in across, level out up). "
                                "The bar on the right shows how open it is now.";

// The clamp holds the curve and its marker inside the plot whatever the wave function returns.
float waveAt (int shape, float phase, float seed) { return juce::jlimit (-1.0f, 1.0f, lfoWaveValue (shape, phase, seed)); }

// The plot of both modes: w x h the framed size, pw the plot width.
struct PlotGeometry
{
    // The constructor's initialisers run in this declaration order, and pw needs w, ph needs h,
    // and bottom and mid need ph, so the fields must not be reordered.
    float w, h, pw, ph, bottom, mid;

    // A 200 x 100 component with sideRoom 20 gives w 199, h 99, pw 179, ph 65, bottom 89.5 and mid
    // 57. In a very small component pw and ph go negative, which is why the drawing code tests
    // them before filling lines.
    PlotGeometry (const juce::Component& c, float sideRoom)
        : w (std::max ((float) c.getWidth() - 1.0f, 0.0f)), h (std::max ((float) c.getHeight() - 1.0f, 0.0f)),
          pw (w - sideRoom), ph (h - 34.0f), bottom (plotTop + ph), mid (plotTop + ph / 2.0f)
    {
    }

    juce::Rectangle<float> frame() const { return { 0.5f, 0.5f, w, h }; }

    void drawBackgroundAndGrid (juce::Graphics& g) const
    {
        g.setColour (juce::Colour (0xff06080cu));
        g.fillRoundedRectangle (frame(), 6.0f);
        g.setColour (juce::Colour (0x16ffffffu));
        // The quarter lines are cut to whole coordinates, so a line one unit wide is not smeared
        // over two columns at scale 1.
        if (ph > 0.0f)
            for (int i = 1; i <= 3; ++i)
                g.fillRect ((float) (int) (plotLeft + (float) i * pw / 4.0f), plotTop, 1.0f, ph);
        if (pw > 0.0f)
            g.fillRect (plotLeft, (float) (int) mid, pw, 1.0f);
    }

    // Title on the left and a short note on the right of the top line.
    void drawHeader (juce::Graphics& g, const juce::String& title, const juce::Font& titleFont, bool isOn,
                     const juce::String& note, juce::Colour noteColour) const
    {
        g.setFont (titleFont);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isOn ? 235 : 128)));
        // The title gives up 104 units for the note: with w 199 it covers x 10 to 105 and the note
        // starts at about 108. The callers that fit a title to this room use the same w - 104.
        g.drawText (title, juce::Rectangle<int> (10, 6, juce::roundToInt (w - 104.0f), 15), juce::Justification::centredLeft, true);
        g.setFont (makeFont (9.0f, juce::Font::plain));
        g.setColour (noteColour);
        g.drawText (note, juce::Rectangle<int> (juce::roundToInt (w + 0.5f - 92.0f), 6, 82, 15), juce::Justification::centredRight, true);
    }
};

// A curve through points and its fill down to a base line, as both modes draw them.
struct CurvePaths
{
    juce::Path wave, fill;
    bool started = false;

    void add (juce::Point<float> p, float baseY)
    {
        // The fill starts on the base line under the first point, so its outline can later be
        // closed along that line; the stroked wave gets the curve's points alone.
        if (! started)
        {
            started = true;
            wave.startNewSubPath (p);
            fill.startNewSubPath (p.x, baseY);
        }
        else
        {
            wave.lineTo (p);
        }
        fill.lineTo (p);
    }

    // Call once, after the last add: it extends and closes the fill path. endX must be the x of
    // the last point, or the fill's right edge slants. The fill is painted first so that the line
    // stays crisp on top.
    void draw (juce::Graphics& g, juce::Colour accent, juce::Colour line, bool isOn, float endX, float baseY)
    {
        fill.lineTo (endX, baseY);
        fill.closeSubPath();
        g.setColour (accent.withAlpha ((juce::uint8) (isOn ? 31 : 13)));
        g.fillPath (fill);
        g.setColour (line);
        g.strokePath (wave, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
};

void dashedVertical (juce::Graphics& g, float x, float top, float bottom)
{
    // Three units drawn, three skipped; the 2 in the call is the number of entries in this array.
    const float dashes[] = { 3.0f, 3.0f };
    g.drawDashedLine ({ x, top, x, bottom }, dashes, 2, 1.0f);
}
} // namespace

float gateTransferOutputDb (float inputDb, float thresholdDb, float floorDb, int style)
{
    // Below the knee the output falls by 1 + k dB for each dB of input, so these values are what
    // gateNoteText shows as 2.5 : 1 and 4 : 1.
    const float k = style == 3 ? 3.0f : 1.5f;
    const float d = inputDb - thresholdDb;
    float gain = 0.0f;
    // The three pieces meet without a step or a kink: at d = -3 the knee gives -k * 36 / 12 = -3k
    // with slope k, as the straight part does, and at d = 3 it reaches 0 with slope 0. At the
    // threshold itself the cut is 0.75k, or 2.25 dB for style 3.
    if (d <= -3.0f)
        gain = k * d;
    else if (d < 3.0f)
        gain = -k * (d - 3.0f) * (d - 3.0f) / 12.0f;
    // Both values are cuts, so the larger is the milder one. Style 3 with threshold -30 and input
    // -40 has gain -30 and output -70; a floor of -20 would limit that to -60.
    return std::max (floorDb, gain) + inputDb;
}

//==================================================================================================
LfoScopeComponent::LfoScopeComponent()
{
    setTooltip (lfoTooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LfoScopeComponent::setLfoState (int newWave, float newPhase, float newSeed, bool fxOn, bool clickable, int newSlot)
{
    const int w = juce::jlimit (0, numLfoWaveShapes - 1, newWave);
    // Wraps into one cycle for negative input too: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    const float p = newPhase - std::floor (newPhase);
    // Must be worked out before the fields below are overwritten. The phase counts only while the
    // FX is on, since the marker that shows it is not drawn otherwise.
    const bool changed = w != waveIndex || fxOn != isFxOn || clickable != isClickable || newSlot != slot
                         || ! vesmer::exactlyEqual (newSeed, cycleSeed) || (fxOn && std::abs (p - phase) > 0.0001f);
    waveIndex = w;
    phase = p;
    cycleSeed = newSeed;
    isFxOn = fxOn;
    slot = newSlot;
    if (clickable != isClickable)
    {
        isClickable = clickable;
        setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }
    if (changed)
        repaint();
}

void LfoScopeComponent::setGateState (const GateDisplayState& s)
{
    // A reference, not a copy: once gateState is assigned below, old shows the new values, so each
    // comparison has to come before that.
    const auto& old = gateState;
    const bool changed = s.isGate != old.isGate || s.isFxOn != old.isFxOn || s.isBpmSync != old.isBpmSync
                         || s.style != old.style || s.holdText != old.holdText
                         || std::abs (s.holdSeconds - old.holdSeconds) >= 0.0001f
                         || std::abs (s.releaseSeconds - old.releaseSeconds) >= 0.0001f
                         || std::abs (s.thresholdDb - old.thresholdDb) >= 0.01f
                         || std::abs (s.floorDb - old.floorDb) >= 0.01f;
    // Kept apart from the other changes because the level moves with the sound and matters only
    // while the gate display is showing.
    const bool levelMoved = std::abs (s.openLevel - old.openLevel) > 0.004f;
    if (s.isGate != old.isGate)
        setTooltip (s.isGate ? gateTooltip : lfoTooltip);
    gateState = s;
    if (changed || (s.isGate && levelMoved))
        repaint();
}

juce::String LfoScopeComponent::gateNoteText (const GateDisplayState& s)
{
    // The expander styles have no hold stage to report, so they show the slope of their curve
    // below the knee.
    if (s.style == 2)
        return "2.5 : 1";
    if (s.style == 3)
        return "4 : 1";
    return s.holdText;
}

void LfoScopeComponent::mouseEnter (const juce::MouseEvent&)
{
    // Tracked in both modes, though the gold hover outline is drawn only for a clickable LFO
    // scope.
    isHovered = true;
    repaint();
}

void LfoScopeComponent::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void LfoScopeComponent::mouseUp (const juce::MouseEvent& e)
{
    // The release also arrives here when the pointer has left the component, so its position is
    // tested; a drag does not count as a click, and an unset onClick is skipped.
    if (isClickable && ! gateState.isGate && ! e.mouseWasDraggedSinceMouseDown()
        && getLocalBounds().toFloat().contains (e.position) && onClick)
        onClick();
}

void LfoScopeComponent::paint (juce::Graphics& g)
{
    if (gateState.isGate)
    {
        paintGateDisplay (g);
        return;
    }

    const PlotGeometry plot (*this, 20.0f);
    const auto accent = getFxSlotAccentColour (slot);
    plot.drawBackgroundAndGrid (g);

    // One step for about every two units of width, so pw 179 gives 89 steps. The minimum of 48
    // keeps narrow plots smooth and stops the divisions by n from failing when pw is zero or
    // negative.
    const int n = std::max ((int) plot.pw / 2, 48);
    CurvePaths curve;
    for (int j = 0; j <= n; ++j)
    {
        const float x = plotLeft + plot.pw * (float) j / (float) n;
        // Screen y grows downwards, so the value is subtracted. A full swing takes 0.46 of the
        // height each way: with ph 65 and mid 57 the peak is at 27.1, just below the plot's top at
        // 24.5.
        curve.add ({ x, plot.mid - 0.46f * plot.ph * waveAt (waveIndex, (float) j / (float) n, cycleSeed) }, plot.mid);
    }
    curve.draw (g, accent, accent.withAlpha ((juce::uint8) (isFxOn ? 255 : 89)), isFxOn, plotLeft + plot.pw, plot.mid);

    if (isFxOn)
    {
        // The same formula as the curve's points, so the dot sits on the line; a change to one has
        // to be made to the other.
        const float px = plotLeft + plot.pw * phase;
        const float py = plot.mid - 0.46f * plot.ph * waveAt (waveIndex, phase, cycleSeed);
        if (plot.ph > 0.0f)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 76));
            g.fillRect ((float) (int) px, plotTop, 1.0f, plot.ph);
        }
        g.setColour (juce::Colour (0x55ffea00u));
        g.fillEllipse (juce::Rectangle<float> (13.0f, 13.0f).withCentre ({ px, py }));
        g.setColour (juce::Colour (0xffffea00u));
        g.fillEllipse (juce::Rectangle<float> (6.8f, 6.8f).withCentre ({ px, py }));
    }

    const juce::String name (lfoWaveNames[(size_t) waveIndex]);
    // The name is shrunk to the width drawHeader gives the title, down to 9 units high;
    // drawHeader's own text cut takes care of what is still too long.
    plot.drawHeader (g, name, fitFontToWidth (name, (float) juce::roundToInt (plot.w - 104.0f), 10.5f, 9.0f, juce::Font::bold),
                     isFxOn, isClickable ? "click to change" : "free Qel wave",
                     juce::Colour (isClickable ? 0xbbffd700u : 0x9994a3b8u));

    if (isHovered && isClickable)
    {
        g.setColour (juce::Colour (0xffffd700u));
        g.drawRoundedRectangle (plot.frame(), 6.0f, 1.4f);
    }
    else
    {
        g.setColour (juce::Colour (0x44d4af37u));
        g.drawRoundedRectangle (plot.frame(), 6.0f, 1.0f);
    }
}

void LfoScopeComponent::paintGateDisplay (juce::Graphics& g)
{
    const auto& s = gateState;
    // The wider side room makes space for the level bar: with w 199 the plot ends at 175.5 and the
    // bar runs from 181.5 to 189.5.
    const PlotGeometry plot (*this, 34.0f);
    const auto accent = getFxSlotAccentColour (slot);
    const auto line = s.isFxOn ? accent : accent.withAlpha ((juce::uint8) 89);
    const float pw = plot.pw, ph = plot.ph, bottom = plot.bottom;
    plot.drawBackgroundAndGrid (g);
    // Set here for the labels drawn with drawText below. drawHeader changes the font, so it has to
    // come after them.
    g.setFont (makeFont (8.5f, juce::Font::bold));

    const int n = std::max ((int) pw, 64);
    CurvePaths curve;
    const auto labelColour = juce::Colour (0xaae2e8f0u);
    const auto markerColour = juce::Colour (0x66ffd700u);

    if (s.style == 2 || s.style == 3)
    {
        // The diagonal is output equal to input; the gap between it and the curve is the cut.
        g.setColour (juce::Colour (0x22ffffffu));
        g.drawLine (plotLeft, bottom, plotLeft + pw, plotTop, 1.0f);

        for (int j = 0; j <= n; ++j)
        {
            // Both axes run from -60 to 0 dB. For style 2, threshold -30 and floor -60, an input
            // of -40 gets a gain of -15, so the output of -55 is drawn at 5/60 of the height.
            // Outputs under -60 lie on the base line.
            const float in = 60.0f * (float) j / (float) n - 60.0f;
            const float out = juce::jlimit (0.0f, 1.0f, (gateTransferOutputDb (in, s.thresholdDb, s.floorDb, s.style) + 60.0f) / 60.0f);
            curve.add ({ plotLeft + pw * (in + 60.0f) / 60.0f, bottom - ph * out }, bottom);
        }

        const float xT = plotLeft + pw * (s.thresholdDb + 60.0f) / 60.0f;
        g.setColour (markerColour);
        dashedVertical (g, xT, plotTop, bottom);

        g.setColour (labelColour);
        // The threshold's label sits left of its marker; for a low threshold, where there it would
        // run into "OUT" and out of the display, it sits right of the marker, a row below "OUT".
        const juce::Rectangle<int> outLabel (12, 26, 30, 11);
        juce::Rectangle<int> thresholdLabel (juce::roundToInt (xT - 60.0f), 26, 56, 11);
        auto thresholdJustification = juce::Justification::centredRight;
        // "OUT" ends at x 42, so the label changes sides once xT is below about 101.5, and then
        // sits at y 38.
        if (thresholdLabel.getX() < outLabel.getRight())
        {
            thresholdLabel.setPosition (juce::roundToInt (xT + 4.0f), outLabel.getBottom() + 1);
            thresholdJustification = juce::Justification::centredLeft;
        }
        g.drawText ("THRESHOLD", thresholdLabel, thresholdJustification, false);
        g.drawText ("IN", juce::Rectangle<float> (plotLeft + pw - 24.0f, bottom - 12.0f, 22.0f, 11.0f).toNearestInt(), juce::Justification::centredRight, false);
        g.drawText ("OUT", outLabel, juce::Justification::centredLeft, false);
    }
    else
    {
        const bool reverse = s.style == 1;
        // The lower limits keep the divisions by hold and rel below away from zero.
        const float hold = std::max (s.holdSeconds, 0.001f), rel = std::max (s.releaseSeconds, 0.001f);
        // The lead-in and tail are shares of hold plus release, so the picture depends on their
        // ratio and not on their length. A hold of 0.25 and release of 0.08 give hit 0.033,
        // holdEnd 0.283, relEnd 0.363 and total about 0.416.
        const float hit = 0.1f * (hold + rel), holdEnd = hit + hold, relEnd = holdEnd + rel;
        const float total = relEnd + 0.16f * (hold + rel);

        for (int j = 0; j <= n; ++j)
        {
            const float t = total * (float) j / (float) n;
            // Stays 0 before the hit and after the release. The reverse swell follows a power
            // curve, about 0.35 at half time, and reaches 1 just where the cosine release starts
            // from 1, so the stages join without a jump. The release passes 0.5 at its middle.
            float level = 0.0f;
            if (t >= hit && t < holdEnd)
                level = reverse ? std::pow ((t - hit) / hold, 1.5f) : 1.0f;
            else if (t >= holdEnd && t < relEnd)
                level = (std::cos (juce::MathConstants<float>::pi * (t - holdEnd) / rel) + 1.0f) / 2.0f;
            // The top 8 percent of the plot stays free above a fully open gate.
            curve.add ({ plotLeft + pw * t / total, bottom - 0.92f * ph * level }, bottom);
        }

        const float xHit = plotLeft + pw * hit / total, xHold = plotLeft + pw * holdEnd / total;
        const float xRel = plotLeft + pw * relEnd / total;
        g.setColour (markerColour);
        if (ph > 0.0f)
            g.fillRect ((float) (int) xHit, plotTop, 1.0f, ph);
        dashedVertical (g, xHold, plotTop, bottom);

        g.setColour (labelColour);
        // Right-aligned to end 2.5 units before the hit line, unless the lead-in is so narrow that
        // the minimum width of 12 applies.
        drawFittedLines (g, "HIT", juce::Rectangle<float> (10.0f, bottom - 12.0f, std::max (xHit - 12.5f, 12.0f), 11.0f).toNearestInt(),
                          juce::Justification::centredRight, 1, 0.7f);
        drawFittedLines (g, reverse ? "SWELL" : "HOLD", juce::Rectangle<float> (xHit, 26.0f, xHold - xHit, 11.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);
        // The minimum width of 36 keeps the word readable for a short release, even if it then
        // runs past the end of the slope.
        drawFittedLines (g, "RELEASE", juce::Rectangle<float> (xHold, 26.0f, std::max (xRel - xHold, 36.0f), 11.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.7f);
    }

    // Both branches filled the same curve, and in both the last point lies at plotLeft + pw.
    curve.draw (g, accent, line, s.isFxOn, plotLeft + pw, bottom);

    const juce::Rectangle<float> bar (plot.w + 0.5f - 18.0f, plotTop, 8.0f, ph);
    g.setColour (juce::Colour (0xff11151du));
    g.fillRoundedRectangle (bar, 3.0f);
    // The lit part grows from the bottom: withTop moves the upper edge and leaves the lower one.
    // At level 0.25 and ph 60 it starts 45 units down, with an alpha of about 0.51.
    const float lv = juce::jlimit (0.0f, 1.0f, s.openLevel);
    if (s.isFxOn && lv > 0.002f)
    {
        g.setColour (accent.withAlpha (0.35f + 0.65f * lv));
        const auto lit = bar.withTop (plotTop + (1.0f - lv) * ph);
        // A low level leaves a sliver, so the corner radius is held to half its height.
        g.fillRoundedRectangle (lit, std::min (3.0f, lit.getHeight() / 2.0f));
    }
    g.setColour (juce::Colour (0x44d4af37u));
    g.drawRoundedRectangle (bar, 3.0f, 1.0f);

    // The limit keeps the index within the four names.
    plot.drawHeader (g, "Gate: " + juce::String (gateStyleNames[(size_t) juce::jlimit (0, 3, s.style)]),
                     makeFont (10.5f, juce::Font::bold), s.isFxOn, gateNoteText (s), juce::Colour (0xbbffd700u));

    g.setColour (juce::Colour (0x44d4af37u));
    g.drawRoundedRectangle (plot.frame(), 6.0f, 1.0f);
}

//==================================================================================================
juce::Image halveImage (const juce::Image& source)
{
    // The pixel pointers below are read as PixelARGB, so the source must be in that format first.
    const auto image = source.convertedToFormat (juce::Image::ARGB);
    const int sw = image.getWidth(), sh = image.getHeight();
    juce::Image result (juce::Image::ARGB, std::max (sw / 2, 1), std::max (sh / 2, 1), true);
    // A null or empty source yields one transparent pixel, and the pixel access below is not
    // reached.
    if (sw < 1 || sh < 1)
        return result;

    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < out.height; ++y)
    {
        for (int x = 0; x < out.width; ++x)
        {
            // Sources are clamped only for images narrower or lower than 2 pixels.
            const int x0 = std::min (2 * x, sw - 1), x1 = std::min (2 * x + 1, sw - 1);
            const int y0 = std::min (2 * y, sh - 1), y1 = std::min (2 * y + 1, sh - 1);
            const juce::PixelARGB* p[4] = {
                reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x0, y0)),
                reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x1, y0)),
                reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x0, y1)),
                reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x1, y1)),
            };
            // PixelARGB stores colour already multiplied by alpha, so plain averages are right at
            // soft edges: a clear pixel adds no colour. Adding 2 rounds to nearest: 10, 11, 11 and
            // 11 sum to 43 and give 11.
            auto average = [&p] (auto channel) {
                int sum = 0;
                for (auto* px : p)
                    sum += channel (*px);
                return (juce::uint8) ((sum + 2) / 4);
            };
            reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y))
                ->setARGB (average ([] (const juce::PixelARGB& c) { return (int) c.getAlpha(); }),
                           average ([] (const juce::PixelARGB& c) { return (int) c.getRed(); }),
                           average ([] (const juce::PixelARGB& c) { return (int) c.getGreen(); }),
                           average ([] (const juce::PixelARGB& c) { return (int) c.getBlue(); }));
        }
    }
    return result;
}

LfoLedOrbitalComponent::LfoLedOrbitalComponent()
{
    // The orb is for looking at, so clicks go through to what lies behind it.
    setInterceptsMouseClicks (false, false);
}

float LfoLedOrbitalComponent::lfoBrightness (float value)
{
    // The clamp keeps the base of the power at 0 or more. The exponent darkens the middle: -1
    // gives 0, 0 gives about 0.39 and 1 gives 1.
    return std::pow (juce::jlimit (-1.0f, 1.0f, value) * 0.5f + 0.5f, 1.35f);
}

int LfoLedOrbitalComponent::skinLayerTargetSize (float side, float scale)
{
    // A side of 40 at scale 2 gives 80 pixels. The lower limit keeps an unsized component from
    // asking for an empty image, the upper one bounds the memory each cached layer takes.
    return juce::jlimit (8, 2048, juce::roundToInt (juce::jlimit (0.25f, 16.0f, scale) * side));
}

void LfoLedOrbitalComponent::setLfoState (bool on, int wave, float newPhase, float newBeatPhase, float value, float seed)
{
    if (isGateMode)
    {
        isGateMode = false;
        shownBrightness = -2.0f; // forces one repaint on the way back to LFO mode
    }
    isOn = on;
    waveIndex = juce::jlimit (0, 19, wave);
    phase = newPhase - std::floor (newPhase);
    beatPhase = newBeatPhase - std::floor (newBeatPhase);
    lfoValue = juce::jlimit (-1.0f, 1.0f, value);
    cycleSeed = seed;

    // Off counts as -1, outside the 0 to 1 of a lit orb. The comparison is with the brightness of
    // the last requested repaint, not of the last call, so a slow drift still adds up to one.
    const float d = on ? lfoBrightness (lfoValue) : -1.0f;
    if (on != wasOn || std::abs (d - shownBrightness) > 0.004f)
    {
        shownBrightness = d;
        repaint();
    }
    wasOn = on;
}

void LfoLedOrbitalComponent::setGateLevel (bool on, float level)
{
    const float l = juce::jlimit (0.0f, 1.0f, level);
    const float d = on ? l : -1.0f;
    // Entering gate mode repaints even at an equal brightness, since the two modes light the skin
    // layers differently. repaint only marks the area, so the fields set after it are in place
    // when paint runs.
    if (! isGateMode || on != wasOn || std::abs (d - shownBrightness) > 0.004f)
    {
        shownBrightness = d;
        isGateMode = true;
        repaint();
    }
    gateLevel = l;
    isOn = on;
    wasOn = on;
}

void LfoLedOrbitalComponent::paint (juce::Graphics& g)
{
    const auto& set = skins[isSecondSlot ? 1 : 0];
    // An off or an on image is enough to choose the skin; a glow image alone leaves the vector orb
    // in use.
    if (set.off.isValid() || set.on.isValid())
        drawSkinLayers (g);
    else
        paintVectorOrb (g);
}

void LfoLedOrbitalComponent::paintVectorOrb (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The orb takes about two thirds of the shorter side: in 44 x 44 units s is 30, h is 28, the
    // centre is at 22 and R is about 13.2.
    const float s = std::max (0.6818182f * std::min (W, H), 4.0f);
    const float h = std::max (s - 2.0f, 0.0f);
    const juce::Point<float> centre ((W - s) / 2.0f + 1.0f + h / 2.0f, (H - s) / 2.0f + 1.0f + h / 2.0f);
    const float R = 0.47f * h;
    auto disc = [&centre] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };
    auto alpha = [] (juce::Colour c, float a) { return c.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f)); };

    g.setColour (juce::Colour (0xff07090eu));
    g.fillEllipse (disc (R));
    g.setColour (juce::Colour (isOn ? 0x99d4af37u : 0x445a6578u));
    g.drawEllipse (disc (R), 1.2f);

    if (! isOn)
    {
        g.setColour (juce::Colour (0xff1a2230u));
        g.fillEllipse (disc (R / 2.0f));
        g.setColour (juce::Colour (0x558a99adu));
        g.drawEllipse (disc (R / 2.0f), 1.0f);
        return;
    }

    const auto base = juce::Colour (isSecondSlot ? 0xff2dd4bfu : 0xff38bdf8u);
    const auto light = juce::Colour (isSecondSlot ? 0xffccfbf1u : 0xffe0f2feu);
    const float b = isGateMode ? gateLevel : lfoBrightness (lfoValue);
    const float r = 0.58f * R;

    // At full brightness the glow reaches 1.4 * 0.58 = 0.81 of R, so it stays inside the dark
    // disc. The gradient turns transparent at this same radius, which leaves no visible edge.
    const float glow = (0.95f + 0.45f * b) * r;
    g.setGradientFill (juce::ColourGradient (alpha (base, 0.28f + 0.52f * b), centre, juce::Colours::transparentBlack,
                                             centre.translated (glow, 0.0f), true));
    g.fillEllipse (disc (glow));

    const float c = (0.76f + 0.18f * b) * r;
    // The gradient's bright centre is shifted up and left, on the same side as the small highlight
    // drawn last, which makes the disc look round.
    g.setGradientFill (juce::ColourGradient (light, centre.translated (-c / 4.0f, -c / 4.0f), base, centre.translated (c, c), true));
    g.fillEllipse (disc (c));
    g.setColour (alpha (juce::Colours::white, 0.45f + 0.5f * b));
    g.drawEllipse (disc (c), 1.1f);

    g.setColour (alpha (juce::Colours::white, 0.55f + 0.4f * b));
    g.fillEllipse (centre.x - 0.35f * c, centre.y - 0.35f * c, 0.32f * c, 0.32f * c);
}

void LfoLedOrbitalComponent::drawSkinLayers (juce::Graphics& g)
{
    const int set = isSecondSlot ? 1 : 0;
    const float side = (float) std::min (getWidth(), getHeight());
    const juce::Rectangle<float> square (((float) getWidth() - side) / 2.0f, ((float) getHeight() - side) / 2.0f, side, side);
    // Uses real screen pixels, so the cached images stay sharp on a scaled display.
    const int target = skinLayerTargetSize (side, g.getInternalContext().getPhysicalPixelScaleFactor());

    // At 0 the on and glow layers are skipped, leaving the off layer. While on, a lit minimum
    // remains: 0.3 for the LFO, 0.06 for a shut gate.
    float e = 0.0f;
    if (isOn)
        e = isGateMode ? 0.06f + 0.94f * gateLevel : 0.3f + 0.7f * lfoBrightness (lfoValue);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawCachedLayer (g, set, 0, skins[set].off, 1.0f, square, target);
    drawCachedLayer (g, set, 1, skins[set].on, e, square, target);
    // Squaring makes the glow fade sooner than the lit layer: at e = 0.5 it is drawn at 0.25.
    drawCachedLayer (g, set, 2, skins[set].glow, e * e, square, target);
    g.setOpacity (1.0f);
}

void LfoLedOrbitalComponent::drawCachedLayer (juce::Graphics& g, int set, int layer, const juce::Image& image, float opacity,
                                              juce::Rectangle<float> square, int target)
{
    if (! image.isValid() || opacity <= 0.002f)
        return;

    // Three layers for each of two sets fill the six entries; the second slot's glow is entry 5.
    // An entry is matched by size alone, so whoever puts a new image into skins must also reset
    // its entry.
    auto& entry = layerCache[set * 3 + layer];
    if (entry.size != target || ! entry.image.isValid())
    {
        auto scaled = image.convertedToFormat (juce::Image::ARGB);
        // Halving lets each source pixel count before the last resampling step. For a target of
        // 80, a 512 pixel square goes to 256, then 128, and is then rescaled to 80.
        while (scaled.getWidth() >= 2 * target && scaled.getHeight() >= 2 * target)
            scaled = halveImage (scaled);
        if (scaled.getWidth() != target || scaled.getHeight() != target)
            scaled = scaled.rescaled (target, target, juce::Graphics::highResamplingQuality);
        entry.image = scaled;
        entry.size = target;
    }

    g.setOpacity (std::min (opacity, 1.0f));
    g.drawImage (entry.image, square, juce::RectanglePlacement::stretchToFit);
}
