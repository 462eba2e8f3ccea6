/*
 * Answers the App Mods' text queries by name, turning each method into a read or change of the
 * soundboard, playback, glitch effects, monitor volume or synth through the owner-set members.
 * handle picks the method by exact name; object arguments are parsed as JSON and plain arguments
 * are trimmed text. Results come back as "true"/"false", three-decimal numbers or one-line JSON.
 * An unknown method gives the empty string, and a member left empty makes its method read as off
 * or do nothing.
 */
#include "Mods/AppModQueries.h"

#include "App/JsonFiles.h"

#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
    const juce::String trueText ("true"), falseText ("false");

    // Returns a reference to one of the two shared texts, so each boolean result is exactly "true"
    // or "false".
    const juce::String& answer (bool ok) { return ok ? trueText : falseText; }

    // The second argument asks for the whole JSON on one line, with no line breaks in the result
    // text.
    juce::String oneLine (const juce::var& value) { return juce::JSON::toString (value, true); }

    // Object arguments: anything but a JSON object reads as an object without properties.
    juce::var argumentObject (const juce::String& args)
    {
        const auto parsed = parseJson (args);
        // A fresh empty object makes every later property lookup come back void, so each property
        // takes its fallback.
        return parsed.getDynamicObject() != nullptr ? parsed : juce::var (new juce::DynamicObject());
    }

    // A number in the framework's way, except that NaN (the text "nan" reads as one) counts as the
    // method's default: it would otherwise reach the audio thread's atomics.
    double numberOr (double value, double fallback) { return std::isnan (value) ? fallback : value; }

    double numberProperty (const juce::var& object, const char* name, double fallback)
    {
        const auto& value = object[name];
        // A missing property takes the fallback, and so does one that converts to NaN.
        return value.isVoid() ? fallback : numberOr ((double) value, fallback);
    }

    // The leading decimal integer (optional sign, then digits; 0 without digits), saturated.
    int leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = p.getAndAdvance() == '-';

        juce::int64 magnitude = 0;
        // One past INT_MAX lets "-2147483648" reach INT_MIN; any longer digit run stops growing
        // here, so "99999999999" gives INT_MAX.
        constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
        while (juce::CharacterFunctions::isDigit (*p))
            magnitude = juce::jmin (limit, magnitude * 10 + (p.getAndAdvance() - '0'));

        const auto value = negative ? -magnitude : magnitude;
        // "12abc" gives 12, "+7" gives 7, and "-" or "abc" give 0.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    }

    // Exactly three decimals, the last rounded half up (0.3125 gives 0.313).
    juce::String threeDecimals (double value)
    {
        const auto thousandths = (juce::int64) std::floor (value * 1000.0 + 0.5);
        const auto whole = thousandths / 1000, part = thousandths % 1000;
        // The sign is added by hand only when the whole part is zero: -0.5 gives thousandths -500,
        // whole 0 and part -500, so the text is "-0.500". For -1.25 the whole part -1 carries the
        // sign and the result is "-1.250", while -0.0004 rounds to "0.000".
        return (thousandths < 0 && whole == 0 ? "-" : "") + juce::String (whole) + "."
             + juce::String (std::abs (part)).paddedLeft ('0', 3);
    }
}

AppModQueries::AppModQueries (SoundboardEngine& sb, const PlaybackDefaults& pb)
    : soundboard (sb), playback (pb)
{
}

juce::String AppModQueries::handle (const juce::String& method, const juce::String& args)
{
    if (method == "get_now_playing")           return nowPlaying();
    if (method == "list_boards")               return listBoards();
    if (method == "switch_board")              return switchBoardNamed (args);
    if (method == "get_discord_rpc_enabled")   return answer (richPresenceEnabled && richPresenceEnabled());
    // The flag is on only for the text "true" in any case, ignoring surrounding spaces; the reply
    // is "true" whether or not the setter is set.
    if (method == "set_discord_rpc_enabled")
    {
        if (setRichPresenceEnabled)
            setRichPresenceEnabled (args.trim().equalsIgnoreCase (trueText));
        return trueText;
    }
    if (method == "list_soundboard_slots")     return listSlots();
    if (method == "play_soundboard_slot")      return playSlot (args);
    if (method == "list_glitch_effects")       return listGlitchEffects();
    if (method == "get_glitch_effect_enabled") return glitchEnabled (args);
    if (method == "set_glitch_effect_enabled") return setGlitch (args, false);
    if (method == "set_glitch_effect_mix")     return setGlitch (args, true);
    if (method == "get_monitor_volume")        return getMonitorVolume();
    if (method == "set_monitor_volume")        return setMonitorVolume (args);
    if (method == "hold_synth_tone")           return holdTone (args);
    if (method == "reset_synth_patch")
    {
        if (resetSynthPatch)
            resetSynthPatch();
        return trueText;
    }
    return {};
}

