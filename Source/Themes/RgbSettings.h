#pragma once

#include <JuceHeader.h>
#include <optional>
#include <vector>

namespace tezmo
{

// The colour-cycling settings: a value copied whole between the RGB engine, its control panel
// and the "rgb" settings document. Nothing here limits the values; the panel's sliders are the
// only bounds, and values read from the document are taken as they are.
struct RgbSettings
{
    // Modes, in the order of the control panel's list.
    static constexpr int numModes = 7;
    static const juce::StringArray& getModeNames(); // "Off", "Rainbow Cycle", ... "Chase"

    static std::vector<juce::uint32> defaultGradientStops() { return { 0xffff2e6b, 0xff2ee6ff, 0xff8f2eff }; }

    juce::int32 mode = 0;          // 0 off, 1 rainbow, 2 gradient, 3 pulse, 4 strobe, 5 strobe rainbow, 6 chase
    float speedHz = 0.25f;         // cycles per second
    float saturation = 0.85f;      // of generated hues (modes 1 and 5)
    float brightness = 1.0f;       // of generated hues (modes 1, 5; up to 1), factor elsewhere (up to 1.5)
    float strobeDuty = 0.5f;       // lit fraction of each cycle (modes 4, 5)
    bool applyToBackground = false; // also tint panel, panelAlt and stroke
    std::vector<juce::uint32> gradientStops = defaultGradientStops(); // ARGB, modes 2 and 6

    bool operator== (const RgbSettings& other) const noexcept;
    bool operator!= (const RgbSettings& other) const noexcept { return ! operator== (other); }

    // The "rgb" document: {"mode", "speedHz", "saturation", "brightness", "strobeDuty",
    // "applyToBackground", "gradientStops": ["#aarrggbb", ...]} in that order.
    juce::var toJson() const;

    // The settings a document object describes, over the defaults. Stops are "#" + 6 or 8 hex
    // digits (6 = opaque); others are skipped, and fewer than two valid ones keep the defaults.
    static RgbSettings fromJson (const juce::var& object);

    // Reads the document file: nothing when the path is empty, it is not a file, or it does not
    // hold a JSON object.
    static std::optional<RgbSettings> readFile (const juce::File& file);

    // Writes the document (multi-line JSON, CR LF line ends, through a temporary file). False
    // when the file was not replaced, also when the text is larger than readFile takes. The caller then commits the "rgb" key.
    bool writeFile (const juce::File& file) const;
};

} // namespace tezmo
