#include "UI/DialogHost.h"

#include "Platform/WindowState.h"

namespace tezmo::ui
{

namespace
{
    const char* const promptFieldName = "text";

    /** Where the owner's window is on screen. The display's own record first: the framework's
        can lag behind a window manager that has just moved the window into its frame. */
    juce::Rectangle<int> ownerWindowArea (juce::Component& owner)
    {
        auto* top = owner.getTopLevelComponent();
        if (top == nullptr || top->getPeer() == nullptr)
            return {};
        const auto shown = platform::windowBoundsOnScreen (*top);
        return shown.isEmpty() ? top->getScreenBounds()
                               : juce::Desktop::getInstance().getDisplays().physicalToLogical (shown);
    }

    /** Centres the dialog over the owner's window, kept on the screen that shows the window's
        middle. The owner's top-level window becomes the dialog's parent for the window manager,
        which then keeps it in front and lets it take the focus. */
    void placeOverOwner (juce::Component& window, juce::Component& owner)
    {
        const auto area = ownerWindowArea (owner);
        if (area.isEmpty())
            return;

        auto bounds = window.getBounds().withCentre (area.getCentre());
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (area.getCentre()))
            bounds = bounds.constrainedWithin (display->userArea);
        window.setBounds (bounds);

        if (auto* top = owner.getTopLevelComponent())
            platform::markAsModalDialogOf (window, *top);
    }

