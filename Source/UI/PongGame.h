#pragma once

#include <JuceHeader.h>

namespace tezmo::ui
{

/** The small Pong game the splash offers while start-up takes long: the left paddle follows the
    mouse or Up/Down (W/S), the right one chases the ball on its own. Nothing is saved. */
class PongGame : public juce::Component, public juce::Timer
{
public:
    PongGame();
    ~PongGame() override;

    /** Puts the ball in the middle (or at 200, 130 before the first layout) and serves it. */
    void resetBall (bool towardsPlayer);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr float paddleHeight = 54.0f, paddleWidth = 8.0f;

    juce::Rectangle<float> playerPaddle { 14.0f, 0.0f, paddleWidth, paddleHeight };
    juce::Rectangle<float> aiPaddle { 0.0f, 0.0f, paddleWidth, paddleHeight };
    float ballX = 0.0f, ballY = 0.0f;
    float ballVX = 0.0f, ballVY = 0.0f;
    float ballRadius = 6.0f;
    int playerScore = 0, aiScore = 0;
    bool hasInteracted = false;
    bool isLaidOut = false;

    /** The serve's random angle source; tests may replace it. */
    std::function<float()> nextRandom = [] { return juce::Random::getSystemRandom().nextFloat(); };

private:
    float limitPaddleY (float y) const;
};

} // namespace tezmo::ui
