#pragma once

#include "Audio/FxEngine.h"
#include "Synth/SynthEngine.h"

namespace tezmo::bench
{

/** A synthesizer kept sounding with a busy patch (a looping run on the mono voice, four held keys,
    unison, filter, LFO, chorus and delay), plugged into the FX engine's synth hooks. */
struct SoundingSynth
{
    SynthSettings settings;
    SynthEngine engine;

    explicit SoundingSynth (tezmo::FxEngine& fx)
    {
        settings.unisonVoices = 3;
        settings.osc2Mix = 0.3f;
        settings.subMix = 0.2f;
        settings.filterCutoff = 0.5f;
        settings.filterResonance = 0.4f;
        settings.lfoDepth = 0.3f;
        settings.lfoTarget = 3;
        settings.drive = 0.3f;
        settings.chorusMix = 0.3f;
        settings.chorusDepth = 0.4f;
        settings.delayMix = 0.3f;

        engine.seedNoise (11);
        engine.startSequence (makeBuiltInSongs().at ("Chromatic Run"), true);
        for (const int note : { 60, 64, 67, 71 })
            engine.startKeyVoice (note, (float) (440.0 * std::pow (2.0, (note - 69) / 12.0)));
        installSynthHooks (fx, engine, settings);
    }
};

} // namespace tezmo::bench
