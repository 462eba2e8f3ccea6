#pragma once

// A window without a display for the main component: what its content asks to repaint is
// collected, as a real window collects it until its next frame. Used by tests and benchmarks that
// paint exactly what a frame would repaint.

#include <JuceHeader.h>

namespace tezmo::test
{

/** A window without a display: what its content asks to repaint is collected, as a real
    window collects it until its next frame. */
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    juce::RectangleList<int> dirty;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override { dirty.add (area.getIntersection (bounds.withZeroOrigin())); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

struct RecordingWindow : public juce::Component
{
    RecordingPeer* peer = nullptr;

    /** What was asked to be repainted since the last call. */
    juce::RectangleList<int> takeDirtyArea()
    {
        if (peer == nullptr)
            return {};
        auto dirty = peer->dirty;
        peer->dirty.clear();
        return dirty;
    }

    juce::ComponentPeer* createNewPeer (int flags, void*) override
    {
        peer = new RecordingPeer (*this, flags);
        return peer;
    }
};

} // namespace tezmo::test
