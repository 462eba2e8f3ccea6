/*
 * Converts RgbSettings to and from the "rgb" JSON document. toJson writes every field. fromJson
 * starts from the defaults and overrides only keys that are present, with mode going through
 * readMode and each stop through hex parsing. readFile and writeFile both use maxContentFileBytes.
 */
#include "RgbSettings.h"

#include "App/JsonFiles.h"
#include "Themes/ColourEditing.h"
#include "UI/ThemePalette.h"

#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
    // The document's "mode" the framework's way, without the undefined cast of a number beyond
    // the int range.
    juce::int32 readMode (const juce::var& value)
    {
        // A string is parsed as a number and the result truncated toward zero: "3.7" gives 3, -2.5
        // gives -2 and 1e12 is held at the int32 maximum. A non-numeric string gives 0.
        const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
        if (std::isnan (d))
            return 0;
        return (juce::int32) juce::jlimit ((double) std::numeric_limits<juce::int32>::min(),
                                           (double) std::numeric_limits<juce::int32>::max(), std::trunc (d));
    }

    std::optional<juce::uint32> readStop (const juce::var& value)
    {
        // Any value is turned into text first, so a non-string stop is parsed from its text form;
        // a value that does not parse is skipped by the caller.
        return parseHexColourText (value.toString());
    }
}

const juce::StringArray& RgbSettings::getModeNames()
{
    // A mode's number is its index here, and the count matches numModes.
    static const juce::StringArray names { "Off", "Rainbow Cycle", "Custom Gradient Cycle", "Pulse / Breathe",
                                           "Strobe", "Strobe Rainbow", "Chase" };
    return names;
}

bool RgbSettings::operator== (const RgbSettings& o) const noexcept
{
    return mode == o.mode && speedHz == o.speedHz && saturation == o.saturation && brightness == o.brightness
        && strobeDuty == o.strobeDuty && applyToBackground == o.applyToBackground
        && gradientStops == o.gradientStops;
}

juce::var RgbSettings::toJson() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("mode", mode);
    object->setProperty ("speedHz", jsonDoubleOfFloat (speedHz));
    object->setProperty ("saturation", jsonDoubleOfFloat (saturation));
    object->setProperty ("brightness", jsonDoubleOfFloat (brightness));
    object->setProperty ("strobeDuty", jsonDoubleOfFloat (strobeDuty));
    object->setProperty ("applyToBackground", applyToBackground);

    juce::Array<juce::var> stops;
    // Stops are written in list order as colour text, the form readStop parses back.
    for (auto stop : gradientStops)
        stops.add (ThemePalette::toColourText (stop));
    object->setProperty ("gradientStops", stops);

    return juce::var (object);
}

RgbSettings RgbSettings::fromJson (const juce::var& object)
{
    RgbSettings s;
    auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr)
        return s;

    // A missing key leaves the default; a present value of any type goes through the var's double
    // conversion.
    const auto readFloat = [dynamicObject] (const char* key, float& field)
    {
        if (dynamicObject->hasProperty (key))
            field = (float) (double) dynamicObject->getProperty (key);
    };

    if (dynamicObject->hasProperty ("mode"))
        s.mode = readMode (dynamicObject->getProperty ("mode"));
    readFloat ("speedHz", s.speedHz);
    readFloat ("saturation", s.saturation);
    readFloat ("brightness", s.brightness);
    readFloat ("strobeDuty", s.strobeDuty);
    if (dynamicObject->hasProperty ("applyToBackground"))
        s.applyToBackground = (bool) dynamicObject->getProperty ("applyToBackground");

    // getArray is null when the key is missing or not an array, and the defaults stay. ["#ff0000",
    // "x"] yields one valid stop and also keeps the defaults.
    if (const auto* array = dynamicObject->getProperty ("gradientStops").getArray())
    {
        std::vector<juce::uint32> stops;
        for (const auto& element : *array)
            if (const auto stop = readStop (element))
                stops.push_back (*stop);

        if (stops.size() >= 2)
            s.gradientStops = std::move (stops);
    }

    return s;
}

std::optional<RgbSettings> RgbSettings::readFile (const juce::File& file)
{
    // An empty path is rejected before any file access.
    if (file.getFullPathName().isEmpty())
        return std::nullopt;

    // Only a document that reads as a JSON object within the size cap reaches fromJson.
    if (const auto json = readJsonObjectFile (file, maxContentFileBytes))
        return fromJson (*json);

    return std::nullopt;
}

bool RgbSettings::writeFile (const juce::File& file) const
{
    // Written with the cap it is read with, so a document that could not be read back is refused.
    return saveJsonFile (file, toJson(), maxContentFileBytes);
}

} // namespace tezmo
