/*
 * A Pong round driven by a 16 ms timer. The constructor serves the ball and starts the timer, and
 * resized places the paddles. The mouse and key handlers move only the left paddle. timerCallback
 * moves the right paddle and the ball, bounces it, scores a point and then repaints. paint draws
 * whatever state the header's public fields hold at that moment, and limitPaddleY keeps both
 * paddles inside the component's height.
 */
#include "UI/PongGame.h"

#include <cmath>

namespace tezmo::ui
{

PongGame::PongGame()
{
    // The component has no size yet, so the first serve starts at 200, 130.
    resetBall (true);
    setWantsKeyboardFocus (true);
    startTimer (16);
}

PongGame::~PongGame() = default;

float PongGame::limitPaddleY (float y) const
{
    // Clamps y to 0 to height minus 54; with height 260 that is 0 to 206. A component shorter than
    // a paddle gives 0.
    return juce::jmax (0.0f, juce::jmin (y, (float) getHeight() - paddleHeight));
}

void PongGame::resetBall (bool towardsPlayer)
{
    const int w = getWidth(), h = getHeight();
    ballX = w > 0 ? (float) w * 0.5f : 200.0f;
    ballY = h > 0 ? (float) h * 0.5f : 130.0f;
    // An angle in [-0.35, 0.35) radians at a speed of 3.4 pixels per tick, with a negative x
    // velocity going left towards the player.
    const float a = nextRandom() * 0.7f - 0.35f;
    ballVX = std::cos (a) * 3.4f * (towardsPlayer ? -1.0f : 1.0f);
    ballVY = std::sin (a) * 3.4f;
}

void PongGame::resized()
{
    const float h = (float) getHeight();
    playerPaddle = { 14.0f, playerPaddle.getY(), paddleWidth, paddleHeight };
    aiPaddle = { (float) getWidth() - 22.0f, aiPaddle.getY(), paddleWidth, paddleHeight };
    // Only the first layout centres the paddles (27 is half a paddle's height); later resizes keep
    // their y and only clamp it.
    if (! isLaidOut)
    {
        isLaidOut = true;
        playerPaddle.setY (h * 0.5f - 27.0f);
        aiPaddle.setY (h * 0.5f - 27.0f);
    }
    playerPaddle.setY (limitPaddleY (playerPaddle.getY()));
    aiPaddle.setY (limitPaddleY (aiPaddle.getY()));
}

void PongGame::mouseMove (const juce::MouseEvent& e)
{
    hasInteracted = true;
    // Centres the paddle on the pointer.
    playerPaddle.setY (limitPaddleY ((float) e.y - paddleHeight * 0.5f));
}

void PongGame::mouseDrag (const juce::MouseEvent& e)
{
    mouseMove (e);
}

bool PongGame::keyPressed (const juce::KeyPress& key)
{
    hasInteracted = true;
    const auto c = key.getTextCharacter();
    if (key.isKeyCode (juce::KeyPress::upKey) || c == 'w' || c == 'W')
    {
        // Each press moves the paddle 26 pixels, clamped at the edge.
        playerPaddle.setY (juce::jmax (0.0f, playerPaddle.getY() - 26.0f));
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::downKey) || c == 's' || c == 'S')
    {
        playerPaddle.setY (juce::jmin (playerPaddle.getY() + 26.0f, (float) getHeight() - paddleHeight));
        return true;
    }
    return false;
}

void PongGame::timerCallback()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w < 1.0f || h < 1.0f)
        return;

    // The right paddle chases the ball, a little slower than it can fly.
    const float m = aiPaddle.getY() + 27.0f;
    // The paddle's centre is at y + 27. Inside a 4-pixel dead zone it holds still, and otherwise
    // it moves at most 2.6 pixels per tick, which is less than the ball's serve speed of 3.4.
    float y = aiPaddle.getY();
    if (ballY > m + 4.0f)
        y += juce::jmin (ballY - m, 2.6f);
    else if (ballY < m - 4.0f)
        y -= juce::jmin (m - ballY, 2.6f);
    aiPaddle.setY (limitPaddleY (y));

    ballX += ballVX;
    ballY += ballVY;
    const float r = ballRadius;
    if (ballY - r < 0.0f)
    {
        ballY = r;
        ballVY = -ballVY;
    }
    if (ballY + r > h)
    {
        ballVY = -ballVY;
        ballY = h - r;
    }

    auto hits = [this] (const juce::Rectangle<float>& paddle, float edge, bool leftPaddle)
    {
        // A hit needs the ball's leading edge inside the paddle's x span and its centre inside the
        // paddle's y span. It is tested only while the ball moves towards that paddle, so a ball
        // that has already turned is not flipped back.
        const bool across = leftPaddle ? (paddle.getX() < edge && edge <= paddle.getX() + paddleWidth)
                                       : (paddle.getX() <= edge && edge < paddle.getX() + paddleWidth);
        return across && paddle.getY() <= ballY && ballY <= paddle.getY() + paddleHeight;
    };
    if (ballVX < 0.0f && hits (playerPaddle, ballX - r, true))
    {
        // Each hit speeds the ball up by 3% and bends it by its distance from the paddle's centre:
        // a hit 27 pixels off centre adds 1.08 to the vertical speed.
        ballVX = -ballVX * 1.03f;
        ballVY += (ballY - playerPaddle.getCentreY()) * 0.04f;
    }
    if (ballVX > 0.0f && hits (aiPaddle, ballX + r, false))
    {
        ballVX = -ballVX * 1.03f;
        ballVY += (ballY - aiPaddle.getCentreY()) * 0.04f;
    }

    // A ball 20 pixels past an edge scores, and the next serve goes towards the side that won the
    // point.
    if (ballX < -20.0f)
    {
        ++aiScore;
        resetBall (false);
    }
    else if (ballX > w + 20.0f)
    {
        ++playerScore;
        resetBall (true);
    }
    repaint();
}

void PongGame::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xeb020814));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0x592e8bff));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 10.0f, 1.5f);

    g.setColour (juce::Colour (0xff2e4a7a));
    for (float y = 8.0f; y < h; y += 18.0f)
        g.fillRect (w * 0.5f - 1.5f, y, 3.0f, 10.0f);

    g.setColour (juce::Colour (0xffbfe0ff));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // M is the centre line; each score's box ends or starts 20 pixels from it.
    const int W = getWidth(), M = (int) (w * 0.5f);
    g.drawText (juce::String (playerScore), juce::Rectangle<int> (0, 10, juce::jmax (0, M - 20), 24), juce::Justification::centredRight, false);
    g.drawText (juce::String (aiScore), juce::Rectangle<int> (M + 20, 10, juce::jmax (0, W - M - 20), 24), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff7fd4ff));
    g.fillRoundedRectangle (playerPaddle, 3.0f);
    g.fillRoundedRectangle (aiPaddle, 3.0f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (ballX - ballRadius, ballY - ballRadius, 2.0f * ballRadius, 2.0f * ballRadius);

    // The hint stays until the first mouse move or key press.
    if (! hasInteracted)
    {
        g.setColour (juce::Colour (0xcc8fb8e8));
        g.setFont (juce::Font (12.0f));
        g.drawText ("Move your mouse, or use Up/Down, to play", juce::Rectangle<float> (0.0f, h - 26.0f, w, 20.0f),
                    juce::Justification::centred, true);
    }
}

} // namespace tezmo::ui
