/*
 * Maps each of the fifteen glitch effects to an identifier plus the addresses of its enabled flag
 * and mix field in a given parameter block. The order matches the Glitch FX toggles on the FX Rack
 * page.
 */
#include "Audio/GlitchRegistry.h"

namespace tezmo
{

// Returns a fresh vector on each call; its entries point into p, so they are only usable while
// that block lives.
std::vector<GlitchEffectEntry> glitchEffectsOf (FxParams& p)
{
    return {
        { "stutter", &p.stutterEnabled, &p.stutterMix },
        { "escalating_repeat", &p.escRepeatEnabled, &p.escRepeatMix },
        { "accelerating_repeat", &p.accRepeatEnabled, &p.accRepeatMix },
        { "decelerate_repeat", &p.decRepeatEnabled, &p.decRepeatMix },
        { "pitch_down_repeat", &p.pitchDownRepeatEnabled, &p.pitchDownRepeatMix },
        { "scatter", &p.scatterEnabled, &p.scatterMix },
        { "reverse_bursts", &p.reverseBurstEnabled, &p.reverseBurstMix },
        { "glitch_gate", &p.glitchGateEnabled, &p.glitchGateMix },
        { "buffer_freeze", &p.freezeEnabled, &p.freezeMix },
        { "vinyl_stop", &p.vinylStopEnabled, &p.vinylStopMix },
        { "broken_delay", &p.brokenDelayEnabled, &p.brokenDelayMix },
        { "pitch_jumps", &p.pitchJumpEnabled, &p.pitchJumpMix },
        { "backmask", &p.backmaskEnabled, &p.backmaskMix },
        { "micro_freeze", &p.microFreezeEnabled, &p.microFreezeMix },
        { "buffer_shuffle", &p.bufferShuffleEnabled, &p.bufferShuffleMix },
    };
}

} // namespace tezmo
