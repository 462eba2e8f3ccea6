#include <JuceHeader.h>

// Until the application object lands: a plain window, enough to start and close the program.
class TezmoPlaceholderApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "TEZMO Lite (Yarix Rebuild)"; }
    const juce::String getApplicationVersion() override { return "1.9.3"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window> (getApplicationName());
    }

    void shutdown() override { window.reset(); }

private:
    struct Window : juce::DocumentWindow
    {
        explicit Window (const juce::String& name)
            : DocumentWindow (name, juce::Colours::black, DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            centreWithSize (1280, 860);
            setVisible (true);
        }
        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };
    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (TezmoPlaceholderApp)