    /** Keys that reach a dialog outside its field go into the field: those typed before the
        window manager has moved the focus to the dialog (the framework hands them to the modal
        window) and those typed while a button has the focus. Return, Escape and Tab keep their
        meaning for the buttons. A read-only field takes typing only where letTyping makes it
        typeable. */
    class FieldKeys : public juce::KeyListener
    {
    public:
        explicit FieldKeys (juce::Component& f) : field (f) {}

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::escapeKey)
                || key.isKeyCode (juce::KeyPress::tabKey))
                return false;

            if (auto* editor = dynamic_cast<juce::TextEditor*> (&field); editor != nullptr && editor->isReadOnly())
            {
                if (! typesText (key) || ! letTyping())
                    return false;
            }
            else if (field.hasKeyboardFocus (false))
            {
                return false;
            }

            field.grabKeyboardFocus();
            return field.keyPressed (key);
        }

    protected:
        /** A key that would type into a read-only field: true when the field now takes it. */
        virtual bool letTyping() { return false; }

        juce::Component& field;

    private:
        static bool typesText (const juce::KeyPress& key)
        {
            const auto mods = key.getModifiers();
            if (mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
                return false;
            return key.getTextCharacter() >= ' ' || key.isKeyCode (juce::KeyPress::backspaceKey)
                   || key.isKeyCode (juce::KeyPress::deleteKey);
        }
    };

    /** FieldKeys on a chooser's window (owned by the framework): it stays until the window goes,
        then goes with it.

        In a chooser of several files the framework makes the file name field read-only, as it
        answers with the typed name alone while the field can be typed into. Here the field takes
        a typed name or path as in the other choosers, and files picked in the list are still
        the answer: while more than one is picked, the field shows their names read-only (the
        framework then answers with them all); a key typed then starts a name afresh. */
    class ChooserKeys final : private FieldKeys,
                              private juce::FileBrowserListener,
                              private juce::ComponentListener
    {
    public:
        /** severalFiles: the browser of a chooser of several files, whose name field is `target`. */
        static void attach (juce::Component& window, juce::Component& target, juce::FileBrowserComponent* severalFiles)
        {
            auto* keys = new ChooserKeys (target, severalFiles);
            window.addKeyListener (keys);
            window.addComponentListener (keys);
        }

    private:
        ChooserKeys (juce::Component& target, juce::FileBrowserComponent* severalFiles)
            : FieldKeys (target), browser (severalFiles)
        {
            if (auto* list = pickedList())
                list->addListener (this);
        }

        juce::DirectoryContentsDisplayComponent* pickedList() const
        {
            return browser != nullptr ? browser->getDisplayComponent() : nullptr;
        }

        juce::TextEditor* nameField() const { return dynamic_cast<juce::TextEditor*> (&field); }

        // Heard before the browser itself hears of the change (the last listener added hears
        // first), so the browser reads the field's new state when it takes the picked files.
        void selectionChanged() override
        {
            auto* list = pickedList();
            auto* editor = nameField();
            if (list == nullptr || editor == nullptr)
                return;

            int picked = 0;
            for (int i = 0; i < list->getNumSelectedFiles(); ++i)
                if (browser->isFileSuitable (list->getSelectedFile (i)))
                    ++picked;
            editor->setReadOnly (picked > 1);
        }

        bool letTyping() override
        {
            auto* list = pickedList();
            auto* editor = nameField();
            if (list == nullptr || editor == nullptr)
                return false;

            // The typed name replaces the picked files and the names shown for them.
            list->deselectAllFiles();
            editor->setReadOnly (false);
            editor->setText ({}, false);
            return true;
        }

        void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
        void fileDoubleClicked (const juce::File&) override {}
        void browserRootChanged (const juce::File&) override {}

        void componentBeingDeleted (juce::Component& window) override
        {
            if (auto* list = pickedList())
                list->removeListener (this);
            window.removeKeyListener (this);
            window.removeComponentListener (this);
            delete this;
        }

        juce::Component::SafePointer<juce::FileBrowserComponent> browser;
    };

    /** The first component of that type under the parent, depth first, that passes the test. */
    template <typename Type>
    Type* findChildOf (juce::Component& parent, const std::function<bool (Type&)>& wanted = {})
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (! wanted || wanted (*found)))
                return found;
            if (auto* found = findChildOf<Type> (*child, wanted))
                return found;
        }
        return nullptr;
    }

    /** Enter on a path typed in full chooses its file, as Enter on a typed name does. The
        framework's field only opens the file's folder and leaves its name there for a second
        Enter; a path to a folder still opens the folder. */
    void takeTypedPathsAtOnce (juce::FileBrowserComponent& browser, juce::TextEditor& field)
    {
        field.onReturnKey = [takeName = field.onReturnKey, browser = juce::Component::SafePointer<juce::FileBrowserComponent> (&browser),
                             field = juce::Component::SafePointer<juce::TextEditor> (&field)]
        {
            if (! takeName)
                return;
            const bool typedPath = field != nullptr && field->getText().containsChar (juce::File::getSeparatorChar());
            takeName();
            if (! typedPath || field == nullptr || browser == nullptr || field->getText().isEmpty())
                return;

            // Now in its folder with its name in the field: what Enter on the name does.
            const auto file = browser->getRoot().getChildFile (field->getText());
            if (file.existsAsFile() || (browser->isSaveMode() && ! file.isDirectory()))
                takeName();
        };
    }

    /** The framework's chooser window wants the keys for itself and takes them when it opens and
        whenever the window manager focuses it: typed keys then go nowhere. Given up to its file
        name field (the browser's one text box), they stay there, also those typed before the
        window manager has focused the window; where the field takes no typing, they go to its
        list. Escape still cancels: the field would keep it from the window's Cancel button, so
        it passes it on. */
    void giveKeysToTheFileNameField (juce::FileChooserDialogBox& window, int flags)
    {
        auto* browser = findChildOf<juce::FileBrowserComponent> (window);
        if (browser == nullptr)
            return;

        const bool severalFiles = (flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0
                                  && (flags & juce::FileBrowserComponent::filenameBoxIsReadOnly) == 0;
        juce::Component* target = nullptr;
        for (auto* child : browser->getChildren())
        {
            auto* field = dynamic_cast<juce::TextEditor*> (child);
            if (field == nullptr)
                continue;
            if (severalFiles)
                field->setReadOnly (false);
            if (field->isReadOnly())
                continue;

            target = field;
            // Selected on focus, what was typed before the focus came would be typed over.
            field->setSelectAllWhenFocused (false);
            takeTypedPathsAtOnce (*browser, *field);
            auto* cancel = findChildOf<juce::Button> (window, [] (juce::Button& b)
            {
                return b.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
            });
            field->onEscapeKey = [cancel = juce::Component::SafePointer<juce::Button> (cancel)]
            {
                if (cancel != nullptr)
                    cancel->triggerClick();
            };
        }
        if (target == nullptr)
        {
            target = findChildOf<juce::ListBox> (*browser);
            if (target == nullptr)
                return;
        }

        window.setWantsKeyboardFocus (false);
        target->setExplicitFocusOrder (1);
        target->grabKeyboardFocus();
        ChooserKeys::attach (window, *target, severalFiles && dynamic_cast<juce::TextEditor*> (target) != nullptr ? browser : nullptr);
    }

    DialogHost::Request makeRequest (DialogHost::Kind kind, juce::MessageBoxIconType icon, const juce::String& title,
                                     const juce::String& message, juce::StringArray buttons)
    {
        DialogHost::Request request;
        request.kind = kind;
        request.icon = icon;
        request.title = title;
        request.message = message;
        request.buttons = std::move (buttons);
        return request;
    }
}

