/*
 * Checks the FX parameter block's keyed serialisation: the member order of toVar against
 * FxParams::keys(), a bit-exact round trip through JSON text, and how fromVar converts, skips or
 * saturates what it is given. Tests reach fields by key through findFloat, findFlag and findInt,
 * tried in that order, so they cover every keyed field without naming each one. soundboardLevel
 * and soundboardReverbSend stay outside the keys, yet resetToDefaults must still restore them.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Audio/FxParams.h"

using tezmo::FxParams;

namespace
{
    // Compares floats by bit pattern, so a round trip that turns 0.0 into -0.0 or shifts the last
    // bit fails; memcpy is the defined way to read a float's representation.
    uint32_t bitsOf (float f)
    {
        uint32_t u;
        std::memcpy (&u, &f, sizeof u);
        return u;
    }

    juce::var parse (const char* json) { return juce::JSON::parse (juce::String (json)); }
}

TEST (FxParams, ToVarHasTheKeyedFieldsInOrder)
{
    FxParams p;
    const auto v = p.toVar();
    const auto& props = v.getDynamicObject()->getProperties();
    // 131 members: 106 floats at indices 0..105, 23 flags at 106..128, then the two integers at
    // 129 and 130.
    ASSERT_EQ (props.size(), 131);
    EXPECT_EQ (props.getName (0).toString(), "gain");
    EXPECT_EQ (props.getName (105).toString(), "browserAudioVol");     // last float
    EXPECT_EQ (props.getName (106).toString(), "loudMicBypass");       // first flag
    EXPECT_EQ (props.getName (128).toString(), "bufferShuffleEnabled"); // last flag
    EXPECT_EQ (props.getName (129).toString(), "stutterType");
    EXPECT_EQ (props.getName (130).toString(), "bufferShuffleChunks");
    // The soundboard fields live on the block but are not keyed, so presets never carry them.
    EXPECT_FALSE (props.contains ("soundboardLevel"));
    EXPECT_FALSE (props.contains ("soundboardReverbSend"));
    EXPECT_EQ (FxParams::keys().size(), 131);
    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ (props.getName (i).toString(), FxParams::keys()[i]);
}

TEST (FxParams, JsonRoundTripIsBitExact)
{
    FxParams source;
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    juce::Random random (42);
    for (const auto& key : FxParams::keys())
    {
        // Float values are (nextFloat - 0.5) scaled by 10 to a power from -6 to 5, giving
        // magnitudes from about 5e-7 up to 5e4; a key that none of the three finders knows fails
        // the test.
        if (auto* f = source.findFloat (key))
            f->store ((random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt ({ -6, 6 })));
        else if (auto* b = source.findFlag (key))
            b->store (random.nextBool());
        else if (auto* i = source.findInt (key))
            i->store (random.nextInt ({ -1000, 1000 }));
        else
            FAIL() << "no field for " << key;
    }

    // Through JSON text, as presets are stored.
    const auto text = juce::JSON::toString (source.toVar(), false);
    FxParams restored;
    // restored starts at the defaults, so each matching field below proves fromVar wrote that key.
    restored.fromVar (juce::JSON::parse (text));

    for (const auto& key : FxParams::keys())
    {
        if (auto* f = source.findFloat (key))
            EXPECT_EQ (bitsOf (f->load()), bitsOf (restored.findFloat (key)->load())) << key;
        else if (auto* b = source.findFlag (key))
            EXPECT_EQ (b->load(), restored.findFlag (key)->load()) << key;
        else
            EXPECT_EQ (source.findInt (key)->load(), restored.findInt (key)->load()) << key;
    }
}

TEST (FxParams, FromVarIgnoresAnythingButAnObject)
{
    FxParams reference;
    reference.gain = 5.0f;
    // expected records the block with gain at 5; any change made by fromVar would show in this
    // text.
    const auto expected = juce::JSON::toString (reference.toVar());

    // Null, a number, a string and an array: none is an object, so fromVar must leave each block
    // as it was.
    const juce::var notObjects[] = { juce::var(), juce::var (3.0), juce::var ("gain"), parse ("[1, 2]") };
    for (const auto& v : notObjects)
    {
        FxParams p;
        p.gain = 5.0f;
        p.fromVar (v);
        EXPECT_EQ (juce::JSON::toString (p.toVar()), expected);
    }
}

TEST (FxParams, FromVarTakesOnlyThePresentKeysWithTheVariantConversions)
{
    FxParams p;
    p.reverbMix = 0.25f;
    // "Gain" differs from "gain" only in case, and "unknownKey" matches nothing; 8.9 into an int
    // field is expected to truncate to 8, and the text "3" to convert to 3.
    p.fromVar (parse (R"({ "pitch": 3.5, "Gain": 9, "compRatio": 50, "bitcrush": -3,
                           "bufferShuffleChunks": 8.9, "stutterType": "3", "unknownKey": 1 })"));
    EXPECT_EQ (p.pitch.load(), 3.5f);
    EXPECT_EQ (p.gain.load(), 0.0f);        // keys compare with case
    EXPECT_EQ (p.reverbMix.load(), 0.25f);  // absent keys keep their value, not the default
    EXPECT_EQ (p.compRatio.load(), 50.0f);  // no range is enforced
    EXPECT_EQ (p.bitcrush.load(), -3.0f);
    EXPECT_EQ (p.bufferShuffleChunks.load(), 8);
    EXPECT_EQ (p.stutterType.load(), 3);

    // Numbers, the bool, "yes" and " TRUE " (spaces and case ignored) read as true; "no" and 0
    // read as false.
    struct FlagCase { const char* json; bool expected; };
    const FlagCase flags[] = { { R"({"loudMicBypass": 1})", true }, { R"({"loudMicBypass": "yes"})", true },
                               { R"({"loudMicBypass": " TRUE "})", true }, { R"({"loudMicBypass": "no"})", false },
                               { R"({"loudMicBypass": 0})", false }, { R"({"loudMicBypass": true})", true } };
    for (const auto& c : flags)
    {
        FxParams q;
        // Each flag starts at the opposite of its expected value, so a flag that fromVar left
        // alone fails.
        q.loudMicBypass = ! c.expected;
        q.fromVar (parse (c.json));
        EXPECT_EQ (q.loudMicBypass.load(), c.expected) << c.json;
    }
}

TEST (FxParams, FromVarSkipsNonFiniteAndSaturatesIntegers)
{
    FxParams p;
    // 1e999 and -1e999 are beyond double range and are expected to be skipped, leaving gain and
    // pitch at 0; 1e300 is finite but too big for a float, so it saturates to the float maximum,
    // and the integers saturate to the int32 limits.
    p.fromVar (parse (R"({ "gain": 1e999, "pitch": -1e999, "delayTime": 1e300,
                           "bufferShuffleChunks": 1e12, "stutterType": -1e12 })"));
    EXPECT_EQ (p.gain.load(), 0.0f);
    EXPECT_EQ (p.pitch.load(), 0.0f);
    EXPECT_EQ (p.delayTime.load(), std::numeric_limits<float>::max());
    EXPECT_EQ (p.bufferShuffleChunks.load(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ (p.stutterType.load(), std::numeric_limits<int32_t>::min());

    // Built by hand because JSON text cannot hold NaN or infinity; the var holds the object by
    // reference count.
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("chorusMix", std::numeric_limits<double>::quiet_NaN());
    obj->setProperty ("loudMicBypass", std::numeric_limits<double>::quiet_NaN());
    obj->setProperty ("stutterType", std::numeric_limits<double>::infinity());
    p.fromVar (juce::var (obj));
    EXPECT_EQ (p.chorusMix.load(), 0.0f);
    EXPECT_FALSE (p.loudMicBypass.load());
    // Infinity is skipped like NaN, so stutterType keeps the minimum stored from -1e12 above; had
    // it saturated, it would read the maximum.
    EXPECT_EQ (p.stutterType.load(), std::numeric_limits<int32_t>::min());

    // Integers given as text saturate too, however many digits they have.
    struct TextCase { const char* text; int32_t expected; };
    // 2147483648 is one past the int32 maximum; leading spaces and trailing text are tolerated,
    // and text without a leading number gives 0.
    const TextCase texts[] = { { "99999999999999999999", std::numeric_limits<int32_t>::max() },
                               { "18446744073709551617", std::numeric_limits<int32_t>::max() },
                               { "-99999999999999999999999", std::numeric_limits<int32_t>::min() },
                               { "2147483648", std::numeric_limits<int32_t>::max() },
                               { "-2147483648", std::numeric_limits<int32_t>::min() },
                               { "  -42 steps", -42 }, { "x7", 0 } };
    for (const auto& c : texts)
    {
        FxParams q;
        auto* o = new juce::DynamicObject();
        o->setProperty ("bufferShuffleChunks", juce::String (c.text));
        q.fromVar (juce::var (o));
        EXPECT_EQ (q.bufferShuffleChunks.load(), c.expected) << c.text;
    }
}

TEST (FxParams, ResetEqualsAFreshBlockIncludingTheUnkeyedFields)
{
    FxParams p;
    p.fromVar (parse (R"({ "gain": 4, "loudMicBypass": true, "stutterType": 2, "freezeMix": 0.1 })"));
    p.soundboardLevel = 0.2f;
    p.soundboardReverbSend = 0.7f;
    p.resetToDefaults();

    FxParams fresh;
    // The JSON text covers every keyed field; the two unkeyed ones are checked one by one after
    // it.
    EXPECT_EQ (juce::JSON::toString (p.toVar()), juce::JSON::toString (fresh.toVar()));
    EXPECT_EQ (p.soundboardLevel.load(), 1.0f);
    EXPECT_EQ (p.soundboardReverbSend.load(), 0.0f);
    // freezeMix and delayTime have non-zero defaults, so a reset that only zeroed fields would
    // fail here.
    EXPECT_EQ (fresh.freezeMix.load(), 1.0f);
    EXPECT_EQ (fresh.delayTime.load(), 0.3f);
}
