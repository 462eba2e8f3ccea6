#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>

#include "App/JsonFiles.h"
#include "LoweredReaderLimits.h"
#include "App/SaveStore.h"
#include "Audio/FxParams.h"
#include "Audio/FxPresetBar.h"
#include "Audio/FxPresets.h"
#include "Audio/FxRackPage.h"
#include "MainComponentTestAccess.h"
#include "OwnDisplay.h"
#include "UI/DialogHost.h"

using tezmo::test::pumpUntil;
using Kind = tezmo::ui::DialogHost::Kind;

namespace
{
    /** The preset bar with what it works on, as the window wires them: the FX Rack page over the
        live parameters, the presets document in this test's save files and the dialogs of a
        plain owner component. Made again, it reads what the previous one saved. */
    struct PresetBarParts
    {
        tezmo::SaveStore saveStore;
        tezmo::FxPresetStore presets { saveStore, saveStore.exportKey (tezmo::FxPresetStore::key) };
        tezmo::FxParams params;
        tezmo::ui::FxRackPage page { params };
        juce::Component owner;
        tezmo::ui::DialogHost dialogs { owner };
        tezmo::FxPresetBar bar { presets, params, page, dialogs, [this] { page.refreshFromParams(); } };

        PresetBarParts()
        {
            owner.setSize (900, 700);
            owner.addAndMakeVisible (page);
            page.setSize (900, 700);
            page.layoutFxRackPage (900);
            bar.build();
        }
    };

    // Dialogs are answered without windows unless a test shows them.
    class FxPresetBarTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { tezmo::test::OwnDisplay::ensure(); }

        void SetUp() override { start(); }

        void start()
        {
            parts = std::make_unique<PresetBarParts>();
            parts->dialogs.showWindows = false;
        }

        std::unique_ptr<PresetBarParts> parts;

        juce::ComboBox& combo() { return parts->page.fxPresetCombo; }

        void saveThroughDialog (int result, const juce::String& typed)
        {
            parts->page.saveFxPresetButton.triggerClick();
            ASSERT_TRUE (pumpUntil ([&] { return parts->dialogs.getNumPending() == 1; }));
            ASSERT_TRUE (parts->dialogs.answer (result, typed));
        }

        juce::StringArray comboItems()
        {
            juce::StringArray items;
            for (int i = 0; i < combo().getNumItems(); ++i)
                items.add (juce::String (combo().getItemId (i)) + ":" + combo().getItemText (i));
            return items;
        }
    };
}

TEST_F (FxPresetBarTest, ComboListsNamesByNameWithNothingSelected)
{
    for (auto* name : { "b", "A", "a", "C" })
        saveThroughDialog (1, name);

    parts->bar.refreshFxPresetCombo();
    const auto items = comboItems();
    ASSERT_EQ (items.size(), 4);
    EXPECT_TRUE ((items[0] == "1:A" && items[1] == "2:a") || (items[0] == "1:a" && items[1] == "2:A"))
        << items.joinIntoString (" ");
    EXPECT_EQ (items[2], "3:b");
    EXPECT_EQ (items[3], "4:C");
    EXPECT_EQ (combo().getSelectedId(), 0);
    EXPECT_EQ (combo().getText(), juce::String());
    EXPECT_EQ (combo().getTextWhenNothingSelected(), "Load FX Preset...");
}

TEST_F (FxPresetBarTest, SaveDialogStoresTheTrimmedNameSelectsItAndDoesNotReload)
{
    auto& dialogs = parts->dialogs;

    // Nothing selected: the prompt starts empty.
    parts->page.saveFxPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.getNumPending() == 1; }));
    const auto* request = dialogs.getPending();
    EXPECT_EQ (request->kind, Kind::textPrompt);
    EXPECT_EQ (request->title, "Save FX Preset");
    EXPECT_EQ (request->message, "Name this preset:");
    EXPECT_EQ (request->text, juce::String());
    EXPECT_EQ (request->buttons, juce::StringArray ({ "Save", "Cancel" }));

    parts->params.pitch.store (6.0f);
    dialogs.answer (1, "  Robot  ");
    EXPECT_EQ (parts->bar.names, juce::StringArray ({ "Robot" }));
    EXPECT_EQ (combo().getText(), "Robot");

    // Changing the live block afterwards: the selection did not load the preset back.
    parts->params.pitch.store (1.0f);
    combo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), 1.0f);

    // With a preset selected the prompt starts with its name; Cancel and blank names store nothing.
    parts->page.saveFxPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.getNumPending() == 1; }));
    EXPECT_EQ (dialogs.getPending()->text, "Robot");
    dialogs.answer (0, "Other");
    saveThroughDialog (1, "   ");
    EXPECT_EQ (parts->presets.getNames(), juce::StringArray ({ "Robot" }));
    EXPECT_EQ (dialogs.getNumPending(), 0);

}