DialogHost::DialogHost (juce::Component& ownerComponent) : owner (ownerComponent)
{
    watch.tick = [this] { watchNewestDialog(); };
}

DialogHost::~DialogHost()
{
    watch.stopTimer();
    // Windows still open close with their host; the framework's late "cancelled" notice finds
    // the host gone and calls nobody.
    masterReference.clear();
    open.clear();
    fileChooser.reset();
}

const DialogHost::Request* DialogHost::getPending() const noexcept
{
    return open.empty() ? nullptr : &open.back()->request;
}

juce::AlertWindow* DialogHost::getPendingWindow() const noexcept
{
    return open.empty() ? nullptr : open.back()->window.get();
}

void DialogHost::openAlert (Request request, juce::AlertWindow* window,
                            std::function<void (int, const juce::String&, const juce::Array<juce::File>&)> finish)
{
    auto entry = std::make_unique<OpenDialog>();
    entry->id = nextId++;
    entry->request = std::move (request);
    entry->window.reset (window);
    entry->finish = std::move (finish);

    if (showWindows && window != nullptr)
    {
        placeOverOwner (*window, owner);

        if (auto* field = window->getTextEditor (promptFieldName))
        {
            // The field first in the focus order (the framework puts buttons first), so the
            // dialog hands it the focus whenever the dialog's window gets it; its text selected
            // once, so the first key replaces it, not again when the focus comes back.
            field->setExplicitFocusOrder (1);
            field->setSelectAllWhenFocused (false);
            field->selectAll();
            entry->fieldKeys = std::make_unique<FieldKeys> (*field);
            window->addKeyListener (entry->fieldKeys.get());
        }

        const int id = entry->id;
        window->enterModalState (true, juce::ModalCallbackFunction::create (
            [weak = juce::WeakReference<DialogHost> (this), id] (int result)
            {
                if (weak != nullptr)
                    weak->finishDialog (id, result, nullptr, {});
            }), false);
        platform::showInPlace (*window);

        entry->placed = window->getBounds();
        watch.startTimer (20);
    }
    else
    {
        entry->window.reset();
    }

    open.push_back (std::move (entry));
}

void DialogHost::watchNewestDialog()
{
    constexpr int settledAfter = 10, givenUpAfter = 250;   // ticks of 20 ms
    auto* d = open.empty() ? nullptr : open.back().get();
    if (d == nullptr || d->window == nullptr || ++d->watchedTicks > givenUpAfter)
    {
        watch.stopTimer();
        return;
    }

    auto& window = *d->window;
    if (! platform::isWindowOnScreen (window))
        return;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto shown = platform::windowBoundsOnScreen (window);
    const auto wanted = displays.logicalToPhysical (d->placed);
    const bool inPlace = shown.isEmpty() || shown.getPosition() == wanted.getPosition();
    if (! inPlace)
        platform::moveWindowOnScreen (window, wanted.getPosition());

    // Only while this program has the focus: never taken from another one.
    auto* peer = window.getPeer();
    const bool focused = peer == nullptr || peer->isFocused();
    if (! focused && juce::Process::isForegroundProcess() && d->watchedTicks % 10 == 0)
        window.toFront (true);

    d->settledTicks = inPlace && focused ? d->settledTicks + 1 : 0;
    if (d->settledTicks >= settledAfter)
        watch.stopTimer();
}

void DialogHost::finishDialog (int id, int result, const juce::String* text, const juce::Array<juce::File>& files)
{
    const auto found = std::find_if (open.begin(), open.end(), [id] (const auto& d) { return d->id == id; });
    if (found == open.end())
        return;

    // Out of the list before the callback, which may open the next dialog.
    auto entry = std::move (*found);
    open.erase (found);

    juce::String typed = text != nullptr ? *text : entry->request.text;
    if (text == nullptr && entry->window != nullptr && entry->request.kind == Kind::textPrompt)
        typed = entry->window->getTextEditorContents (promptFieldName);

    if (entry->finish)
        entry->finish (result, typed, files);

    // The window goes last, after the callback has read what it needs.
    entry.reset();
}

void DialogHost::promptText (const juce::String& title, const juce::String& message, const juce::String& initialText,
                             const juce::String& okText, const juce::String& cancelText, TextCallback onDone)
{
    auto request = makeRequest (Kind::textPrompt, juce::MessageBoxIconType::NoIcon, title, message, { okText, cancelText });
    request.text = initialText;

    juce::AlertWindow* window = nullptr;
    if (showWindows)
    {
        window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &owner);
        window->addTextEditor (promptFieldName, initialText, {}, false);
        window->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    openAlert (std::move (request), window,
               [onDone = std::move (onDone)] (int result, const juce::String& text, const juce::Array<juce::File>&)
               {
                   if (onDone)
                       onDone (result, text);
               });
}

