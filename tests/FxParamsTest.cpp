#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Audio/FxParams.h"

using tezmo::FxParams;

TEST (FxParams, ToVarHasTheKeyedFieldsInOrder)
{
    FxParams p;
    const auto v = p.toVar();
    const auto& props = v.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 131);
    EXPECT_EQ (props.getName (0).toString(), "gain");
    EXPECT_EQ (props.getName (105).toString(), "browserAudioVol");   // last float
    EXPECT_EQ (props.getName (106).toString(), "loudMicBypass");     // first flag
    EXPECT_EQ (props.getName (128).toString(), "bufferShuffleEnabled");  // last flag
    EXPECT_EQ (props.getName (129).toString(), "stutterType");
    EXPECT_EQ (props.getName (130).toString(), "bufferShuffleChunks");
    EXPECT_FALSE (props.contains ("soundboardLevel"));
    EXPECT_FALSE (props.contains ("soundboardReverbSend"));
    EXPECT_EQ (FxParams::keys().size(), 131);
}
