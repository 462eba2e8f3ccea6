#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "App/MainComponent.h"
#include "App/QuickPresets.h"
#include "App/SaveStore.h"
#include "Themes/RefusedFiles.h"
#include "FreshWorkingDirectory.h"
#include "MainComponentTestAccess.h"
#include "PumpUntil.h"

namespace
{
    using Rect = juce::Rectangle<int>;
    using tezmo::test::pumpUntil;

    class MainLayoutTest : public tezmo::test::MainComponentFixture
    {
    protected:
        static int visibleCount (const std::array<tezmo::ui::SmoothViewport*, 8>& viewports)
        {
            int n = 0;
            for (auto* v : viewports)
                n += v->isVisible() ? 1 : 0;
            return n;
        }
    };
}

TEST_F (MainLayoutTest, SidebarStacksItsRowsFromTheTop)
{
    ASSERT_EQ (main->getBounds(), Rect (0, 0, 1280, 860));

    const std::vector<std::pair<const char*, Rect>> expected {
        { "title", { 20, 20, 260, 40 } },           { "microphoneLabel", { 20, 116, 260, 16 } },
        { "microphoneCombo", { 20, 132, 260, 34 } }, { "monitorCombo", { 20, 256, 260, 34 } },
        { "monitorVolume", { 20, 302, 260, 24 } },   { "deviceStatus", { 20, 338, 260, 44 } },
        { "refresh", { 20, 386, 260, 32 } },         { "engine", { 20, 432, 260, 40 } },
        { "cpu", { 20, 480, 260, 16 } },             { "micMonitor", { 20, 504, 260, 26 } },
        { "vu", { 20, 542, 260, 14 } },              { "dotVu", { 20, 556, 260, 18 } },
        { "quickPreset", { 20, 608, 260, 34 } },
        { "quickSong", { 20, 674, 260, 34 } },       { "stopSong", { 20, 720, 260, 30 } },
        { "support", { 20, 764, 260, 34 } },
    };
    for (const auto& [name, bounds] : expected)
        EXPECT_EQ (access->sidebarControl (name)->getBounds(), bounds) << name;

    // Narrower than the sidebar: the sidebar keeps its margins, the rest gets nothing.
    main->setSize (250, 860);
    EXPECT_EQ (access->sidebarControl ("engine")->getBounds(), Rect (20, 432, 210, 40));
    for (auto* tab : access->tabs())
        EXPECT_EQ (tab->getWidth(), 0);
    EXPECT_EQ (access->viewports()[1]->getBounds(), Rect (268, 76, 0, 766));

    // A short window: rows below the bottom get no height.
    main->setSize (1280, 500);
    EXPECT_EQ (access->sidebarControl ("stopSong")->getHeight(), 0);
    EXPECT_EQ (access->sidebarControl ("engine")->getBounds(), Rect (20, 432, 260, 40));
}

TEST_F (MainLayoutTest, HeaderRowTakesButtonsFromTheRightAndSkipsHiddenOnes)
{
    auto tabs = access->tabs();
    // Visualizer (3) and Themes (6) are hidden outside Advanced Mode and take no room.
    EXPECT_FALSE (tabs[3]->isVisible());
    EXPECT_FALSE (tabs[6]->isVisible());

    const std::vector<std::pair<int, Rect>> expected {
        { 4, { 1190, 18, 72, 44 } }, { 2, { 1102, 18, 82, 44 } }, { 5, { 1024, 18, 72, 44 } },
        { 0, { 936, 18, 82, 44 } },  { 1, { 848, 18, 82, 44 } },  { 7, { 780, 18, 62, 44 } },
    };
    for (const auto& [index, bounds] : expected)
        EXPECT_EQ (tabs[(size_t) index]->getBounds(), bounds) << "tab " << index;
    EXPECT_EQ (access->header().stopAllSoundsButton.getBounds(), Rect (636, 18, 130, 44));
    EXPECT_EQ (access->header().importButton.getBounds(), Rect (544, 18, 80, 44));
    EXPECT_EQ (access->header().searchBox.getBounds(), Rect (318, 18, 214, 44));

    // Pages fill the area below the header; the Board's grid sits below its selector and row.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ (access->viewports()[(size_t) i]->getBounds(), Rect (318, 76, 944, 766)) << i;
    // The Board: selector 56 and gap 10, Tab Echo 64 and gap 10, playback row 28 and gap 10.
    const auto inMain = [this] (juce::Component& c) { return main->getLocalArea (c.getParentComponent(), c.getBounds()); };
    EXPECT_EQ (inMain (access->tabEchoPanel()), Rect (318, 142, 944, 64));
    EXPECT_EQ (inMain (*access->viewports()[0]), Rect (318, 254, 944, 588));

    // Off the Board the Import button is hidden and the search box grows into its place.
    main->selectTab (1);
    EXPECT_EQ (access->header().searchBox.getBounds(), Rect (318, 18, 306, 44));

    // At 700 wide the buttons run out of room: FX Rack gets what is left, the rest nothing.
    main->setSize (700, 860);
    EXPECT_EQ (tabs[4]->getBounds(), Rect (610, 18, 72, 44));
    EXPECT_EQ (tabs[1]->getBounds(), Rect (318, 18, 32, 44));
    EXPECT_EQ (tabs[7]->getWidth(), 0);
    EXPECT_EQ (access->header().searchBox.getWidth(), 0);

    // The FX Rack content follows its frame's width, less the vertical scroll bar.
    EXPECT_EQ (access->fxRack().getWidth(), access->viewports()[1]->getWidth() - 10);
    EXPECT_EQ (access->fxRack().getParentComponent()->getParentComponent(), access->viewports()[1]);
}

