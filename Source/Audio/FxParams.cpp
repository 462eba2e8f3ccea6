/*
 * Converts the parameter record to and from a JSON-shaped juce::var, resets it, and finds fields
 * by key, each member generated by expanding the one TEZMO_FX_PARAMS table with per-kind macros so
 * every list stays in step. Reading goes through readFloat, readInt and readFlag, which reject
 * non-finite numbers and clamp the rest into the target type's range before one store per field.
 * toVar and keys expand the table three times (floats, flags, integers), so both share one key
 * order, and the unkeyed N entries appear only in resetToDefaults here.
 */
#include "Audio/FxParams.h"

#include "App/JsonWriter.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tezmo
{

namespace
{
    // A JSON number may be anything a hand-edited file holds: keep non-finite values out and
    // saturate rather than let an out-of-range conversion invoke undefined behaviour.
    bool readFinite (const juce::var& value, double& out)
    {
        // Every var kind is first converted to double, so one isfinite test covers ints, 64-bit
        // ints and doubles alike.
        const double d = static_cast<double> (value);
        if (! std::isfinite (d))
            return false;
        out = d;
        return true;
    }

    bool readFloat (const juce::var& value, float& out)
    {
        double d = 0.0;
        if (! readFinite (value, d))
            return false;
        // Clamping to ±FLT_MAX before the narrowing cast avoids the undefined out-of-range
        // conversion; 1e300, for example, becomes FLT_MAX.
        out = static_cast<float> (juce::jlimit (-static_cast<double> (FLT_MAX), static_cast<double> (FLT_MAX), d));
        return true;
    }

    /** The text's leading integer (after white space, with an optional minus) as the framework reads
        it, but saturated: its own parser wraps numbers of twenty digits or more. */
    int32_t leadingIntegerSaturated (const juce::String& text)
    {
        auto s = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *s == '-';
        if (negative)
            ++s;

        // The cap is one past INT32_MAX so the loop can hold the magnitude of INT32_MIN
        // (2147483648); keeping magnitude at that cap means even a 25-digit run never overflows
        // the int64.
        constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int32_t>::max() + 1;
        juce::int64 magnitude = 0;
        for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
            magnitude = juce::jmin (limit, magnitude * 10 + (c - '0'));

        // "-2147483648" stays INT32_MIN, "2147483648" or longer clamps to INT32_MAX, and text with
        // no digits gives 0.
        const auto value = negative ? -magnitude : magnitude;
        return static_cast<int32_t> (juce::jlimit<juce::int64> (std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max(), value));
    }

    bool readInt (const juce::var& value, int32_t& out)
    {
        constexpr double lo = static_cast<double> (std::numeric_limits<int32_t>::min());
        constexpr double hi = static_cast<double> (std::numeric_limits<int32_t>::max());

        // A string is read as its leading integer and always succeeds, so "12abc" stores 12 and
        // "abc" stores 0 rather than leaving the field as it was.
        if (value.isString())
        {
            out = leadingIntegerSaturated (value.toString());
            return true;
        }
        // 64-bit values are clamped in integer arithmetic, avoiding the precision a round trip
        // through double would lose.
        if (value.isInt64())
        {
            out = static_cast<int32_t> (juce::jlimit<juce::int64> ((juce::int64) lo, (juce::int64) hi, (juce::int64) value));
            return true;
        }
        double d = 0.0;
        if (! readFinite (value, d))
            return false;
        // The clamp comes before the cast because casting an out-of-range double is undefined;
        // truncation then goes toward zero, so 3.9 gives 3 and -3.9 gives -3.
        out = static_cast<int32_t> (std::trunc (juce::jlimit (lo, hi, d)));
        return true;
    }

    bool readFlag (const juce::var& value, bool& out)
    {
        // Only a double can be non-finite; every other kind goes straight through var's bool
        // conversion.
        if (value.isDouble() && ! std::isfinite ((double) value))
            return false;
        out = static_cast<bool> (value);
        return true;
    }
} // namespace

juce::var FxParams::toVar() const
{
    // Wrapping the object in result makes the var its reference-counted owner, so nothing is
    // deleted by hand.
    auto* obj = new juce::DynamicObject();
    juce::var result (obj);

#define TEZMO_FX_PUT_FLOAT(name, def) obj->setProperty (#name, jsonDoubleOfFloat (name.load()));
#define TEZMO_FX_PUT_FLAG(name, def)  obj->setProperty (#name, name.load());
#define TEZMO_FX_PUT_INT(name, def)   obj->setProperty (#name, static_cast<int> (name.load()));
    // Each expansion passes only one kind's macro, giving floats, then flags, then integers, the
    // same order keys() builds; N entries are skipped, so the two unkeyed floats are never
    // written.
    TEZMO_FX_PARAMS (TEZMO_FX_PUT_FLOAT, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE)
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_PUT_FLAG, TEZMO_FX_IGNORE)
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_PUT_INT)
#undef TEZMO_FX_PUT_FLOAT
#undef TEZMO_FX_PUT_FLAG
#undef TEZMO_FX_PUT_INT

    return result;
}

