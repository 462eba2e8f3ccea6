#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "UI/PongGame.h"
#include "UI/SplashScreen.h"

using tezmo::ui::PongGame;
using tezmo::ui::SplashScreen;

TEST (PongGame, ServeLayoutAndControls)
{
    PongGame game;
    // Served at construction, before any size: from (200, 130) towards the player at 3.4.
    EXPECT_EQ (game.ballX, 200.0f);
    EXPECT_EQ (game.ballY, 130.0f);
    EXPECT_LT (game.ballVX, 0.0f);
    EXPECT_NEAR (std::hypot (game.ballVX, game.ballVY), 3.4f, 1.0e-5f);

    // No size yet: ticks do nothing.
    game.timerCallback();
    EXPECT_EQ (game.ballX, 200.0f);

    game.setSize (432, 282);
    EXPECT_EQ (game.playerPaddle.getY(), 114.0f);
    EXPECT_EQ (game.aiPaddle.getY(), 114.0f);
    EXPECT_EQ (game.aiPaddle.getX(), 410.0f);
    EXPECT_EQ (game.playerPaddle.getX(), 14.0f);

    game.playerPaddle.setY (10.0f);
    EXPECT_TRUE (game.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (game.playerPaddle.getY(), 0.0f);
    EXPECT_TRUE (game.hasInteracted);

    game.playerPaddle.setY (100.0f);
    EXPECT_TRUE (game.keyPressed (juce::KeyPress ('w', juce::ModifierKeys(), 'w')));
    EXPECT_EQ (game.playerPaddle.getY(), 74.0f);
    EXPECT_TRUE (game.keyPressed (juce::KeyPress ('s', juce::ModifierKeys(), 's')));
    EXPECT_EQ (game.playerPaddle.getY(), 100.0f);
    game.playerPaddle.setY (220.0f);
    game.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (game.playerPaddle.getY(), 228.0f);   // 282 - 54

    PongGame fresh;
    fresh.setSize (432, 282);
    EXPECT_FALSE (fresh.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (fresh.hasInteracted);   // Space only hides the hint
    EXPECT_EQ (fresh.playerPaddle.getY(), 114.0f);
}

TEST (PongGame, PaddlesBounceAndMissesScore)
{
    PongGame game;
    game.nextRandom = [] { return 0.5f; };   // a straight serve
    game.setSize (432, 282);

    // A ball at the player's paddle centre goes back 3 % faster and level.
    game.ballX = 14.0f + 8.0f + 6.0f + 1.0f;
    game.ballY = game.playerPaddle.getCentreY();
    game.ballVX = -2.0f;
    game.ballVY = 0.0f;
    game.timerCallback();
    EXPECT_FLOAT_EQ (game.ballVX, 2.06f);
    EXPECT_FLOAT_EQ (game.ballVY, 0.0f);

    // A miss on the left scores for the right paddle and serves towards it.
    game.ballX = -19.0f;
    game.ballY = 5.0f;
    game.ballVX = -3.0f;
    game.timerCallback();
    EXPECT_EQ (game.aiScore, 1);
    EXPECT_EQ (game.ballX, 216.0f);
    EXPECT_GT (game.ballVX, 0.0f);

    // The right paddle moves at most 2.6 a tick.
    const float before = game.aiPaddle.getY();
    game.ballY = 270.0f;
    game.ballX = 100.0f;
    game.ballVY = 0.0f;
    game.timerCallback();
    EXPECT_FLOAT_EQ (game.aiPaddle.getY(), before + 2.6f);
}

TEST (SplashPong, OfferedAfterFiveSecondsWithItsHintAndBounds)
{
    struct Case { int style; juce::Rectangle<int> bounds; };
    for (auto c : { Case { 0, { 24, 54, 432, 282 } }, Case { 5, { 10, 62, 460, 288 } }, Case { 9, { 34, 124, 412, 202 } } })
    {
        SplashScreen splash (c.style, "TEZMO", "joke");
        splash.setSize (480, 360);
        splash.startTimeMs = juce::Time::getMillisecondCounter() - 1000;   // well before the offer
        splash.timerCallback();
        EXPECT_EQ (splash.pong, nullptr);

        splash.startTimeMs = juce::Time::getMillisecondCounter() - 5100;
        const float progressBefore = splash.progress;
        splash.timerCallback();
        ASSERT_NE (splash.pong, nullptr);
        EXPECT_TRUE (splash.pongOffered);
        EXPECT_EQ (splash.pong->getBounds(), c.bounds) << c.style;
        EXPECT_EQ (splash.hintAlpha, 1.0f);

        // While the game is shown the bar no longer creeps; the hint stays 150 ticks, then fades.
        for (int tick = 1; tick < 150; ++tick)
            splash.timerCallback();
        EXPECT_EQ (splash.hintAlpha, 1.0f);
        EXPECT_NEAR (splash.progress, progressBefore + 0.01f, 1.0e-6f);
        for (int tick = 150; tick < 165; ++tick)
            splash.timerCallback();
        EXPECT_EQ (splash.hintAlpha, 0.0f);
        EXPECT_EQ (splash.pong->getBounds(), c.bounds);
    }

    SplashScreen splash (0, "TEZMO", "joke");
    splash.statusText = "Loading app mods";
    splash.stepIndex = 2;
    splash.stepCount = 5;
    EXPECT_EQ (splash.gradientPongText(), "Loading app mods... 2/5 ,  still loading, hang tight");
    EXPECT_EQ (splash.installerPongText(), "Loading app mods...  still loading, hang tight");
    EXPECT_EQ (splash.terminalPongText(), "> Loading app mods... still loading, hang tight");

    // Ready before the offer: no game.
    SplashScreen readySplash (0, "TEZMO", "joke");
    readySplash.startTimeMs = juce::Time::getMillisecondCounter() - 6000;
    readySplash.markReady();
    readySplash.timerCallback();
    EXPECT_EQ (readySplash.pong, nullptr);
}
