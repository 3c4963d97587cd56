#pragma once

// Headless helpers for widget and editor tests: paint a component (or a bare drawing function)
// into an image at a GUI scale, probe its pixels, write it to <build>/snapshots/<name>.png for a
// person to look at, list a component tree, and synthesise mouse events on a component.
// Everything runs without a display: images are software images and no component is put on the
// desktop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <vector>

#if defined(__GNUG__)
    #include <cxxabi.h>
#endif

#ifndef VESMER_SNAPSHOT_DIR
    #error "VESMER_SNAPSHOT_DIR must name the folder for test snapshots"
#endif

namespace uitest
{
// ---------------------------------------------------------------------------------------------
// Rendering

// An empty ARGB software image large enough for a w x h design-unit area at scale.
inline juce::Image makeImage (int width, int height, float scale = 1.0f, juce::Colour background = {})
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                       juce::jmax (1, juce::roundToInt ((float) height * scale)), true, juce::SoftwareImageType());
    if (! background.isTransparent())
        image.clear (image.getBounds(), background);
    return image;
}

// Paints with a drawing function in design units (0, 0, width, height) at scale.
inline juce::Image renderPaint (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint,
                                juce::Colour background = {})
{
    auto image = makeImage (width, height, scale, background);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

// Paints a component with its children (as the editor's window would show it) at scale. The
// component needs no peer; its own bounds give the size.
inline juce::Image renderComponent (juce::Component& component, float scale = 1.0f, juce::Colour background = {})
{
    return renderPaint (component.getWidth(), component.getHeight(), scale,
                        [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, background);
}

// ---------------------------------------------------------------------------------------------
// Pixel probes. Positions are in design units; scale is the one the image was rendered at.

inline juce::Colour pixelAt (const juce::Image& image, float x, float y, float scale = 1.0f)
{
    const auto px = juce::jlimit (0, image.getWidth() - 1, (int) std::floor (x * scale));
    const auto py = juce::jlimit (0, image.getHeight() - 1, (int) std::floor (y * scale));
    return image.getPixelAt (px, py);
}

// Largest channel difference (alpha included) between two colours.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    return colourDistance (actual, expected) <= tolerance;
}

// The average colour (premultiplied channels averaged, then un-premultiplied) over an area.
inline juce::Colour averageColour (const juce::Image& image, juce::Rectangle<float> area, float scale = 1.0f)
{
    const auto r = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (r.isEmpty())
        return {};
    double a = 0, red = 0, green = 0, blue = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto alpha = c.getFloatAlpha();
            a += alpha;
            red += c.getFloatRed() * alpha;
            green += c.getFloatGreen() * alpha;
            blue += c.getFloatBlue() * alpha;
        }
    const auto n = (double) r.getWidth() * r.getHeight();
    if (a <= 0.0)
        return juce::Colours::transparentBlack;
    return juce::Colour::fromFloatRGBA ((float) (red / a), (float) (green / a), (float) (blue / a), (float) (a / n));
}

// How many pixels of an area (design units) satisfy a test.
inline int countPixels (const juce::Image& image, juce::Rectangle<float> area, float scale,
                        const std::function<bool (juce::Colour)>& test)
{
    const auto r = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int count = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;
    return count;
}

inline int countPixelsNear (const juce::Image& image, juce::Rectangle<float> area, float scale, juce::Colour colour,
                            int tolerance = 12)
{
    return countPixels (image, area, scale, [&] (juce::Colour c) { return isNear (c, colour, tolerance); });
}

// True when every pixel of both images is within tolerance.
inline bool imagesMatch (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Snapshots

inline juce::File snapshotFolder() { return juce::File (VESMER_SNAPSHOT_DIR); }

// Writes the image as <build>/snapshots/<name>.png (name may hold sub-folders, "editor/main").
inline juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto file = snapshotFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, out);
    }
    return file;
}

// ---------------------------------------------------------------------------------------------
// Component tree

struct ComponentInfo
{
    juce::Component* component = nullptr;
    int depth = 0;              // 0 for the root
    juce::String type;          // demangled class name
    juce::String name;          // getName()
    juce::String id;            // getComponentID()
    juce::Rectangle<int> bounds; // in the parent
    bool visible = false;       // isVisible() of the component itself
    bool showing = false;       // visible along the whole path up to the root (the root, which
                                // is what gets painted, counts as showing)
    juce::String text;          // label / button / combo box / text editor text, slider value text
};

inline juce::String typeNameOf (const juce::Component& c)
{
    const char* raw = typeid (c).name();
#if defined(__GNUG__)
    int status = 0;
    if (char* demangled = abi::__cxa_demangle (raw, nullptr, nullptr, &status))
    {
        juce::String result (demangled);
        std::free (demangled);
        return result;
    }
#endif
    return raw;
}

inline juce::String textOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return label->getText();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        return combo->getText();
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        return editor->getText();
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        return slider->getTextFromValue (slider->getValue());
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getButtonText();
    return {};
}