void DialogHost::askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText, ResultCallback onDone)
{
    auto request = makeRequest (Kind::question, icon, title, message, { okText, cancelText });

    // The framework's own two-button box: first button 1 on Return, second 0 on Escape.
    auto* window = showWindows ? owner.getLookAndFeel().createAlertWindow (title, message, okText, cancelText, {},
                                                                           icon, 2, &owner)
                               : nullptr;

    openAlert (std::move (request), window,
               [onDone = std::move (onDone)] (int result, const juce::String&, const juce::Array<juce::File>&)
               {
                   if (onDone)
                       onDone (result);
               });
}

void DialogHost::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& buttonText, std::function<void()> onClosed)
{
    auto request = makeRequest (Kind::message, icon, title, message, { buttonText });

    auto* window = showWindows ? owner.getLookAndFeel().createAlertWindow (title, message, buttonText, {}, {},
                                                                           icon, 1, &owner)
                               : nullptr;

    openAlert (std::move (request), window,
               [onClosed = std::move (onClosed)] (int, const juce::String&, const juce::Array<juce::File>&)
               {
                   if (onClosed)
                       onClosed();
               });
}

void DialogHost::chooseFile (const juce::String& title, const juce::File& initialFile, const juce::String& filePatterns,
                             int chooserFlags, FilesCallback onDone)
{
    // One chooser at a time: the one still open is forgotten and closed.
    open.erase (std::remove_if (open.begin(), open.end(),
                                [] (const auto& d) { return d->request.kind == Kind::fileChooser; }),
                open.end());
    fileChooser.reset();

    auto entry = std::make_unique<OpenDialog>();
    entry->id = nextId++;
    entry->request = makeRequest (Kind::fileChooser, juce::MessageBoxIconType::NoIcon, title, {}, {});
    entry->request.initialFile = initialFile;
    entry->request.filePatterns = filePatterns;
    entry->request.chooserFlags = chooserFlags;
    entry->finish = [onDone = std::move (onDone)] (int, const juce::String&, const juce::Array<juce::File>& files)
    {
        if (onDone)
            onDone (files);
    };

    const int id = entry->id;
    open.push_back (std::move (entry));

    if (showWindows)
    {
        fileChooser = std::make_unique<juce::FileChooser> (title, initialFile, filePatterns, desktopChoosers);
        launchFileChooser (*fileChooser, chooserFlags, [weak = juce::WeakReference<DialogHost> (this), id] (const juce::Array<juce::File>& chosen)
        {
            if (weak != nullptr)
                weak->finishDialog (id, 0, nullptr, chosen);
        }, &owner);
    }
}

bool DialogHost::answer (int result, const juce::String& text)
{
    for (auto it = open.rbegin(); it != open.rend(); ++it)
    {
        if ((*it)->request.kind != Kind::fileChooser)
        {
            finishDialog ((*it)->id, result, &text, {});
            return true;
        }
    }
    return false;
}

bool DialogHost::answerFiles (const juce::Array<juce::File>& chosen)
{
    for (const auto& d : open)
    {
        if (d->request.kind == Kind::fileChooser)
        {
            // Answered for the user: a chooser still on screen closes (after the callback, which
            // may open the next one).
            const auto closing = std::move (fileChooser);
            finishDialog (d->id, 0, nullptr, chosen);
            return true;
        }
    }
    return false;
}

void launchFileChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::Array<juce::File>&)> onDone,
                        juce::Component* owner)
{
    chooser.launchAsync (flags, [onDone = std::move (onDone)] (const juce::FileChooser& closed)
    {
        // A name typed after several files were picked is answered once for each of them.
        juce::Array<juce::File> chosen;
        for (const auto& file : closed.getResults())
            chosen.addIfNotAlreadyThere (file);
        if (onDone)
            onDone (chosen);
    });

    // The framework's own window is modal from its launch on; a desktop's chooser is another
    // program and looks after its own keys.
    if (auto* window = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        // The framework centres it over whichever of the program's windows it takes as active,
        // or on the screen when none is; it is the owner's dialog.
        if (owner != nullptr)
            placeOverOwner (*window, *owner);
        platform::showInPlace (*window);
        giveKeysToTheFileNameField (*window, flags);
    }
}

} // namespace tezmo::ui
