/*
 * Builds the support popup's content and the window that holds it. The content stacks three labels
 * in one area, with the No/Back pair and the Sure/Confirm pair each sharing one row slot.
 * showQuestion switches between the question pane and the confirmation pane, and Sure swaps the
 * question for the copied notice. Sure copies the invite link and calls onDone 1.1 s later if the
 * content still exists, while Confirm calls onConfirm. The window wires both callbacks to dismiss,
 * which hides it and runs onClose at most once.
 */
#include "UI/SupportPopup.h"

#include "UI/LookAndFeel.h"
#include "UI/ThemePalette.h"

namespace tezmo::ui
{

SupportPopupContent::SupportPopupContent()
{
    questionText.setText (juce::String ("Hey little buddy.\n\n")
                              + "Using this app is easy, making it isn't. I'm not asking for money, but could you show your "
                                "support by joining the Discord and dropping a line in the #rep channel? Just saying it "
                                "works, or a quick \"+REP\", helps me and helps you.",
                          juce::dontSendNotification);
    confirmationText.setText ("Okay. If you confirm, this popup will never show again.", juce::dontSendNotification);
    copiedNotice.setText ("Discord invite link copied to clipboard!", juce::dontSendNotification);

    // The labels are added hidden (addChildComponent), so only what showQuestion or Sure makes
    // visible appears, even though all three get the same bounds.
    for (auto* label : { &questionText, &confirmationText, &copiedNotice })
    {
        label->setFont (juce::Font (14.5f, juce::Font::plain));
        setTextRole (*label, TextRole::text);
        label->setJustificationType (juce::Justification::topLeft);
        addChildComponent (*label);
    }
    // The notice stands alone in its pane, so it is centred, unlike the two texts, which read from
    // the top left.
    copiedNotice.setJustificationType (juce::Justification::centred);

    sureButton.getProperties().set ("primary", true);
    confirmButton.getProperties().set ("danger", true);
    for (auto* button : { &sureButton, &noButton, &confirmButton, &backButton })
        addChildComponent (*button);

    // The popup opens on the question pane, and the notice stays hidden until Sure is pressed.
    showQuestion (true);

    sureButton.onClick = [this]
    {
        juce::SystemClipboard::copyTextToClipboard (communityInviteUrl);
        for (auto* c : std::initializer_list<juce::Component*> { &questionText, &sureButton, &noButton })
            c->setVisible (false);
        copiedNotice.setVisible (true);

        // The SafePointer turns null if the content is deleted before the delay ends, and onDone
        // is then skipped.
        juce::Timer::callAfterDelay (1100, [safe = juce::Component::SafePointer<SupportPopupContent> (this)]
        {
            if (safe != nullptr && safe->onDone)
                safe->onDone();
        });
    };
    noButton.onClick = [this] { showQuestion (false); };
    backButton.onClick = [this] { showQuestion (true); };
    confirmButton.onClick = [this]
    {
        if (onConfirm)
            onConfirm();
    };
}

void SupportPopupContent::showQuestion (bool question)
{
    for (auto* c : std::initializer_list<juce::Component*> { &questionText, &sureButton, &noButton })
        c->setVisible (question);
    for (auto* c : std::initializer_list<juce::Component*> { &confirmationText, &confirmButton, &backButton })
        c->setVisible (! question);
}

void SupportPopupContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (ThemePalette::getCurrent().bg));
}

void SupportPopupContent::resized()
{
    // The content keeps a 20 px margin on each side, clamped so a tiny size gives an empty area
    // rather than a negative one.
    const int w = juce::jmax (0, getWidth() - 40), h = juce::jmax (0, getHeight() - 40);
    auto area = juce::Rectangle<int> (20, 20, w, h);

    auto row = area.removeFromBottom (juce::jmin (h, 36));
    area.removeFromBottom (juce::jmin (area.getHeight(), 10));

    for (auto* label : { &questionText, &confirmationText, &copiedNotice })
        label->setBounds (area);

    // The two buttons split the row around a 12 px gap; for example, w = 400 gives the left button
    // 194 px and the right button the remaining 194 px.
    const auto left = row.removeFromLeft (juce::jmin (w, w / 2 - 6));
    row.removeFromLeft (juce::jmin (row.getWidth(), 12));
    noButton.setBounds (left);
    backButton.setBounds (left);
    sureButton.setBounds (row);
    confirmButton.setBounds (row);
}

//==============================================================================
SupportPopupWindow::SupportPopupWindow()
    : juce::DocumentWindow ("Got a sec?", juce::Colour (ThemePalette::getCurrent().bg),
                            juce::DocumentWindow::closeButton, false)
{
    // The raw pointer is kept for getContent, while the window owns and deletes the content.
    content = new SupportPopupContent();
    content->onDone = [this] { dismiss(); };
    content->onConfirm = [this] { dismiss(); };

    setContentOwned (content, false);
    // Changing the title bar, the resizability or the place above other windows of a window
    // already on the desktop makes the window again and shows it at once, at its smallest size:
    // all are set, and the place, before it goes on the desktop, hidden until it is shown.
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setAlwaysOnTop (true);
    // Centred on the main screen; with no screen known (no display) it only takes its size.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (440, 270);
    else
        setSize (440, 270);
    // With placeOnDesktop off, the window is built and works but never reaches the screen.
    if (placeOnDesktop)
        addToDesktop();
}

void SupportPopupWindow::dismiss()
{
    // The window hides even when onClose has already run, so a repeated close only hides it.
    setVisible (false);
    if (onClose)
    {
        // Moved out first: a second close request finds it empty and only hides the window.
        auto callback = std::move (onClose);
        onClose = nullptr;
        callback();
    }
}

} // namespace tezmo::ui
