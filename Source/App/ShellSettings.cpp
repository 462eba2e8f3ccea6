/*
 * Converts three settings groups between their structs and JSON objects, and reads and writes them
 * through staged files and a store. Each fromJson starts from a default-constructed struct and
 * overwrites only the properties that are present, so a missing property keeps its default and
 * anything but an object keeps them all; toJson writes every field back under the same names.
 * loadSettingsGroup passes the file's JSON to the group's fromJson, and saveSettingsGroup hands
 * the group's key and toJson result to the store.
 */
#include "App/ShellSettings.h"

#include "App/JsonFiles.h"
#include "App/SaveStore.h"

#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
    bool boolOr (const juce::var& json, const char* name, bool fallback)
    {
        // A present property is converted by juce::var whatever its saved type, so a number or
        // string still yields a bool; only absence gives the fallback.
        return json.hasProperty (name) ? (bool) json[name] : fallback;
    }

    // Clamped while still a double: a huge saved number must not reach the int conversion.
    int intOr (const juce::var& json, const char* name, int fallback)
    {
        if (! json.hasProperty (name))
            return fallback;
        const double value = (double) json[name];
        // NaN passes through jlimit's comparisons unchanged and would make the int cast undefined,
        // so it becomes 0, not the fallback.
        if (std::isnan (value))
            return 0;
        // For example, a saved 1e12 becomes 2147483647 and -1e12 becomes -2147483648.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), value);
    }

    juce::String textOr (const juce::var& json, const char* name)
    {
        // A missing name gives an empty string, with no fallback parameter, so DevicePrefs fields
        // read back as empty when absent.
        return json.hasProperty (name) ? json[name].toString() : juce::String();
    }

    // The var built from o.get() holds its own reference to the object, so it outlives this Ptr
    // going out of scope.
    juce::DynamicObject::Ptr newObject() { return new juce::DynamicObject(); }
}

ExperimentalSettings ExperimentalSettings::fromJson (const juce::var& json)
{
    ExperimentalSettings s;
    // An array, a string or the void var of a failed load all take this path and give the
    // defaults.
    if (! json.isObject())
        return s;
    s.enabled = boolOr (json, "enabled", s.enabled);
    s.uncappedRgb = boolOr (json, "uncappedRgb", s.uncappedRgb);
    s.lowLatency = boolOr (json, "lowLatency", s.lowLatency);
    s.autoReclaimFocus = boolOr (json, "autoReclaimFocus", s.autoReclaimFocus);
    return s;
}

juce::var ExperimentalSettings::toJson() const
{
    auto o = newObject();
    o->setProperty ("enabled", enabled);
    o->setProperty ("uncappedRgb", uncappedRgb);
    o->setProperty ("lowLatency", lowLatency);
    o->setProperty ("autoReclaimFocus", autoReclaimFocus);
    return juce::var (o.get());
}

int PerformanceSettings::bufferSizeFor (int index) noexcept
{
    const int i = juce::jlimit (0, numBufferSizes - 1, index);
    // Index 0 means the driver default; otherwise 32 doubled i times: 1 gives 64, 6 gives 2048,
    // and 9 clamps to 6 for 2048.
    return i == 0 ? 0 : 32 << i;
}

const juce::StringArray& PerformanceSettings::bufferSizeItems()
{
    // The order matches bufferSizeFor, so a combo index maps straight to a size.
    static const juce::StringArray items { "Auto (driver default)", "64 samples", "128 samples", "256 samples",
                                           "512 samples", "1024 samples", "2048 samples" };
    return items;
}

int PerformanceSettings::uiRateFor (int index) noexcept
{
    // Index 0 gives 10, 1 gives 20 and 2 gives 30; -4 clamps to 0 for 10 Hz.
    return 10 * (juce::jlimit (0, 2, index) + 1);
}

const juce::StringArray& PerformanceSettings::uiRateItems()
{
    static const juce::StringArray items { "Low (10 Hz)", "Normal (20 Hz)", "High (30 Hz)" };
    return items;
}

PerformanceSettings PerformanceSettings::fromJson (const juce::var& json)
{
    PerformanceSettings s;
    if (! json.isObject())
        return s;
    // Kept as saved, not clamped; bufferSizeFor and uiRateFor clamp when the value is used.
    s.bufferSizeIndex = intOr (json, "bufferSizeIndex", s.bufferSizeIndex);
    s.reducedEffects = boolOr (json, "reducedEffects", s.reducedEffects);
    s.uiRateIndex = intOr (json, "uiRateIndex", s.uiRateIndex);
    return s;
}

juce::var PerformanceSettings::toJson() const
{
    auto o = newObject();
    o->setProperty ("bufferSizeIndex", bufferSizeIndex);
    o->setProperty ("reducedEffects", reducedEffects);
    o->setProperty ("uiRateIndex", uiRateIndex);
    return juce::var (o.get());
}

DevicePrefs DevicePrefs::fromJson (const juce::var& json)
{
    DevicePrefs s;
    if (! json.isObject())
        return s;
    s.mic = textOr (json, "mic");
    s.out = textOr (json, "out");
    s.mon = textOr (json, "mon");
    return s;
}

juce::var DevicePrefs::toJson() const
{
    auto o = newObject();
    o->setProperty ("mic", mic);
    o->setProperty ("out", out);
    o->setProperty ("mon", mon);
    return juce::var (o.get());
}

template <typename Group>
Group loadSettingsGroup (const juce::File& stagedFile)
{
    // Whatever loadJsonObject returns, fromJson falls back to defaults for a non-object.
    return Group::fromJson (loadJsonObject (stagedFile));
}

template <typename Group>
void saveSettingsGroup (SaveStore& store, const Group& group)
{
    // Group::key picks which key of the store the JSON goes under.
    store.storeKey (Group::key, group.toJson());
}

// The template bodies are only in this file, so these explicit instantiations are the only groups
// other files can load or save.
template ExperimentalSettings loadSettingsGroup<ExperimentalSettings> (const juce::File&);
template PerformanceSettings loadSettingsGroup<PerformanceSettings> (const juce::File&);
template DevicePrefs loadSettingsGroup<DevicePrefs> (const juce::File&);
template void saveSettingsGroup<ExperimentalSettings> (SaveStore&, const ExperimentalSettings&);
template void saveSettingsGroup<PerformanceSettings> (SaveStore&, const PerformanceSettings&);
template void saveSettingsGroup<DevicePrefs> (SaveStore&, const DevicePrefs&);

} // namespace tezmo