void FxParams::fromVar (const juce::var& v)
{
    auto* obj = v.getDynamicObject();
    // Anything that is not an object returns before any store, leaving every field as it was.
    if (obj == nullptr || ! v.isObject())
        return;

    const auto& props = obj->getProperties();

// A field is stored only when its key is present and the reader accepts the value, so a partial
// object updates just the fields it names.
#define TEZMO_FX_GET_FLOAT(name, def)                                   \
    if (const auto* p = props.getVarPointer (#name))                     \
    {                                                                    \
        float value = 0.0f;                                              \
        if (readFloat (*p, value)) name.store (value);                   \
    }
#define TEZMO_FX_GET_FLAG(name, def)                                    \
    if (const auto* p = props.getVarPointer (#name))                     \
    {                                                                    \
        bool value = false;                                              \
        if (readFlag (*p, value)) name.store (value);                    \
    }
#define TEZMO_FX_GET_INT(name, def)                                     \
    if (const auto* p = props.getVarPointer (#name))                     \
    {                                                                    \
        int32_t value = 0;                                               \
        if (readInt (*p, value)) name.store (value);                     \
    }
    TEZMO_FX_PARAMS (TEZMO_FX_GET_FLOAT, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE)
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_GET_FLAG, TEZMO_FX_IGNORE)
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_GET_INT)
#undef TEZMO_FX_GET_FLOAT
#undef TEZMO_FX_GET_FLAG
#undef TEZMO_FX_GET_INT
}

void FxParams::resetToDefaults()
{
// The N slot gets the reset macro too, so the unkeyed fields return to their defaults as well.
#define TEZMO_FX_RESET(name, def) name.store (def);
    TEZMO_FX_PARAMS (TEZMO_FX_RESET, TEZMO_FX_RESET, TEZMO_FX_RESET, TEZMO_FX_RESET)
#undef TEZMO_FX_RESET
}

std::atomic<float>* FxParams::findFloat (const juce::String& key)
{
// Keys are compared in record order until one matches; unkeyed floats are not searched, so their
// names return null.
#define TEZMO_FX_FIND(name, def) if (key == #name) return &name;
    TEZMO_FX_PARAMS (TEZMO_FX_FIND, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE)
    return nullptr;
}

std::atomic<bool>* FxParams::findFlag (const juce::String& key)
{
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_FIND, TEZMO_FX_IGNORE)
    return nullptr;
}

std::atomic<int32_t>* FxParams::findInt (const juce::String& key)
{
    TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_FIND)
#undef TEZMO_FX_FIND
    return nullptr;
}

const juce::StringArray& FxParams::keys()
{
    // Built once on first use by a function-local static, in the same three-pass order as toVar.
    static const juce::StringArray all = []
    {
        juce::StringArray k;
#define TEZMO_FX_KEY(name, def) k.add (#name);
        TEZMO_FX_PARAMS (TEZMO_FX_KEY, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE)
        TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_KEY, TEZMO_FX_IGNORE)
        TEZMO_FX_PARAMS (TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_IGNORE, TEZMO_FX_KEY)
#undef TEZMO_FX_KEY
        return k;
    }();
    return all;
}

} // namespace tezmo