// The root and every descendant, depth first in child order.
inline std::vector<ComponentInfo> listComponentTree (juce::Component& root)
{
    std::vector<ComponentInfo> result;
    std::function<void (juce::Component&, int, bool)> visit = [&] (juce::Component& c, int depth, bool parentShowing)
    {
        ComponentInfo info;
        info.component = &c;
        info.depth = depth;
        info.type = typeNameOf (c);
        info.name = c.getName();
        info.id = c.getComponentID();
        info.bounds = c.getBounds();
        info.visible = c.isVisible();
        info.showing = depth == 0 || (parentShowing && c.isVisible());
        info.text = textOf (c);
        result.push_back (info);
        for (auto* child : c.getChildren())
            visit (*child, depth + 1, info.showing);
    };
    visit (root, 0, true);
    return result;
}

// One line per component, indented by depth: type "name" #id (x, y, w x h) [hidden] text="...".
inline juce::String describeComponentTree (juce::Component& root)
{
    juce::String out;
    for (const auto& info : listComponentTree (root))
    {
        out << juce::String::repeatedString ("  ", info.depth) << info.type;
        if (info.name.isNotEmpty())
            out << " \"" << info.name << "\"";
        if (info.id.isNotEmpty())
            out << " #" << info.id;
        out << " (" << info.bounds.getX() << ", " << info.bounds.getY() << ", " << info.bounds.getWidth() << " x "
            << info.bounds.getHeight() << ")";
        if (! info.visible)
            out << " [hidden]";
        if (info.text.isNotEmpty())
            out << " text=\"" << info.text.replace ("\n", "\\n") << "\"";
        out << "\n";
    }
    return out;
}

// The first component (root included) whose name or component ID is the given one.
inline juce::Component* findComponent (juce::Component& root, const juce::String& nameOrId)
{
    for (const auto& info : listComponentTree (root))
        if (info.name == nameOrId || info.id == nameOrId)
            return info.component;
    return nullptr;
}

template <typename ComponentType>
std::vector<ComponentType*> findAll (juce::Component& root)
{
    std::vector<ComponentType*> found;
    for (const auto& info : listComponentTree (root))
        if (auto* c = dynamic_cast<ComponentType*> (info.component))
            found.push_back (c);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Mouse events, delivered straight to the component's handlers (no peer, no desktop window).
// Positions are in the component's own coordinates.

inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys modifiers = {}, int numberOfClicks = 1,
                                        bool wasDragged = false, juce::Point<float> mouseDownPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             wasDragged ? mouseDownPosition : position, now, numberOfClicks, wasDragged);
}

inline juce::ModifierKeys leftButton (int extraFlags = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extraFlags);
}

inline juce::ModifierKeys rightButton (int extraFlags = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extraFlags);
}

inline void mouseEnter (juce::Component& c, juce::Point<float> p) { c.mouseEnter (makeMouseEvent (c, p)); }
inline void mouseMove (juce::Component& c, juce::Point<float> p) { c.mouseMove (makeMouseEvent (c, p)); }
inline void mouseExit (juce::Component& c, juce::Point<float> p) { c.mouseExit (makeMouseEvent (c, p)); }

// mouseDown then mouseUp at one point. As in JUCE's own dispatch, the up event still carries the
// buttons that were down before the release.
inline void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys buttons = leftButton(),
                   int numberOfClicks = 1)
{
    c.mouseDown (makeMouseEvent (c, p, buttons, numberOfClicks));
    c.mouseUp (makeMouseEvent (c, p, buttons, numberOfClicks));
}

inline void rightClick (juce::Component& c, juce::Point<float> p) { click (c, p, rightButton()); }

inline void doubleClick (juce::Component& c, juce::Point<float> p)
{
    click (c, p, leftButton(), 1);
    c.mouseDown (makeMouseEvent (c, p, leftButton(), 2));
    c.mouseUp (makeMouseEvent (c, p, leftButton(), 2));
    c.mouseDoubleClick (makeMouseEvent (c, p, leftButton(), 2));
}

// Down at from, drags through steps intermediate points to to, then up.
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 4,
                  juce::ModifierKeys buttons = leftButton())
{
    c.mouseDown (makeMouseEvent (c, from, buttons));
    for (int i = 1; i <= steps; ++i)
        c.mouseDrag (makeMouseEvent (c, from + (to - from) * ((float) i / (float) steps), buttons, 1, true, from));
    c.mouseUp (makeMouseEvent (c, to, buttons, 1, true, from));
}

inline void wheel (juce::Component& c, juce::Point<float> p, float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    c.mouseWheelMove (makeMouseEvent (c, p, {}, 0), details);
}
// ---------------------------------------------------------------------------------------------
// Repaints, recorded without a peer: the component's cached-image slot receives every area that
// repaint() asks for (the component is made visible first, since hidden components never ask).

struct RepaintLog
{
    std::vector<juce::Rectangle<int>> areas;
    int count() const { return (int) areas.size(); }
    void clear() { areas.clear(); }
};

class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics& g) override { owner.paint (g); }
    bool invalidateAll() override { log.areas.push_back (owner.getLocalBounds()); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { log.areas.push_back (area); return false; }
    void releaseResources() override {}

    juce::Component& owner;
    RepaintLog log;
};

// Starts recording; the component owns the recorder, so the log lives as long as the component.
// Rendering paints through the recorder, so the component's own paint() is used (children are not).
inline RepaintLog& recordRepaints (juce::Component& component)
{
    component.setVisible (true);
    auto* recorder = new RepaintRecorder (component);
    component.setCachedComponentImage (recorder);
    recorder->log.clear(); // attaching asks for one repaint of its own
    return recorder->log;
}

} // namespace uitest