TEST_F (FxPresetBarTest, SavingOverAPresetAsksAndNoGoesBackToTheName)
{
    auto& dialogs = parts->dialogs;
    parts->params.pitch.store (6.0f);
    saveThroughDialog (1, "Robot");
    const auto stored = parts->presets.getFile().loadFileAsString();

    // No: nothing is written and the name prompt comes back with the typed name.
    parts->params.pitch.store (1.0f);
    saveThroughDialog (1, " Robot ");
    ASSERT_EQ (dialogs.getNumPending(), 1);
    const auto* question = dialogs.getPending();
    EXPECT_EQ (question->kind, Kind::question);
    EXPECT_EQ (question->title, "Replace Preset");
    EXPECT_EQ (question->message, "An FX preset named \"Robot\" already exists. Replace it?");
    EXPECT_EQ (question->buttons, juce::StringArray ({ "Yes", "No" }));
    ASSERT_TRUE (dialogs.answer (0));
    EXPECT_EQ (parts->presets.getFile().loadFileAsString(), stored);
    ASSERT_EQ (dialogs.getNumPending(), 1);
    EXPECT_EQ (dialogs.getPending()->kind, Kind::textPrompt);
    EXPECT_EQ (dialogs.getPending()->text, "Robot");

    // Another name from there is saved without a question; the same name asked again, Yes replaces.
    ASSERT_TRUE (dialogs.answer (1, "Robot 2"));
    EXPECT_EQ (dialogs.getNumPending(), 0);
    saveThroughDialog (1, "Robot");
    ASSERT_TRUE (dialogs.answer (1));
    EXPECT_EQ (dialogs.getNumPending(), 0);
    EXPECT_EQ (parts->presets.getNames(), juce::StringArray ({ "Robot", "Robot 2" }));

    parts->params.pitch.store (0.0f);
    combo().setSelectedId (0, juce::dontSendNotification);
    combo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), 1.0f);

    // A name differing only in case is another preset.
    saveThroughDialog (1, "robot");
    EXPECT_EQ (dialogs.getNumPending(), 0);
}

TEST_F (FxPresetBarTest, ChoosingAPresetLoadsItAndMovesTheSliders)
{
    ASSERT_TRUE (tezmo::saveJsonFile (parts->presets.getFile(), juce::JSON::parse (
        R"({ "Partial": { "pitch": 5 }, "Broken": [ 1, 2 ] })")));
    parts->bar.refreshFxPresetCombo();
    ASSERT_EQ (parts->bar.names, juce::StringArray ({ "Broken", "Partial" }));

    parts->params.eqLo.store (2.0f);
    combo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), 5.0f);
    EXPECT_FLOAT_EQ (parts->params.eqLo.load(), 2.0f);
    EXPECT_DOUBLE_EQ (parts->page.findControl ("pitch")->slider->getValue(), 5.0);

    parts->params.pitch.store (0.0f);
    combo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), 0.0f);
}

TEST_F (FxPresetBarTest, DeleteAsksFirstAndKeepsTheLiveParameters)
{
    auto& dialogs = parts->dialogs;
    saveThroughDialog (1, "Keep");
    saveThroughDialog (1, "Gone");

    // Nothing selected: no question.
    parts->bar.refreshFxPresetCombo();
    parts->bar.confirmDeleteFxPreset();
    EXPECT_EQ (dialogs.getNumPending(), 0);

    parts->params.pitch.store (3.0f);
    combo().setSelectedId (1, juce::sendNotificationSync); // "Gone"
    parts->params.pitch.store (-2.0f);
    parts->page.deleteFxPresetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.getNumPending() == 1; }));
    const auto* request = dialogs.getPending();
    EXPECT_EQ (request->kind, Kind::question);
    EXPECT_EQ (request->icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (request->title, "Delete Preset");
    EXPECT_EQ (request->message, "Delete the FX preset \"Gone\"? This can't be undone.");
    EXPECT_EQ (request->buttons, juce::StringArray ({ "Delete", "Cancel" }));

    dialogs.answer (0);
    EXPECT_EQ (parts->presets.getNames().size(), 2);

    parts->bar.confirmDeleteFxPreset();
    dialogs.answer (1);
    EXPECT_EQ (parts->presets.getNames(), juce::StringArray ({ "Keep" }));
    EXPECT_EQ (combo().getSelectedId(), 0);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), -2.0f);
}

