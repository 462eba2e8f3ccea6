#pragma once

#include <JuceHeader.h>

#include "UI/ToastHost.h"

class MainComponent;

namespace tezmo
{
/** The version the program reports, to the system and to App Mods. */
inline constexpr const char* appVersion = "1.9.3";
}

namespace tezmo::ui
{
class SplashScreen;
}

/** The application object: shows the splash at once, builds the main window behind it, shows the
    main window once start-up is done, and takes everything down at quit. */
class TezmoApplication : public juce::JUCEApplication
{
public:
    /** The splash can't be closed by the user: a close request is ignored. */
    class SplashWindow : public juce::DocumentWindow
    {
    public:
        SplashWindow();
        void closeButtonPressed() override;

        /** Shows the window with its first frame already in it: painted before the window goes
            on screen and handed to the display as the window's background, so it never shows
            empty (black) while the first paint is under way. */
        void showWithFirstFrame();
    };

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        void closeButtonPressed() override;

        /** Holds the main component and keeps the window no smaller than the size at which its
            header and sidebar controls are whole. */
        void setMainComponent (MainComponent* owned);

        void moved() override;
        void resized() override;
        void visibilityChanged() override;
        void lookAndFeelChanged() override;

    private:
        // The framework counts the limits with the window manager's frame, known only once the
        // window is on screen: they are brought up to date whenever the window moves or resizes.
        void updateMinimumSize();

        // The framework rewrites the window manager's size hints, without the position the
        // window was placed at, whenever it hears of a move of a window that has size limits.
        // Heard between the window's first showing and the window manager placing it (a notice
        // of the centring move can wait in the connection's queue until then), the window
        // manager puts the window where it likes: under openbox at times in the top-left corner.
        // Until the window stands on screen, its native window is given no size limits: taken
        // away again after each of the framework's steps that hands them over.
        void holdSizeLimitsUntilPlaced();
        bool placed = false;

        // Until then, too, the framework's record of where the window stands can be the window
        // manager's frame held in the screen's corner for a moment before it is moved into place:
        // new limits applied to the window then would ask for the window to stay there. They
        // are applied once the window stands on screen.
        bool limitsToApply = false;

    public:

        MainComponent* content = nullptr;
    };

    TezmoApplication();
    ~TezmoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** Builds the main window, hidden, while the splash is on screen, starts it (MainComponent::start)
        and starts the mod scan. */
    void createMainWindow();

    /** The splash style saved under "splashStyle", read through a short-lived save store. */
    static int readSavedSplashStyle();

private:
    // What start-up finds wrong (a save file that cannot be read) waits here until the main
    // window shows; declared first, so it outlasts every window.
    tezmo::ui::WaitingFailureToasts failuresBeforeTheWindow;
    std::unique_ptr<SplashWindow> splashWindow;
    std::unique_ptr<MainWindow> mainWindow;

    void splashFinished();
    tezmo::ui::SplashScreen* getSplashScreen() const;
    static void showSplashFrame (juce::Component::SafePointer<tezmo::ui::SplashScreen> splash);

    // From the main component's construction to the end of its start: the splash paints without
    // the message loop.
    bool startingMainComponent = false;
};
