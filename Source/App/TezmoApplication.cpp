#include "App/TezmoApplication.h"

#include "App/MainComponent.h"
#include "App/SaveStore.h"
#include "Platform/ProcessSignals.h"
#include "Platform/WindowPaint.h"
#include "Platform/WindowState.h"
#include "UI/SplashScreen.h"
#include "UI/ThemePalette.h"

#include <limits>
#include <utility>

TezmoApplication::SplashWindow::SplashWindow()
    : juce::DocumentWindow ("TEZMO", juce::Colour (0xff020814), 0, true)
{
    setResizable (false, false);
}

void TezmoApplication::SplashWindow::closeButtonPressed()
{
}

void TezmoApplication::SplashWindow::showWithFirstFrame()
{
    tezmo::platform::setWindowBackgroundPicture (*this, createComponentSnapshot (getLocalBounds()));
    tezmo::platform::showInPlace (*this);
}

TezmoApplication::MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name, juce::Colour (tezmo::ThemePalette::getCurrent().bg),
                            juce::DocumentWindow::allButtons, false)
{
    // Changing the title bar or the resizability of a window already on the desktop recreates it
    // and brings it to the front, which shows it on X11 long before the splash has finished: set
    // both first, then place it on the desktop, hidden.
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    addToDesktop();
}

void TezmoApplication::MainWindow::setMainComponent (MainComponent* owned)
{
    content = owned;
    setContentOwned (owned, true);
    // A window narrower than a new minimum grows to it.
    owned->onMinimumSizeChanged = [this] { updateMinimumSize(); };
    updateMinimumSize();
}

void TezmoApplication::MainWindow::updateMinimumSize()
{
    if (content == nullptr)
        return;

    auto frame = juce::BorderSize<int>();
    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    const auto minimum = content->getMinimumSize();
    const auto border = getContentComponentBorder();
    const int width = minimum.x + border.getLeftAndRight() + frame.getLeftAndRight();
    const int height = minimum.y + border.getTopAndBottom() + frame.getTopAndBottom();

    auto* limits = getConstrainer();
    if (limits != nullptr && limits->getMinimumWidth() == width && limits->getMinimumHeight() == height)
        return;

    const int unlimited = std::numeric_limits<int>::max() / 4;
    if (limits != nullptr && isVisible() && ! placed)
    {
        limits->setSizeLimits (width, height, unlimited, unlimited);
        limitsToApply = true;
    }
    else
    {
        setResizeLimits (width, height, unlimited, unlimited);
    }
    holdSizeLimitsUntilPlaced();
}

void TezmoApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    updateMinimumSize();
    holdSizeLimitsUntilPlaced();
}

void TezmoApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    updateMinimumSize();
    holdSizeLimitsUntilPlaced();
}

void TezmoApplication::MainWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    holdSizeLimitsUntilPlaced();
}

void TezmoApplication::MainWindow::lookAndFeelChanged()
{
    // A theme applied during the start reaches the window before it is shown.
    juce::DocumentWindow::lookAndFeelChanged();
    holdSizeLimitsUntilPlaced();
}

void TezmoApplication::MainWindow::holdSizeLimitsUntilPlaced()
{
    auto* peer = getPeer();
    if (peer == nullptr || placed)
        return;

    if (isShowing() && tezmo::platform::isWindowOnScreen (*this))
    {
        placed = true;
        peer->setConstrainer (getConstrainer());
        if (std::exchange (limitsToApply, false))
            setBoundsConstrained (getBounds());
        return;
    }
    peer->setConstrainer (nullptr);
}

void TezmoApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

//==============================================================================
TezmoApplication::TezmoApplication() = default;

TezmoApplication::~TezmoApplication()
{
    mainWindow.reset();
    splashWindow.reset();
    // The main component has stopped its scans; each ends at its next file.
    tezmo::waitForModScanThreads();
}

const juce::String TezmoApplication::getApplicationName()
{
    return "TEZMO Lite (Yarix Rebuild)";
}

const juce::String TezmoApplication::getApplicationVersion()
{
    return tezmo::appVersion;
}