TEST_F (MainLayoutTest, SelectTabShowsExactlyOnePageAndTicksExactlyOneButton)
{
    EXPECT_EQ (main->getCurrentTab(), 0);

    for (int index : { 0, 1, 2, 3, 4, 5, 6, 7, 1, 1, -1, 8, 42, 0 })
    {
        main->selectTab (index);
        const bool inRange = index >= 0 && index < 8;
        EXPECT_EQ (main->getCurrentTab(), index);
        EXPECT_EQ (visibleCount (access->viewports()), inRange ? 1 : 0) << index;
        int ticked = 0;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (access->viewports()[(size_t) i]->isVisible(), i == index) << index << " page " << i;
            EXPECT_EQ (access->tabs()[(size_t) i]->getToggleState(), i == index) << index << " button " << i;
            ticked += access->tabs()[(size_t) i]->getToggleState() ? 1 : 0;
        }
        EXPECT_EQ (ticked, inRange ? 1 : 0);
        EXPECT_EQ (access->header().importButton.isVisible(), index == 0);
    }

    // Clicking a tab button selects its page.
    access->tabs()[5]->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return main->getCurrentTab() == 5; })) << main->getCurrentTab();
    EXPECT_TRUE (access->viewports()[5]->isVisible());
}

TEST (QuickPresets, StoreTheCommonResetThenTheirRow)
{
    using tezmo::FxParams;
    struct Case
    {
        std::vector<const char*> sequence;
        std::map<juce::String, float> expected;
    };
    const std::vector<Case> cases {
        { { "Robot" }, { { "bitcrush", 6.0f }, { "chorusMix", 0.15f }, { "eqMid", -3.0f }, { "pitch", 0.0f },
                         { "reverbMix", 0.0f }, { "eqLo", 0.0f }, { "compRatio", 4.0f } } },
        { { "Deep Voice" }, { { "pitch", -5.0f }, { "eqLo", 4.0f }, { "compRatio", 3.0f }, { "bitcrush", 0.0f } } },
        { { "Chipmunk" }, { { "pitch", 7.0f }, { "eqHi", 3.0f }, { "eqLo", 0.0f } } },
        { { "Radio" }, { { "eqLo", -12.0f }, { "eqHi", -6.0f }, { "distortion", 0.15f }, { "bitcrush", 10.0f } } },
        // The ratio is not reset: it outlives every later quick preset.
        { { "Deep Voice", "Clean" }, { { "compRatio", 3.0f }, { "pitch", 0.0f }, { "eqLo", 0.0f } } },
        { { "Deep Voice", "Robot" }, { { "compRatio", 3.0f }, { "pitch", 0.0f }, { "bitcrush", 6.0f } } },
        // An unknown name stores only the reset.
        { { "robot" }, { { "bitcrush", 0.0f }, { "chorusMix", 0.0f }, { "phaserMix", 0.0f }, { "tremoloDepth", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        FxParams params;
        // Dirty every field of the reset and a few others.
        for (auto* key : { "pitch", "distortion", "bitcrush", "reverbMix", "chorusMix", "eqLo", "eqMid", "eqHi",
                           "tremoloDepth", "phaserMix", "delayMix" })
            params.findFloat (key)->store (0.5f);

        for (auto* name : c.sequence)
            tezmo::applyQuickPreset (params, name);

        const auto label = juce::StringArray (c.sequence.data(), (int) c.sequence.size()).joinIntoString (", ");
        for (const auto& [key, value] : c.expected)
            EXPECT_FLOAT_EQ (params.findFloat (key)->load(), value) << label << ": " << key;
        EXPECT_FLOAT_EQ (params.delayMix.load(), 0.5f) << label; // outside the reset
    }
}

TEST_F (MainLayoutTest, QuickPresetComboStoresThePresetAndMovesTheRack)
{
    auto& combo = access->sidebar().quickPresetCombo;
    EXPECT_EQ (combo.getText(), "Clean");
    EXPECT_EQ (combo.getNumItems(), 5);

    access->params().eqMid.store (5.0f);
    combo.setText ("Robot", juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (access->params().bitcrush.load(), 6.0f);
    EXPECT_FLOAT_EQ (access->params().chorusMix.load(), 0.15f);
    EXPECT_FLOAT_EQ (access->params().eqMid.load(), -3.0f);

    const auto* control = access->fxRack().findControl ("bitcrush");
    ASSERT_NE (control, nullptr);
    ASSERT_NE (control->slider, nullptr);
    EXPECT_DOUBLE_EQ (control->slider->getValue(), 6.0);
}

TEST_F (MainLayoutTest, LanguageFileRelabelsButtonsAndEngineButtonFollowsTheEngine)
{
    ASSERT_TRUE (access->folders().languages.getChildFile ("test.lang.json").replaceWithText (juce::String (juce::CharPointer_UTF8 (
        R"({ "name": "Testish", "strings": { "boardTab": "Tafel", "fxRackTab": "", "stopAllSounds": "Alles stoppen",
             "fxReset": "Zurücksetzen", "startEngine": "Motor starten" } })"))));
    access->languages().reloadUserLanguages (access->folders().languages);
    ASSERT_TRUE (access->languages().setLanguage ("Testish"));
    main->applyTranslations();

    EXPECT_EQ (access->tabs()[0]->getButtonText(), "Tafel");
    EXPECT_EQ (access->tabs()[1]->getButtonText(), "FX Rack");  // empty text: English
    EXPECT_EQ (access->tabs()[2]->getButtonText(), "Settings"); // untranslated: English
    EXPECT_EQ (access->header().stopAllSoundsButton.getButtonText(), "Alles stoppen");
    EXPECT_EQ (access->fxRack().resetFxButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("Zur\xc3\xbc" "cksetzen")));
    EXPECT_EQ (access->languages().translate ("noSuchButton"), "noSuchButton");

    // The engine button says what a click does, whatever the language.
    auto& engine = access->sidebar().engineButton;
    EXPECT_EQ (engine.getButtonText(), "Stop Engine");
    main->toggleEngine();
    EXPECT_EQ (engine.getButtonText(), "Motor starten");
    main->applyTranslations();
    EXPECT_EQ (engine.getButtonText(), "Motor starten");
    main->toggleEngine();
    EXPECT_EQ (engine.getButtonText(), "Stop Engine");
    main->applyTranslations();
    EXPECT_EQ (engine.getButtonText(), "Stop Engine");
}

TEST_F (MainLayoutTest, ToastIsCentredAndFreedByItsTimerOrWithTheWindow)
{
    const auto findToast = [this] (const juce::String& text) -> juce::Label*
    {
        for (auto* child : main->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
                return label;
        return nullptr;
    };

    main->showToast ("short", 420, 20);
    juce::Component::SafePointer<juce::Label> shortToast (findToast ("short"));
    ASSERT_NE (shortToast.getComponent(), nullptr);
    EXPECT_EQ (shortToast->getBounds(), Rect (430, 410, 420, 40));
    // In front of every other child but the tooltip window, which stays on top.
    const auto& children = main->getChildren();
    for (int i = main->getIndexOfChildComponent (shortToast) + 1; i < children.size(); ++i)
        EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (children[i]), nullptr) << i;
    EXPECT_TRUE (pumpUntil ([&] { return shortToast == nullptr; }));

    // A window too narrow for a toast shows nothing, and the toast still goes away.
    main->setSize (30, 860);
    main->showToast ("narrow", 420, 60000);
    juce::Component::SafePointer<juce::Label> narrow (findToast ("narrow"));
    ASSERT_NE (narrow.getComponent(), nullptr);
    EXPECT_EQ (narrow->getWidth(), 0);

    // Pending when the window goes away: freed with it, timer and all (a timer of its own, not
    // one left running in the framework's timer list).
    auto* narrowToast = dynamic_cast<tezmo::ui::Toast*> (narrow.getComponent());
    ASSERT_NE (narrowToast, nullptr);
    EXPECT_TRUE (narrowToast->isTimerRunning());
    main.reset();
    access.reset();
    EXPECT_EQ (narrow.getComponent(), nullptr);
}

// A notice that a later one makes needless (a file "stays as it is until saved", then "is kept
// as ...") is withdrawn: while it waits for the window, and on the window too, on screen or
// waiting for its place there. The others stay.
TEST_F (MainLayoutTest, AWithdrawnNoticeLeavesTheWindow)
{
    tezmo::ui::WaitingFailureToasts failuresBeforeTheWindow;
    main->addToDesktop (0);
    main->setVisible (true);

    const juce::String start ("The file stays as it is until the soundboards are next saved."), early ("Told early.");
    for (const auto& text : { early, start, juce::String ("B"), juce::String ("C") })
        tezmo::ui::showFailureToast (text);
    tezmo::ui::withdrawFailureToast (early);
    failuresBeforeTheWindow.showOnMainWindow();

    const auto onWindow = [this]
    {
        juce::StringArray texts;
        for (auto* child : main->getChildren())
            if (auto* toast = dynamic_cast<tezmo::ui::Toast*> (child))
                texts.add (toast->getToldText());
        return texts;
    };
    ASSERT_EQ (onWindow(), juce::StringArray (start, "B", "C")) << onWindow().joinIntoString ("|");

    // One more waits for a place, told twice; it and then the start's notice are withdrawn.
    tezmo::ui::showFailureToast ("D");
    tezmo::ui::showFailureToast ("D");
    tezmo::ui::withdrawFailureToast ("D");
    tezmo::ui::withdrawFailureToast (start);
    tezmo::ui::showFailureToast ("It is kept as tezmo_soundboard.json.kept2.");
    EXPECT_EQ (onWindow(), juce::StringArray ("B", "C", "It is kept as tezmo_soundboard.json.kept2."))
        << onWindow().joinIntoString ("|");
    EXPECT_EQ (access->toasts().size(), 3u);
    main->removeFromDesktop();
}

TEST_F (MainLayoutTest, SoundboardDocumentIsReadAtStartAndSavedOnEveryChange)
{
    main.reset();
    access.reset();

    const auto work = juce::File::getCurrentWorkingDirectory();
    const auto recording = work.getChildFile ("saved_recordings/rec_0_1.wav");
    recording.getParentDirectory().createDirectory();
    {
        juce::AudioBuffer<float> tone (2, 441);
        tone.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (recording), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }
    const auto saveFile = work.getChildFile ("tezmo_soundboard.json");
    ASSERT_TRUE (saveFile.replaceWithText (
        R"({"soundboardConfig": {"activeBoard": 1, "boards": [{"name": "One"}, {"name": "Two", "slots": {"5": {"hotkey": "f9"}}}]}})"));

    main = std::make_unique<MainComponent> (nullptr);
    main->start();
    access = std::make_unique<MainComponentTestAccess> (MainComponentTestAccess { *main });
    auto& soundboard = access->soundboard();
    ASSERT_EQ (soundboard.boards.size(), 2u);
    EXPECT_EQ (soundboard.activeBoard, 1);
    EXPECT_EQ (soundboard.liveSlots[5].hotkey, "f9");
    // The new recording comes in once the start-up decoding delivers it.
    EXPECT_TRUE (tezmo::test::pumpUntil ([&] { return soundboard.liveSlots[0].buffer != nullptr; }));
    EXPECT_EQ (soundboard.liveSlots[0].path, recording.getFullPathName());

    // A change saves the whole document.
    soundboard.liveSlots[7].hotkey = "f10";
    soundboard.onChanged();
    const auto saved = tezmo::SaveStore::parseSaveText (saveFile.loadFileAsString());
    ASSERT_NE (saved, nullptr);
    const auto slots = saved->getProperty ("soundboardConfig")["boards"][1]["slots"];
    EXPECT_EQ (slots["0"]["path"].toString(), recording.getFullPathName());
    EXPECT_EQ (slots["7"]["hotkey"].toString(), "f10");
}

namespace
{
    /** A window of the program's start-up size with its notice stack; paint() draws it once, as
        the screen would, which is when a notice's time on screen starts. */
    struct NoticeWindow
    {
        NoticeWindow() { owner.setSize (1280, 860); }

        void paint()
        {
            juce::Image image (juce::Image::ARGB, owner.getWidth(), owner.getHeight(), true);
            juce::Graphics g (image);
            owner.paintEntireComponent (g, false);
        }

        juce::Component owner;
        tezmo::ui::ToastStack stack { owner };
    };
}

TEST (ToastStack, NoticesShowEveryLineBelowACentredDialogAndCountOnlyOnScreen)
{
    NoticeWindow window;
    auto& owner = window.owner;
    auto& stack = window.stack;

    // The longest notice the program gives, then a short one.
    const auto longText = tezmo::SaveStore::tooLargeToShowMessage ("soundboardConfig", "tezmo_soundboard.json");
    stack.showNotice (longText, 560, 4000);
    stack.showNotice ("Not saved.", 560, 4000);
    ASSERT_EQ (stack.shown.size(), 2u);
    auto& first = *stack.shown[0];
    auto& second = *stack.shown[1];

    // Every line of it (not the one-line toast's 40 pixels, which cut it short), below the middle
    // of the window, where the support popup or another dialog centred on the window would hide
    // it; the later one above it.
    EXPECT_EQ (first.getWidth(), 560);
    EXPECT_EQ (first.getHeight(), tezmo::ui::Toast::heightFor (longText, 560));
    EXPECT_GT (first.getHeight(), 60);
    EXPECT_GT (second.getY(), 860 / 2 + 150);
    EXPECT_LE (second.getBottom(), first.getY());
    EXPECT_EQ (first.getX(), (1280 - 560) / 2);

    // Its time runs only once it is on screen (painted).
    EXPECT_FALSE (first.isTimerRunning());
    {
        juce::Image image (juce::Image::ARGB, owner.getWidth(), owner.getHeight(), true);
        juce::Graphics g (image);
        owner.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (first.isTimerRunning());

    // A click puts it away, and the one above moves down into its place.
    const auto bottomBefore = first.getBottom();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &first, &first, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    first.mouseUp (click);
    ASSERT_EQ (stack.shown.size(), 1u);
    EXPECT_EQ (stack.shown[0]->getBottom(), bottomBefore);
    EXPECT_EQ (owner.getNumChildComponents(), 1);
}

// A notice that shortens the paths it names (refused themes in a folder with a long name, listed
// in a file in the working folder) has its whole text as its tooltip; a right click, which offers
// to copy the text or open the folders it names, leaves it up. A notice shown whole needs no
// tooltip.
TEST (ToastStack, AShortenedNoticeIsWholeInItsTooltipAndARightClickLeavesItUp)
{
    const tezmo::test::FreshWorkingDirectory work;
    NoticeWindow window;
    auto& stack = window.stack;
    // The working folder, where the list file is written, has a long path too.
    const auto workFolder = work.folder.getChildFile (juce::String::repeatedString ("a_rather_long_folder_name/", 6) + "tezmo");
    ASSERT_TRUE (workFolder.createDirectory() && workFolder.setAsCurrentWorkingDirectory());
    const auto themesFolder = workFolder.getChildFile (juce::String::repeatedString ("another_long_folder_name/", 8) + "themes");
    ASSERT_TRUE (themesFolder.createDirectory());
    std::vector<tezmo::RefusedFiles::Refused> refused;
    for (int i = 1; i <= 40; ++i)
        refused.push_back ({ themesFolder.getChildFile ("Neon Night " + juce::String (i) + ".theme.json"), tezmo::JsonRefusal::tooLarge });
    const tezmo::RefusedFiles themes ("Theme", "Themes", "tezmo_refused_themes.txt");
    const auto text = themes.notice (refused);
    ASSERT_TRUE (themes.listFile().replaceWithText ("listed"));
    stack.showNotice (text, 560, 4000);
    stack.showNotice ("Not saved.", 560, 4000);
    ASSERT_EQ (stack.shown.size(), 2u);
    auto& shortened = *stack.shown[0];
    auto& whole = *stack.shown[1];
    const auto wholeText = text.replaceCharacter ((juce::juce_wchar) 0xa0, ' ');
    ASSERT_FALSE (tezmo::ui::Toast::linesFor (text, shortened.getWidth()).joinIntoString (" ").contains (themes.listFile().getFullPathName()))
        << "the test's premise: the notice shortens the list file's path";

    // Whole, its paths broken after their slashes where the tooltip's lines would cut them.
    const auto tooltip = shortened.getTooltip();
    EXPECT_EQ (tooltip.removeCharacters ("\n"), wholeText);
    juce::StringArray tooltipWords;
    tooltipWords.addTokens (tooltip.replace ("\n", " "), " ", {});
    for (const auto& word : tooltipWords)
        EXPECT_LE (juce::Font (tezmo::ui::Toast::tooltipFontHeight, juce::Font::bold).getStringWidthFloat (word),
                   (float) tezmo::ui::Toast::tooltipWidth) << word;
    EXPECT_EQ (shortened.getWholeText(), wholeText);
    EXPECT_TRUE (whole.getTooltip().isEmpty());
    EXPECT_EQ (tezmo::ui::Toast::pathsIn (text).joinIntoString ("|"), themesFolder.getFullPathName() + "|" + themes.listFile().getFullPathName());

    // Copy the text, open the themes' folder, open the list file's folder.
    juce::StringArray offered;
    const auto menu = shortened.getMenu();
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        offered.add (item.getItem().text);
    EXPECT_EQ (offered.joinIntoString ("|"), juce::StringArray ("Copy the whole text", "Open the folder " + themesFolder.getFullPathName(),
                                           "Open the folder " + workFolder.getFullPathName()).joinIntoString ("|"));

    window.paint();
    const juce::MouseEvent rightClick (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::rightButtonModifier,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &shortened, &shortened, juce::Time::getCurrentTime(), {},
                                       juce::Time::getCurrentTime(), 1, false);
    shortened.mouseUp (rightClick);
    EXPECT_EQ (stack.shown.size(), 2u) << "a right click put the notice away";
}

TEST (ToastStack, NoticesToldAgainAreCountedAndAFewShowAtOnceBelowTheTop)
{
    NoticeWindow window;
    auto& owner = window.owner;
    auto& stack = window.stack;
    const auto texts = [&stack]
    {
        juce::StringArray shown;
        for (const auto& t : stack.shown)
            shown.add (t->getText());
        return shown;
    };
    const auto paint = [&window] { window.paint(); };
    const auto times = [] (const char* text, int n) { return juce::String (text) + " (" + juce::String (n) + juce::String::fromUTF8 ("\xc3\x97)"); };

    // A slider dragged over a setting that cannot be saved tells the same words at every step:
    // one notice counts them, its time started again at each.
    stack.showNotice ("Not saved: A", 560, 4000);
    paint();
    auto* first = stack.shown[0].get();
    for (int step = 0; step < 40; ++step)
        stack.showNotice ("Not saved: A", 560, 4000);
    EXPECT_EQ (texts(), juce::StringArray (times ("Not saved: A", 41)));
    EXPECT_EQ (stack.shown[0].get(), first);
    EXPECT_TRUE (first->isTimerRunning());

    // At most three at once. The oldest, seen a while ago, goes first; one told again becomes the
    // newest, on top.
    first->onScreenSinceMs -= 60000;
    for (const auto* text : { "B", "C", "D" })
        stack.showNotice (text, 560, 4000);
    EXPECT_EQ (texts(), juce::StringArray ({ "B", "C", "D" }));
    stack.showNotice ("B", 560, 4000);
    EXPECT_EQ (texts(), juce::StringArray ("C", "D", times ("B", 2)));
    EXPECT_LT (stack.shown[2]->getBottom(), stack.shown[1]->getY());
    EXPECT_EQ (owner.getNumChildComponents(), 3);

    // Long ones in a low window: none reaches past its top. The newer waits until the older has
    // been seen, then takes its place.
    const juce::String longText = "Could not read tezmo_ui_prefs.json: it holds more than 16384 different names, more than tezmo "
                                  "reads. It is kept as /home/someone/tezmo/tezmo_ui_prefs.json.unreadable, and the settings in it "
                                  "start from their defaults.";
    juce::Component low;
    low.setSize (700, 150);
    tezmo::ui::ToastStack lowStack (low);
    lowStack.showNotice (longText + " 1", 560, 4000);
    lowStack.showNotice (longText + " 2", 560, 4000);
    ASSERT_EQ (lowStack.shown.size(), 1u);
    EXPECT_EQ (lowStack.shown[0]->getText(), longText + " 1");
    EXPECT_GE (lowStack.shown[0]->getY(), 0);
    ASSERT_EQ (lowStack.waiting.size(), 1u);
    EXPECT_EQ (low.getNumChildComponents(), 1);
    {
        juce::Image image (juce::Image::ARGB, low.getWidth(), low.getHeight(), true);
        juce::Graphics g (image);
        low.paintEntireComponent (g, false);
    }
    lowStack.shown[0]->onScreenSinceMs -= 60000;
    lowStack.layoutNotices();
    ASSERT_EQ (lowStack.shown.size(), 1u);
    EXPECT_EQ (lowStack.shown[0]->getText(), longText + " 2");
    EXPECT_TRUE (lowStack.waiting.empty());

    // Made smaller than the notice, the window keeps it, cut at its top.
    low.setSize (700, 60);
    lowStack.layoutNotices();
    ASSERT_EQ (lowStack.shown.size(), 1u);
    EXPECT_EQ (lowStack.shown[0]->getY(), 0);
}

// Many notices told before the window shows (refused files, unreadable settings, a missing
// device): each is seen. Three show at once; the rest wait, counted if told again, and come in as
// those on screen go, which the waiting ones hurry once they have been seen a while.
TEST (ToastStack, NoticesToldBeforeTheWindowShowsAreEachSeen)
{
    NoticeWindow window;
    auto& owner = window.owner;
    auto& stack = window.stack;
    const auto paint = [&window] { window.paint(); };
    juce::StringArray seen;
    const auto look = [&]
    {
        paint();
        for (const auto& t : stack.shown)
            seen.addIfNotAlreadyThere (t->getToldText());
    };

    juce::StringArray told;
    for (int i = 1; i <= 7; ++i)
        told.add ("Theme not loaded: /home/someone/mods/themes/" + juce::String (i) + ".theme.json is larger than 4 MB.");
    for (const auto& text : told)
        stack.showNotice (text, 560, 4000);
    stack.showNotice (told[5], 560, 4000);   // told again while it waits

    ASSERT_EQ (stack.shown.size(), 3u);
    EXPECT_EQ (stack.waiting.size(), 4u);
    EXPECT_EQ (stack.waiting[2]->getText(), told[5] + juce::String::fromUTF8 (" (2\xc3\x97)"));
    EXPECT_EQ (owner.getNumChildComponents(), 3);

    // On screen, the oldest is asked to go once it has been seen a while, not its whole time.
    look();
    auto* oldest = stack.shown[0].get();
    EXPECT_TRUE (oldest->isTimerRunning());
    EXPECT_LE (oldest->getTimerInterval(), oldest->givesWayAfterMs);
    EXPECT_FALSE (oldest->canGiveWay());

    // As each goes (clicked away here, or its time run out), the next comes in.
    for (int round = 0; round < 10 && ! (stack.shown.empty() && stack.waiting.empty()); ++round)
    {
        look();
        auto* going = stack.shown[0].get();
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      going, going, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        going->mouseUp (click);
        EXPECT_LE (stack.shown.size(), 3u);
        EXPECT_EQ (owner.getNumChildComponents(), (int) stack.shown.size());
    }
    EXPECT_TRUE (stack.shown.empty());
    EXPECT_TRUE (stack.waiting.empty());
    EXPECT_EQ (seen, told);
}

// A notice's lines, as it lays them out: broken between words only, a word too wide for the line
// alone on its line, broken after its slashes when it is a path, else cut at its end, and at most
// a few lines, the last ending in "…" when the text goes on.
TEST (ToastStack, NoticeLinesBreakBetweenWordsAndAreFew)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const auto nbsp = juce::String::charToString ((juce::juce_wchar) 0xa0);
    juce::String manyWords;
    for (int i = 0; i < 200; ++i)
        manyWords << "word" << i << " ";
    const auto longPath = "/home/someone/" + juce::String::repeatedString ("a_very_long_folder_name_", 40) + "prefs.json";
    const auto manyFolders = "/home/someone/" + juce::String::repeatedString ("folder/", 15) + "tezmo_refused_themes.txt";

    struct Case
    {
        const char* what;
        juce::String text;
        int width;
        int lines;            // how many it takes
        bool cut;             // whether the last ends in "…" (the text goes on, or its last word is cut)
        bool whole = false;   // every character shows, in order
    };
    const Case cases[] = {
        { "short", "Not saved.", 560, 1, false, true },
        { "own lines", "First line.\nSecond line.", 560, 2, false, true },
        // Broken after its slashes; the folder wider than a line by itself cut.
        { "a path wider than the line", "Could not read " + longPath + ": it is damaged.", 560, 4, false },
        { "a path of many folders", "Listed in " + manyFolders + ".", 300, 5, false, true },
        { "too many words", manyWords, 560, tezmo::ui::Toast::maxLines, true },
        { "a name with spaces in a narrow notice", "Theme not loaded: Neon" + nbsp + "Night" + nbsp + "01.theme.json", 120, 3, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray words;
        words.addTokens (c.text.replace ("\n", " "), " ", {});
        const auto lines = tezmo::ui::Toast::linesFor (c.text, c.width);
        EXPECT_EQ (lines.size(), c.lines) << lines.joinIntoString ("|");
        EXPECT_EQ (lines[lines.size() - 1].endsWith (ellipsis), c.cut) << lines.joinIntoString ("|");
        if (c.whole)
            EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), c.text.removeCharacters (" \n")) << lines.joinIntoString ("|");

        // Every word whole, but a path broken after a slash and one cut at its end that ends the line.
        for (const auto& line : lines)
        {
            juce::StringArray shownWords;
            shownWords.addTokens (line, " ", {});
            for (int i = 0; i < shownWords.size(); ++i)
            {
                const auto& word = shownWords[i];
                if (words.contains (word))
                    continue;
                if ((shownWords.size() == 1 || i == 0) && std::any_of (words.begin(), words.end(), [&] (const juce::String& w)
                                                                       { return w.contains ("/") && w.contains (word); }))
                    continue;
                const auto start = word.dropLastCharacters (1);
                EXPECT_TRUE (word.endsWith (ellipsis) && i == shownWords.size() - 1
                             && std::any_of (words.begin(), words.end(), [&] (const juce::String& w)
                                             { return w.startsWith (start) || (w.contains ("/") && w.contains (start)); }))
                    << "\"" << word << "\" in: " << lines.joinIntoString ("|");
            }
        }
    }

    // A number and its unit stay on one line ("larger than 4" and "MB; and 37 more" read as two
    // things), at every width a notice takes: many theme files refused for their size, and a
    // save refused for its.
    std::vector<tezmo::RefusedFiles::Refused> large;
    for (int i = 1; i <= 40; ++i)
        large.push_back ({ juce::File ("/home/someone/tezmo/mods/themes/Neon Night " + juce::String (i) + ".theme.json"),
                           tezmo::JsonRefusal::tooLarge });
    for (const auto& text : { tezmo::RefusedFiles ("Theme", "Themes", "tezmo_refused_themes.txt").notice (large),
                              tezmo::SaveStore::tooLargeMessage ("soundboardConfig", true) })
    {
        ASSERT_TRUE (text.contains (" MB")) << text;
        for (int width = 160; width <= 560; ++width)
        {
            const auto lines = tezmo::ui::Toast::linesFor (text, width);
            for (int i = 1; i < lines.size(); ++i)
                EXPECT_FALSE (juce::CharacterFunctions::isDigit (lines[i - 1].getLastCharacter()) && lines[i].startsWith ("MB"))
                    << "at " << width << ": " << lines.joinIntoString ("|");
        }
    }
}

// A flood of different notices (20 000 refused settings): three show, a few wait, and the rest are
// counted in one last notice, told again or not. Told again, one that waits is counted on it.
TEST (ToastStack, AFloodOfNoticesWaitsBoundedAndTheRestAreCounted)
{
    NoticeWindow window;
    auto& owner = window.owner;
    auto& stack = window.stack;
    const auto told = [] (int i) { return "Not saved: setting " + juce::String (i) + " is past the limits."; };

    for (int i = 1; i <= 500; ++i)
        stack.showNotice (told (i), 560, 4000);
    stack.showNotice (told (500), 560, 4000);
    stack.showNotice (told (5), 560, 4000);

    ASSERT_EQ (stack.shown.size(), 3u);
    ASSERT_EQ (stack.waiting.size(), (size_t) tezmo::ui::ToastStack::maxWaiting);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (stack.shown[(size_t) i]->getText(), told (i + 1));
    EXPECT_EQ (stack.waiting[1]->getText(), told (5) + juce::String::fromUTF8 (" (2\xc3\x97)"));
    EXPECT_EQ (stack.waiting[8]->getText(), told (12));
    EXPECT_EQ (stack.waiting.back()->getText(), "And 488 more notices, too many to show.");
    EXPECT_EQ (owner.getNumChildComponents(), 3);

    // As they go, the count comes in like any notice, and new ones wait again behind it.
    juce::StringArray seen;
    for (int round = 0; round < 20 && ! stack.shown.empty(); ++round)
    {
        for (const auto& t : stack.shown)
            seen.addIfNotAlreadyThere (t->getText());
        auto* going = stack.shown[0].get();
        const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      going, going, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        going->mouseUp (click);
        if (round == 10)
            stack.showNotice ("Later.", 560, 4000);
    }
    EXPECT_EQ (seen.size(), 3 + tezmo::ui::ToastStack::maxWaiting + 1);
    EXPECT_TRUE (seen.contains ("And 488 more notices, too many to show."));
    EXPECT_TRUE (seen.contains ("Later."));
    EXPECT_TRUE (stack.waiting.empty());
}

// A notice sent back to wait when the window grows too low stops its time, and back on screen
// runs for what was left, not its whole time again.
TEST (ToastStack, ANoticeSentBackToWaitKeepsWhatIsLeftOfItsTime)
{
    NoticeWindow window;
    auto& owner = window.owner;
    auto& stack = window.stack;
    const auto paint = [&window] { window.paint(); };

    stack.showNotice ("Not saved: A", 560, 4000);
    stack.showNotice ("Not saved: B", 560, 4000);
    paint();
    ASSERT_EQ (stack.shown.size(), 2u);
    auto* newer = stack.shown[1].get();
    ASSERT_TRUE (newer->isTimerRunning());
    const int whole = newer->getTimerInterval();
    newer->onScreenSinceMs -= 3000;   // on screen for three seconds

    owner.setSize (1280, 120);
    stack.layoutNotices();
    ASSERT_EQ (stack.waiting.size(), 1u);
    ASSERT_EQ (stack.waiting[0].get(), newer);
    EXPECT_FALSE (newer->isTimerRunning());

    owner.setSize (1280, 860);
    stack.layoutNotices();
    ASSERT_EQ (stack.shown.size(), 2u);
    EXPECT_EQ (stack.shown[1].get(), newer);
    paint();
    EXPECT_TRUE (newer->isTimerRunning());
    EXPECT_LE (newer->getTimerInterval(), whole - 3000);
}
