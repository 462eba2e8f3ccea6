#pragma once

#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

namespace tezmo::ui
{

/** The main component's dialogs, all asynchronous: a text prompt, an OK/Cancel question, a
    message box and the one file chooser. A call returns at once; its callback runs later on the
    message thread with the user's answer.

    Use it from MainComponent as `dialogs`:

        dialogs.promptText ("Save FX Preset", "Name this preset:", current, "Save", "Cancel",
                            [this] (int result, const juce::String& text) { ... });   // 1 Save, 0 Cancel
        dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, title, message, "Delete", "Cancel",
                             [this] (int result) { ... });                            // 1 OK, 0 Cancel
        dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
        dialogs.chooseFile ("Choose a sound", folder, "*.wav;*.mp3",
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [this] (const juce::Array<juce::File>& chosen) { ... }); // empty: cancelled

    The host owns every window it opens. When it is destroyed (with the main component, for
    instance when an App Mod quits the program while a dialog is open) its windows close and no
    callback runs, so callbacks may capture the main component.

    Tests answer dialogs without a window: set `showWindows` to false, trigger the action, read
    getPending() and call answer() or answerFiles(). Both also answer a shown dialog, as if the
    user had clicked; keys pressed in a shown window work as usual (Return on the first button,
    Escape on the last). */
class DialogHost
{
public:
    enum class Kind { textPrompt, question, message, fileChooser };

    /** What a dialog shows. */
    struct Request
    {
        Kind kind = Kind::message;
        juce::String title, message;
        juce::String text;                 // a prompt's initial text
        juce::StringArray buttons;         // left to right
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::File initialFile;            // a chooser's starting folder or file
        juce::String filePatterns;         // a chooser's patterns, e.g. "*.wav;*.mp3"
        int chooserFlags = 0;              // juce::FileBrowserComponent flags
    };

    using TextCallback = std::function<void (int result, const juce::String& text)>;
    using ResultCallback = std::function<void (int result)>;
    using FilesCallback = std::function<void (const juce::Array<juce::File>& chosen)>;

    /** Every dialog opens centred over the owner's window, in front of it; a prompt's field has
        the keys from the first one. */
    explicit DialogHost (juce::Component& owner);
    ~DialogHost();

    /** False: nothing is put on screen; each dialog waits for answer() (tests). */
    bool showWindows = true;

    /** False: choosers are always the framework's own window, even where the desktop offers a
        chooser program of its own (tests). */
    bool desktopChoosers = true;

    /** A text field with two buttons: okText (result 1, Return) and cancelText (result 0, Escape).
        The callback gets the result and the field's text as typed. */
    void promptText (const juce::String& title, const juce::String& message, const juce::String& initialText,
                     const juce::String& okText, const juce::String& cancelText, TextCallback onDone);

    /** Two buttons: okText (result 1, Return) and cancelText (result 0, Escape). */
    void askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& okText, const juce::String& cancelText, ResultCallback onDone);

    /** One button (Return or Escape closes it); onClosed may be empty. */
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& buttonText, std::function<void()> onClosed = {});

    /** Opens a new file chooser in `fileChooser`, replacing (and so closing) one still open,
        whose callback then never runs. The callback gets the chosen files, none when cancelled. */
    void chooseFile (const juce::String& title, const juce::File& initialFile, const juce::String& filePatterns,
                     int chooserFlags, FilesCallback onDone);

    /** Dialogs still waiting for an answer, oldest first. */
    int getNumPending() const noexcept { return (int) open.size(); }

    /** The newest dialog still waiting, or null. */
    const Request* getPending() const noexcept;

    /** The newest dialog's window while it is on screen, else null. */
    juce::AlertWindow* getPendingWindow() const noexcept;

    /** Answers the newest question, message or prompt now (text: what the prompt's field holds).
        False when there is none. */
    bool answer (int result, const juce::String& text = {});

    /** Answers the open file chooser now with these files (none = cancelled). False when none is open. */
    bool answerFiles (const juce::Array<juce::File>& chosen);

    /** The one file chooser; null when none was opened or it was answered headless. */
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    struct OpenDialog
    {
        int id = 0;
        Request request;
        std::unique_ptr<juce::KeyListener> fieldKeys;   // outlives the window it listens to
        juce::Rectangle<int> placed;                    // where it was put, on the screen
        int watchedTicks = 0, settledTicks = 0;
        std::unique_ptr<juce::AlertWindow> window;
        std::function<void (int result, const juce::String& text, const juce::Array<juce::File>& files)> finish;
    };

    void openAlert (Request request, juce::AlertWindow* window,
                    std::function<void (int, const juce::String&, const juce::Array<juce::File>&)> finish);
    void finishDialog (int id, int result, const juce::String* text, const juce::Array<juce::File>& files);

    // Until the newest dialog has stood where it was put for a moment with the focus: a window
    // manager busy with the window's first appearance can leave it elsewhere, or keep the
    // focus on the main window.
    struct Watch : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    void watchNewestDialog();

    juce::Component& owner;
    std::vector<std::unique_ptr<OpenDialog>> open;
    Watch watch;
    int nextId = 1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogHost)
    JUCE_DECLARE_NON_COPYABLE (DialogHost)
};

/** Launches a chooser asynchronously; onDone gets the chosen files (each once, none when
    cancelled) on the message thread when it closes. The framework's own chooser window (shown
    where the desktop offers no chooser of its own) opens with the keys on its file name field, so
    a name typed at once goes there, also before the window manager has moved the focus to it. A
    chooser of several files takes a typed name or path as the others do, and answers with the
    files picked in its list until a key is typed. That window opens centred over the owner's
    window as its dialog, when an owner is given. */
void launchFileChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::Array<juce::File>&)> onDone,
                        juce::Component* owner = nullptr);

} // namespace tezmo::ui
