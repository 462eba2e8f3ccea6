#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <memory>

#include "UI/PongGame.h"

namespace tezmo::ui
{

/** The colours of one gradient loading-screen style. */
struct SplashScheme
{
    juce::Colour bgCentre, bgEdge, glowInner, glowOuter, logoStart, logoEnd, titleColour,
                 editionColour, statusColour, barTrack, barStart, barEnd, stripBg, stripText;
};

/** The scheme a style draws with; a style without a scheme of its own draws Blue. */
const SplashScheme& splashSchemeFor (int style);

/** One of these is shown under the title while nothing is known about the loading yet. */
extern const std::array<const char*, 32> splashJokes;

/** The loading screen shown while the main window is built and the mods are scanned.
    It animates on a 16 ms timer and calls onFinished once it has been marked ready. */
class SplashScreen : public juce::Component, private juce::Timer
{
public:
    static constexpr int numStyles = 10;
    static constexpr int retroStyle = 5;
    static constexpr int terminalStyle = 9;

    /** The title and joke drawn on one start: "KEZMO" about once in forty starts. */
    struct Greeting
    {
        juce::String title, joke;
    };
    static Greeting pickGreeting (juce::Random& random);

    /** A stored style value as a style index. The value is clamped while it is still a double:
        a huge or non-finite number must never reach an int conversion. */
    static int styleFromValue (const juce::var& value);

    /** The style stored in a staged "splashStyle" file; 0 when the file is missing, unreadable
        or holds no object. */
    static int readStyleFile (const juce::File& stagedFile);

    SplashScreen (int style, juce::String title, juce::String joke);
    ~SplashScreen() override;

    /** Starts the animation; the application calls this once the splash is set up. */
    void start();

    /** A loading step: status text and counts; the bar moves only when a total is known. */
    void reportProgress (const juce::String& text, int done, int total);

    /** Loading has finished: the splash plays out and calls onFinished from its timer. */
    void markReady();

    /** The status line of each style (without the terminal's blinking cursor). */
    juce::String gradientStatusText() const;
    juce::String installerStatusText() const;
    juce::String terminalStatusText() const;

    /** The loading line each style shows above a running Pong game. */
    juce::String gradientPongText() const;
    juce::String installerPongText() const;
    juce::String terminalPongText() const;

    /** The game's bounds for the style: inside a margin, below the style's header. */
    void resized() override;

    void paint (juce::Graphics&) override;

    /** One animation step; public so the splash can be driven without waiting on its timer. */
    void timerCallback() override;
    using juce::Timer::isTimerRunning;

    std::function<void()> onFinished;

    /** Called once, from the timer, after the first frame has been painted into the window while
        it was on screen (or, should that never be seen, after about a second): the long build
        behind the splash may start then without leaving an empty window. */
    std::function<void()> onFirstFrameShown;

    /** When the last frame was painted (the framework's millisecond counter). */
    juce::uint32 lastFrameMs = 0;

    int style = 0;
    juce::String title, joke;
    float progress = 0.0f;
    float spinPhase = 0.0f;
    int tickCount = 0;
    juce::String statusText;
    int stepIndex = 0;
    int stepCount = 0;
    juce::uint32 startTimeMs = 0;
    bool ready = false;
    bool pongOffered = false;
    std::unique_ptr<PongGame> pong;
    float hintAlpha = 0.0f;
    int hintTicks = 0;

private:
    bool firstFrameOnScreen = false;

    void offerPong();
    void paintModern (juce::Graphics&, const SplashScheme&);
    void paintSpinner (juce::Graphics&, const SplashScheme&, float cx, float cy);
    void paintRetro (juce::Graphics&);
    void paintTerminal (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashScreen)
};

} // namespace tezmo::ui
