#pragma once

#include <JuceHeader.h>
#include <functional>

namespace tezmo::ui
{

/** The community chat server's invitation, shared by the sidebar's support button and the popup. */
inline constexpr const char* communityInviteUrl = "https://discord.gg/tezmo";

/** The popup's content: a question pane ("Sure" / "No"), a confirmation pane ("Confirm" / "Back")
    and the notice shown after the link was copied. Only one of them is visible at a time. */
class SupportPopupContent : public juce::Component
{
public:
    SupportPopupContent();

    /** Called 1,100 ms after "Sure" copied the link, while the content still exists. */
    std::function<void()> onDone;
    /** Called by "Confirm". */
    std::function<void()> onConfirm;

    juce::Label questionText, confirmationText, copiedNotice;
    juce::TextButton sureButton { "Sure" }, noButton { "No" }, confirmButton { "Confirm" }, backButton { "Back" };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showQuestion (bool question);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportPopupContent)
};

/** The always-on-top "Got a sec?" window. Every way of ending it (the link copied, the refusal
    confirmed, the close button) hides it and runs onClose once. */
class SupportPopupWindow : public juce::DocumentWindow
{
public:
    SupportPopupWindow();

    /** Run once, by the first dismissal. */
    std::function<void()> onClose;

    /** Hides the window and runs the close callback, if still set, once. */
    void dismiss();
    void closeButtonPressed() override { dismiss(); }

    SupportPopupContent& getContent() { return *content; }

    /** Whether new popups go on the screen. Tests whose display cannot take extra windows switch
        it off; the window then exists and works, unseen. */
    static inline bool placeOnDesktop = true;

private:
    SupportPopupContent* content = nullptr; // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportPopupWindow)
};

} // namespace tezmo::ui