bool TezmoApplication::moreThanOneInstanceAllowed()
{
    return true;
}

int TezmoApplication::readSavedSplashStyle()
{
    tezmo::SaveStore store;
    return tezmo::ui::SplashScreen::readStyleFile (store.exportKey ("splashStyle"));
}

void TezmoApplication::initialise (const juce::String&)
{
    // Before any device or worker thread starts: a failed write is an error to handle, not an end.
    tezmo::platform::keepRunningOnFailedWrites();
    const int style = readSavedSplashStyle();

    auto window = std::make_unique<SplashWindow>();

    auto& random = juce::Random::getSystemRandom();
    const auto greeting = tezmo::ui::SplashScreen::pickGreeting (random);
    auto* splash = new tezmo::ui::SplashScreen (style, greeting.title, greeting.joke);
    splash->start();

    window->setContentOwned (splash, false);
    window->centreWithSize (480, 360);
    window->setDropShadowEnabled (true);
    window->showWithFirstFrame();

    splashWindow = std::move (window);
    splash->onFinished = [this] { splashFinished(); };

    // The build holds the message thread for a while: it starts once the splash's first frame is
    // on screen, not before the window manager has even mapped the window.
    splash->onFirstFrameShown = [this]
    {
        juce::MessageManager::callAsync ([this] { createMainWindow(); });
    };
}

tezmo::ui::SplashScreen* TezmoApplication::getSplashScreen() const
{
    if (splashWindow == nullptr)
        return nullptr;
    return dynamic_cast<tezmo::ui::SplashScreen*> (splashWindow->getContentComponent());
}

void TezmoApplication::createMainWindow()
{
    // The splash may be gone by the time a callback runs (a quit during start-up, or a scan that
    // outlives the splash): the callbacks hold a safe pointer, never a plain one.
    juce::Component::SafePointer<tezmo::ui::SplashScreen> splash (getSplashScreen());

    auto progress = [this, splash] (const juce::String& text, int done, int total)
    {
        if (auto* s = splash.getComponent())
        {
            s->reportProgress (text, done, total);
            if (startingMainComponent)
                showSplashFrame (splash);
        }
    };

    auto window = std::make_unique<MainWindow> (getApplicationName());

    // Built whole, placed in its window, then started: nothing it starts (its workers, timers,
    // threads and the audio device) can reach a part of it that is not there yet.
    startingMainComponent = true;
    auto* content = new MainComponent (std::move (progress));
    window->setMainComponent (content);
    window->centreWithSize (window->getWidth(), window->getHeight());
    mainWindow = std::move (window);
    content->start();
    startingMainComponent = false;

    content->startModScan ([splash]
    {
        if (auto* s = splash.getComponent())
            s->markReady();
    });
}

void TezmoApplication::showSplashFrame (juce::Component::SafePointer<tezmo::ui::SplashScreen> splash)
{
    // While the main window is built and started, the message loop must not run: it would hand
    // the program's queued work (a decoded sound, a timer, an async call, an input event) to a
    // window that is only half put together. The step just reported is painted straight into the
    // splash's window instead; steps closer together than a frame share one.
    constexpr juce::uint32 frameMs = 33;
    if (splash == nullptr || juce::Time::getMillisecondCounter() - splash->lastFrameMs < frameMs)
        return;

    splash->repaint();
    tezmo::platform::paintWindowNow (*splash->getTopLevelComponent());
}

void TezmoApplication::splashFinished()
{
    if (mainWindow != nullptr)
    {
        tezmo::platform::showInPlace (*mainWindow);
        // What start-up found wrong is told now, on the window that shows it.
        failuresBeforeTheWindow.showOnMainWindow();
    }
    splashWindow.reset();
}

void TezmoApplication::shutdown()
{
    mainWindow.reset();
    splashWindow.reset();
    // The main component has stopped its scans; each ends at its next file.
    tezmo::waitForModScanThreads();
    // A JACK server or a card that held a device as the window closed (it does not answer)
    // keeps the device thread waiting inside its library: the process ends without it, and the
    // server drops the program's clients once it runs again.
}
