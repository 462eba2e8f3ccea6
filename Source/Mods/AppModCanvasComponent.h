#pragma once

#include <JuceHeader.h>

#include "Mods/AppModHost.h"

namespace tezmo::ui
{

/** Shows one App Mod canvas: the UI tick has the mod paint a frame of the component's own size
    (refreshFrame), and mouse and key input go to the mod's canvas exports. Canvas calls run
    without a calling mod, so registration and settings host functions fail inside them. */
class AppModCanvasComponent : public juce::Component
{
public:
    /** The canvas record must outlive the component (the mod's records stay put while it is
        loaded). */
    AppModCanvasComponent (AppModHost& host, AppModCanvas& canvas);
    ~AppModCanvasComponent() override;

    /** One frame, when the component is visible, has a size and the canvas can paint: a new size
        is told to the mod (resized) before the paint; the mod's pixels, red-green-blue-alpha and
        already premultiplied, are copied unchanged into the frame. */
    void refreshFrame();

    AppModCanvas& getCanvas() noexcept { return canvas; }
    const juce::Image& getFrame() const noexcept { return frame; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void sendMouse (int event, const juce::MouseEvent&, int x, int y);

    AppModHost& host;
    AppModCanvas& canvas;
    juce::Image frame;

    JUCE_DECLARE_NON_COPYABLE (AppModCanvasComponent)
};

} // namespace tezmo::ui
