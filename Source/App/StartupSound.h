#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "Audio/AudioThreadShared.h"

namespace tezmo
{

class SaveStore;
namespace ui
{
    class DialogHost;
    class SettingsPage;
}

/** The sound played once into the output when the window comes up, and its settings group
    ("startupSound"): read and decoded once at start, saved (staged file written, key committed) on
    every change. A sound picked or switched on after start plays at the next start. */
class StartupSound
{
public:
    StartupSound (SaveStore& store, ui::DialogHost& dialogs);

    /** Reads the group and decodes the sound. */
    void load();

    /** Wires the page's startup-sound row to this. */
    void attach (ui::SettingsPage& page);

    /** The page's status line, as it is now. */
    void showStatus();

    /** Lets the audio thread play the decoded sound from its start, when it is on. */
    void play();

    void setEnabled (bool on);
    void choose();
    void chosen (const juce::File& file);

    // Read by the audio thread.
    AudioThreadShared<juce::AudioBuffer<float>> buffer;
    std::atomic<int> position { 0 };
    std::atomic<bool> playing { false };

    bool enabled = true;
    juce::String path;

private:
    void decode();
    void save();

    SaveStore& store;
    ui::DialogHost& dialogs;
    ui::SettingsPage* page = nullptr;

    juce::File stagedFile;
    juce::AudioFormatManager formats;
};

} // namespace tezmo