TEST_F (FxPresetBarTest, ResetRestoresEveryDefaultAndClearsTheNameShown)
{
    saveThroughDialog (1, "Shown");
    for (const auto& key : tezmo::FxParams::keys())
    {
        if (auto* f = parts->params.findFloat (key))
            f->store (f->load() + 0.25f);
        else if (auto* b = parts->params.findFlag (key))
            b->store (! b->load());
        else if (auto* i = parts->params.findInt (key))
            i->store (i->load() + 1);
    }
    parts->params.soundboardLevel.store (0.1f);

    parts->page.resetFxButton.onClick();

    const tezmo::FxParams fresh;
    EXPECT_EQ (juce::JSON::toString (parts->params.toVar(), true), juce::JSON::toString (fresh.toVar(), true));
    EXPECT_FLOAT_EQ (parts->params.soundboardLevel.load(), fresh.soundboardLevel.load());
    EXPECT_FLOAT_EQ (parts->params.soundboardReverbSend.load(), fresh.soundboardReverbSend.load());
    EXPECT_EQ (combo().getSelectedId(), 0);
    EXPECT_EQ (combo().getText(), juce::String());
    EXPECT_DOUBLE_EQ (parts->page.findControl ("pitch")->slider->getValue(), fresh.pitch.load());
}

TEST_F (FxPresetBarTest, PresetsSurviveARestartOfTheProgram)
{
    saveThroughDialog (1, "Lasting");

    // A temp-folder cleaner takes the staged file; a save after that keeps the older preset.
    ASSERT_TRUE (parts->presets.getFile().deleteFile());
    saveThroughDialog (1, "Later");

    parts.reset();
    start();
    EXPECT_EQ (parts->bar.names, juce::StringArray ({ "Lasting", "Later" }));
}

TEST_F (FxPresetBarTest, OneMorePresetPastWhatTezmoReadsIsRefusedAndEveryPresetStays)
{
    // As many presets as tezmo reads back: presets of 131 settings each, whose objects' members
    // squared come just within the reader's limit (9 914 presets, 27.6 MB, at the program's own
    // limit; here the limit is lowered so that 24 reach it). The first 23 are saved in one go.
    const int mostPresets = 24;
    const auto preset = parts->params.toVar();
    const juce::int64 settings = preset.getDynamicObject()->getProperties().size();
    ASSERT_EQ (settings, 131);
    // The file's own object (a member or two) and the presets' object fit in what is left over.
    const auto workOf = [&] (juce::int64 presets) { return presets * presets + presets * settings * settings; };
    const auto limit = workOf (mostPresets) + 100;
    ASSERT_GT (workOf (mostPresets + 1), limit);
    parts.reset();
    tezmo::test::LoweredReaderLimits lowered;
    lowered.memberWork (limit);
    start();

    auto* document = new juce::DynamicObject();
    for (int i = 1; i < mostPresets; ++i)
        document->setProperty ("Preset " + juce::String (i), preset);
    ASSERT_TRUE (parts->saveStore.storeKey (tezmo::FxPresetStore::key, juce::var (document)));
    parts.reset();
    start();

    juce::StringArray told;
    parts->saveStore.onSaveRefused = [&] (const juce::String& message) { told.add (message); };
    saveThroughDialog (1, "Last that fits");
    EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
    EXPECT_EQ (combo().getNumItems(), mostPresets);
    EXPECT_EQ (combo().getText(), "Last that fits");

    const auto contentFile = juce::File::getCurrentWorkingDirectory().getChildFile ("tezmo_content.json");
    juce::MemoryBlock saved;
    ASSERT_TRUE (contentFile.loadFileAsData (saved));
    // At the limit: the file holds within one preset of all it may.
    EXPECT_EQ (tezmo::findJsonLimitPassed (saved.toString(), { tezmo::maxJsonNesting, tezmo::maxJsonNames, limit - (workOf (mostPresets + 1) - workOf (mostPresets)) }),
               tezmo::JsonRefusal::tooManyMembers);

    // One more: the user is told why, the file stays byte for byte, and the list does not show it.
    saveThroughDialog (1, "One too many");
    ASSERT_EQ (told.size(), 1);
    EXPECT_EQ (told[0], tezmo::SaveStore::pastLimitsMessage (tezmo::FxPresetStore::key, "tezmo_content.json",
                                                             tezmo::JsonRefusal::tooManyMembers, true));
    EXPECT_TRUE (told[0].startsWith ("Not saved: too many FX presets")) << told[0];
    juce::MemoryBlock after;
    ASSERT_TRUE (contentFile.loadFileAsData (after));
    EXPECT_TRUE (after == saved);
    EXPECT_EQ (combo().getNumItems(), mostPresets);
    EXPECT_FALSE (parts->bar.names.contains ("One too many"));
    EXPECT_EQ (combo().getSelectedId(), 0);

    // What was saved reads back whole after a restart.
    parts.reset();
    start();
    EXPECT_EQ (combo().getNumItems(), mostPresets);
    EXPECT_TRUE (parts->bar.names.contains ("Last that fits"));
}

