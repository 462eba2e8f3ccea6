#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

namespace tezmo::ui
{

/** An easter egg over the whole main window: translucent jellyfish that drift upward, bounce off
    the edges, pulse, and pop when clicked. With none there it draws nothing and lets every click
    through; once started, its timer runs for the rest of its life, also while empty or hidden. */
class JellyfishOverlay : public juce::Component, public juce::Timer
{
public:
    struct Jelly
    {
        float centreX = 0, centreY = 0;     // pixels, overlay coordinates
        float velocityX = 0, velocityY = 0; // pixels per second, negative y is up
        float radius = 0;                   // nominal bell radius, 26 to 48
        float phase = 0;                    // pulse phase, radians, grows without wrapping
        float phaseSpeed = 0;               // radians per second, 1.6 to 2.4
        float hue = 0;                      // 0 to 1
    };

    JellyfishOverlay();
    ~JellyfishOverlay() override;

    /** Starts the 33 ms animation timer. */
    void start() { startTimer (33); }

    /** Adds one jellyfish in the lower half (nothing while the overlay has no size), repaints. */
    void addJellyfish();

    const std::vector<Jelly>& getJellies() const noexcept { return jellies; }

    /** Where the random draws come from; empty means the overlay's own generator. Tests set it. */
    std::function<float()> drawSource;

    /** One step of 1/30 s: pulse, drift with a steady upward pull, speed at most 30, bounce. */
    void timerCallback() override;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float draw();
    int jellyAt (juce::Point<float> p) const;

    std::vector<Jelly> jellies;
    juce::Random jellyRandom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JellyfishOverlay)
};

} // namespace tezmo::ui