juce::String AppModQueries::nowPlaying()
{
    NowPlaying playing;
    // Nothing playing gives an empty JSON object rather than "false".
    if (! soundboard.getNowPlaying (playing))
        return "{}";

    auto* object = new juce::DynamicObject();
    object->setProperty ("name", playing.name);
    object->setProperty ("elapsedSeconds", playing.elapsedSeconds);
    object->setProperty ("totalSeconds", playing.totalSeconds);
    object->setProperty ("loop", playing.loop);
    return oneLine (juce::var (object));
}

juce::String AppModQueries::listBoards()
{
    juce::Array<juce::var> names;
    for (const auto& board : soundboard.boards)
        names.add (board.name);
    return oneLine (names);
}

juce::String AppModQueries::switchBoardNamed (const juce::String& name)
{
    for (size_t i = 0; i < soundboard.boards.size(); ++i)
    {
        // The name must match exactly and in case, untrimmed; the first matching board wins, and
        // the reply is "true" even when switchBoard is empty.
        if (soundboard.boards[i].name == name)
        {
            if (switchBoard)
                switchBoard ((int) i);
            return trueText;
        }
    }
    return falseText;
}

juce::String AppModQueries::listSlots()
{
    juce::Array<juce::var> slots;
    for (size_t i = 0; i < soundboard.liveSlots.size(); ++i)
    {
        const auto& slot = soundboard.liveSlots[i];
        // Empty slots are left out but the others keep their position in liveSlots as "index", so
        // the indices can have gaps and are what play_soundboard_slot takes.
        if (slot.path.isEmpty())
            continue;
        auto* object = new juce::DynamicObject();
        object->setProperty ("index", (int) i);
        object->setProperty ("name", slot.name);
        object->setProperty ("hasHotkey", slot.hotkey.isNotEmpty());
        slots.add (juce::var (object));
    }
    return oneLine (slots);
}

juce::String AppModQueries::playSlot (const juce::String& args)
{
    // Only the leading integer counts, so "3" and "3 extra" both pick slot 3.
    const int index = leadingInteger (args.trim());
    // An index out of range or pointing at an empty slot gives "false" without playing.
    if (index < 0 || index >= (int) soundboard.liveSlots.size() || soundboard.liveSlots[(size_t) index].path.isEmpty())
        return falseText;

    // As a click on the slot's play button: an undecodable sound plays nothing but still counts.
    playback.triggerSlot (soundboard, index);
    return trueText;
}

juce::String AppModQueries::listGlitchEffects()
{
    juce::Array<juce::var> ids;
    if (glitchEffects)
        for (const auto& entry : glitchEffects())
            ids.add (juce::String (entry.id));
    return oneLine (ids);
}

juce::String AppModQueries::glitchEnabled (const juce::String& args)
{
    // Unlike setGlitch, the id here is trimmed; an unknown id reads as disabled.
    const auto id = args.trim();
    if (glitchEffects)
        for (const auto& entry : glitchEffects())
            if (id == entry.id)
                return answer (entry.enabled->load());
    return falseText;
}

juce::String AppModQueries::setGlitch (const juce::String& args, bool mix)
{
    const auto object = argumentObject (args);
    // The effect is named by the "name" property of the JSON argument, compared exactly.
    const auto id = object["name"].toString();
    if (! glitchEffects)
        return falseText;

    for (const auto& entry : glitchEffects())
    {
        if (id != entry.id)
            continue;

        if (mix)
            entry.mix->store ((float) juce::jlimit (0.0, 1.0, numberProperty (object, "mix", 0.0)));
        else
            entry.enabled->store ((bool) object["enabled"]);

        // The FX rack's controls are updated only after the value is stored.
        if (fxParamsChanged)
            fxParamsChanged();
        return trueText;
    }
    return falseText;
}

juce::String AppModQueries::getMonitorVolume()
{
    // Without a volume atomic the reply is "0.000".
    return threeDecimals (monitorVolume != nullptr ? (double) monitorVolume->load() : 0.0);
}

juce::String AppModQueries::setMonitorVolume (const juce::String& args)
{
    // Text that does not read as a number, or reads as NaN, stores 0; "2" is clamped to 1.5.
    const auto volume = (float) juce::jlimit (0.0, (double) maxMonitorVolume, numberOr (args.trim().getDoubleValue(), 0.0));
    if (monitorVolume != nullptr)
        monitorVolume->store (volume);
    if (showMonitorVolume)
        showMonitorVolume (volume);
    // The reply is "true" even when neither the atomic nor the slider callback is set.
    return trueText;
}

juce::String AppModQueries::holdTone (const juce::String& args)
{
    const auto object = argumentObject (args);
    // A missing "on" converts to false, which releases the tone.
    const bool on = (bool) object["on"];
    const double freq = numberProperty (object, "freq", 440.0);
    if (holdSynthTone)
        holdSynthTone (on, (float) (freq < 20.0 ? 20.0 : juce::jmin (freq, 5000.0)));
    return trueText;
}

} // namespace tezmo
