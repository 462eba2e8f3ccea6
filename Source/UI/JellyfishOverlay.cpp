/*
 * Animates and draws a list of jellyfish and pops the topmost one under a click. Spawning and
 * every step take their randomness from draw(), which reads drawSource when set, so a test can
 * script each value in the order consumed. paint() draws each jelly as a glow, a bell, a highlight
 * and five tentacles, scaled by a pulsing size.
 */
#include "UI/JellyfishOverlay.h"

namespace tezmo::ui
{

namespace
{
    // A late timer tick still moves everything by 1/30 s, so motion slows with the tick rate
    // instead of jumping.
    constexpr float dt = 1.0f / 30.0f; // fixed step, not the measured time
    constexpr float maxSpeed = 30.0f;
}

JellyfishOverlay::JellyfishOverlay()
{
    // Clicks can land on the overlay itself but never on children; hitTest() then lets through any
    // that miss a jelly.
    setInterceptsMouseClicks (true, false);
}

JellyfishOverlay::~JellyfishOverlay()
{
    stopTimer();
}

float JellyfishOverlay::draw()
{
    return drawSource ? drawSource() : juce::jmin (jellyRandom.nextFloat(), 0.9999999f);
}

void JellyfishOverlay::addJellyfish()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w > 0 && h > 0)
    {
        Jelly j;
        // Seven draws per jelly in this order: x, y, heading, radius, phase, phase speed, hue. A y
        // draw of 0.5 gives three quarters of the height; heading 0 starts at (14, -10) px/s.
        j.centreX = draw() * w;
        j.centreY = (0.5f + 0.5f * draw()) * h;
        const float a = draw() * juce::MathConstants<float>::twoPi;
        j.velocityX = 14.0f * std::cos (a);
        j.velocityY = 14.0f * std::sin (a) - 10.0f;
        j.radius = 26.0f + 22.0f * draw();
        j.phase = draw() * juce::MathConstants<float>::twoPi;
        j.phaseSpeed = 1.6f + 0.8f * draw();
        j.hue = draw();
        jellies.push_back (j);
    }
    repaint();
}

void JellyfishOverlay::timerCallback()
{
    if (jellies.empty())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    for (auto& j : jellies)
    {
        j.phase += j.phaseSpeed * dt;
        // Each step adds up to 0.1 px/s of jitter either way per axis plus 2/30 px/s of upward
        // pull, using two draws per jelly.
        j.velocityX += (draw() - 0.5f) * 6.0f * dt;
        j.velocityY += (draw() - 0.5f) * 6.0f * dt - 2.0f * dt;

        const float speed = std::sqrt (j.velocityX * j.velocityX + j.velocityY * j.velocityY);
        // Scales both components, so (40, 0) becomes (30, 0) with the heading kept.
        if (speed > maxSpeed)
        {
            j.velocityX *= maxSpeed / speed;
            j.velocityY *= maxSpeed / speed;
        }

        j.centreX += j.velocityX * dt;
        j.centreY += j.velocityY * dt;

        // Bounces keep the nominal radius, not the pulsed size, clear of each edge and point the
        // velocity back inward.
        if (j.centreX < j.radius) { j.centreX = j.radius; j.velocityX = std::abs (j.velocityX); }
        if (j.centreX > w - j.radius) { j.centreX = w - j.radius; j.velocityX = -std::abs (j.velocityX); }
        if (j.centreY < j.radius) { j.centreY = j.radius; j.velocityY = std::abs (j.velocityY); }
        if (j.centreY > h - j.radius) { j.centreY = h - j.radius; j.velocityY = -std::abs (j.velocityY); }
    }
    repaint();
}

int JellyfishOverlay::jellyAt (juce::Point<float> p) const
{
    // The later one is drawn on top, so it is found first.
    for (int i = (int) jellies.size(); --i >= 0;)
    {
        const auto& j = jellies[(size_t) i];
        // The hit area is a square of side 1.7 x radius around the centre, 68 px for radius 40.
        const float half = 0.85f * j.radius;
        if (p.x >= j.centreX - half && p.x < j.centreX + half && p.y >= j.centreY - half && p.y < j.centreY + half)
            return i;
    }
    return -1;
}

bool JellyfishOverlay::hitTest (int x, int y)
{
    return jellyAt ({ (float) x, (float) y }) >= 0;
}

void JellyfishOverlay::mouseDown (const juce::MouseEvent& e)
{
    const int i = jellyAt (e.position);
    if (i < 0)
        return;
    jellies.erase (jellies.begin() + i);
    repaint();
}

void JellyfishOverlay::paint (juce::Graphics& g)
{
    for (const auto& j : jellies)
    {
        const float x = j.centreX, y = j.centreY;
        // The size swings 15% either way around the radius with the pulse phase.
        const float d = j.radius * (1.0f + 0.15f * std::sin (j.phase));
        const juce::Colour glow (j.hue, 0.55f, 1.0f, (juce::uint8) 71), bell (j.hue, 0.45f, 1.0f, (juce::uint8) 140),
                           highlight (j.hue, 0.2f, 1.0f, (juce::uint8) 178);

        g.setColour (glow);
        g.fillEllipse (x - 1.3f * d, y - 1.1f * d, 2.6f * d, 2.2f * d);

        juce::Path body;
        body.startNewSubPath (x - d, y);
        body.cubicTo (x - d, y - 1.3f * d, x + d, y - 1.3f * d, x + d, y);
        body.cubicTo (x + 0.6f * d, y + 0.15f * d, x - 0.6f * d, y + 0.15f * d, x - d, y);
        body.closeSubPath();
        g.setColour (bell);
        g.fillPath (body);

        g.setColour (highlight);
        g.fillEllipse (x - 0.45f * d, y - 1.05f * d, 0.55f * d, 0.5f * d);

        g.setColour (bell.withAlpha ((juce::uint8) 70));
        const juce::PathStrokeType stroke (juce::jmax (1.0f, 0.06f * d), juce::PathStrokeType::mitered,
                                           juce::PathStrokeType::butt);
        // Five tentacles 0.375 x d apart from -0.75 x d to +0.75 x d, each five segments whose
        // sideways sway grows to 0.18 x d at the tip.
        for (int k = 0; k < 5; ++k)
        {
            const juce::Point<float> s (x - 0.75f * d + 0.375f * d * (float) k, y + 0.1f * d);
            const float length = d * (1.4f + 0.3f * std::sin (0.5f * j.phase + (float) k));
            juce::Path tentacle;
            tentacle.startNewSubPath (s);
            for (int i = 1; i <= 5; ++i)
            {
                const float t = (float) i / 5.0f;
                tentacle.lineTo (s.x + std::sin (1.3f * j.phase + 1.7f * (float) k + 4.0f * t) * 0.18f * d * t,
                                 s.y + t * length);
            }
            g.strokePath (tentacle, stroke);
        }
    }
}

} // namespace tezmo::ui