TEST_F (FxPresetBarTest, ReturnSavesAndEscapeCancelsInTheShownDialog)
{
    auto& dialogs = parts->dialogs;
    dialogs.showWindows = true;

    const auto press = [&] (int keyCode)
    {
        auto* window = dialogs.getPendingWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && window->isShowing(); }));
        window->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    };

    parts->bar.promptSaveFxPreset();
    ASSERT_NE (dialogs.getPendingWindow(), nullptr);
    auto* editor = dialogs.getPendingWindow()->getTextEditor ("text");
    ASSERT_NE (editor, nullptr);
    editor->setText ("Typed");
    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.getNumPending() == 0; }));
    EXPECT_TRUE (parts->presets.getNames().isEmpty());

    parts->bar.promptSaveFxPreset();
    dialogs.getPendingWindow()->getTextEditor ("text")->setText (" Typed ");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.getNumPending() == 0; }));
    EXPECT_EQ (parts->presets.getNames(), juce::StringArray ({ "Typed" }));
    EXPECT_EQ (combo().getText(), "Typed");
}

TEST_F (FxPresetBarTest, ChoosingTheShownPresetInTheListLoadsItAgain)
{
    parts->params.pitch.store (4.0f);
    saveThroughDialog (1, "Four");
    parts->bar.refreshFxPresetCombo();

    parts->owner.addToDesktop (0);
    parts->owner.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return combo().isShowing(); }));

    // Picks the highlighted item of the open list with Return, as a user would.
    const auto chooseHighlighted = [&]
    {
        combo().showPopup();
        juce::Component* list = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (list = juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        list->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    };

    // Shown as after saving it (selected, not loaded): choosing it in the list loads it.
    parts->params.pitch.store (0.0f);
    combo().setSelectedId (1, juce::dontSendNotification);
    chooseHighlighted();
    EXPECT_TRUE (pumpUntil ([&] { return parts->params.pitch.load() == 4.0f; }));

    // Changed by hand, then the same preset chosen again: it loads again.
    parts->params.pitch.store (-3.0f);
    chooseHighlighted();
    EXPECT_TRUE (pumpUntil ([&] { return parts->params.pitch.load() == 4.0f; }));
    EXPECT_EQ (combo().getText(), "Four");

    // After a reset the box shows nothing and the preset loads from the list as any other.
    parts->page.resetFxButton.onClick();
    EXPECT_EQ (combo().getSelectedId(), 0);
    combo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parts->params.pitch.load(), 4.0f);
}

//==============================================================================
// The window owns the dialogs: closing it closes them.
using FxPresetDialogsInTheWindow = tezmo::test::MainComponentFixture;

TEST_F (FxPresetDialogsInTheWindow, DialogsOpenWhenTheWindowGoesAwayCloseWithIt)
{
    auto& dialogs = access->dialogs();
    dialogs.showWindows = true;

    access->fxPresetBar().promptSaveFxPreset();
    juce::Component::SafePointer<juce::Component> prompt (dialogs.getPendingWindow());
    dialogs.showMessage (juce::MessageBoxIconType::InfoIcon, "Note", "Text", "OK");
    juce::Component::SafePointer<juce::Component> message (dialogs.getPendingWindow());
    ASSERT_NE (prompt.getComponent(), nullptr);
    ASSERT_NE (message.getComponent(), nullptr);

    TearDown();
    EXPECT_EQ (prompt.getComponent(), nullptr);
    EXPECT_EQ (message.getComponent(), nullptr);

    // The framework's late notices of the closed windows reach nobody.
    ASSERT_TRUE (tezmo::test::deliverPosted());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
