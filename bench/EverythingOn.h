/*
 * Puts an engine into the heavy setting that the benchmarks and the full-load tests share. The one
 * function writes fields of the engine's params in place, giving each stage a non-zero amount,
 * depth or mix, or setting its enabled flag. It makes no other call on the engine, so the caller
 * still prepares the engine and runs its blocks.
 */
#pragma once

#include "Audio/FxEngine.h"

// Shared by the benchmarks and the tests that run the whole chain at full load.
namespace tezmo::bench
{

/** Every stage of the chain that the engine has, switched on at a typical setting. */
inline void switchEverythingOn (tezmo::FxEngine& engine)
{
    // p is a reference, so every write below lands in the engine's own params, not in a copy.
    auto& p = engine.params;
    p.gain = 3.0f;
    p.pitch = 4.0f;
    p.pan = 0.2f;
    p.masterOutGain = -2.0f;
    p.eqLo = 3.0f;
    p.eqMid = -2.0f;
    p.eqHi = 4.0f;
    p.noiseGate = 0.02f;
    p.compRatio = 4.0f;
    p.distortion = 0.3f;
    p.bitcrush = 12.0f;
    p.tremoloDepth = 0.5f;
    p.ringModMix = 0.3f;
    p.microFreezeEnabled = true;
    p.microFreezeMix = 0.3f;
    p.chorusMix = 0.4f;
    p.phaserMix = 0.4f;
    p.flangerMix = 0.4f;
    p.autoWahMix = 0.4f;
    p.telephoneMix = 0.3f;
    p.doublerMix = 0.4f;
    p.vibratoDepth = 0.3f;
    p.delayMix = 0.3f;
    p.reverbMix = 0.3f;
    p.loudMicBypass = true;
    p.autoPanDepth = 0.5f;
    p.expDeEsserEnabled = true;
    p.expAutoLevelEnabled = true;
    p.expUnderwaterEnabled = true;
    p.expPresenceEnabled = true;
    p.expRadioSweepEnabled = true;
    p.expPumpEnabled = true;
    p.rezaVedurEnabled = true;
    p.rezaVedurAzimuth = 30.0f;
    p.stutterEnabled = true;
    p.stutterMix = 0.5f;
    // Chained assignment carries the rightmost true leftward, so the four repeat stages switch on
    // together. The next line gives each of them the same 0.3 mix in the same way.
    p.escRepeatEnabled = p.accRepeatEnabled = p.decRepeatEnabled = p.pitchDownRepeatEnabled = true;
    p.escRepeatMix = p.accRepeatMix = p.decRepeatMix = p.pitchDownRepeatMix = 0.3f;
    p.scatterEnabled = p.reverseBurstEnabled = p.glitchGateEnabled = p.freezeEnabled = true;
    p.vinylStopEnabled = p.brokenDelayEnabled = p.pitchJumpEnabled = p.backmaskEnabled = true;
    p.bufferShuffleEnabled = true;
    p.scatterMix = p.reverseBurstMix = p.glitchGateMix = p.freezeMix = 0.3f;
    p.vinylStopMix = p.brokenDelayMix = p.pitchJumpMix = p.backmaskMix = p.bufferShuffleMix = 0.3f;
}

} // namespace tezmo::bench
