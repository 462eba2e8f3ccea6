/*
 * Restores every patch field to the value a freshly constructed patch holds, by building a default
 * patch locally and copying each atomic across with a load and a store.
 */
#include "Synth/SynthSettings.h"

namespace tezmo
{

void SynthSettings::resetToDefaults()
{
    // A default-constructed patch holds the defaults; copy them field by field.
    const SynthSettings d;
    // std::atomic has no copy assignment, so each field is loaded from the default patch and
    // stored. The stores are separate, so a render reading during the reset can see some fields
    // already reset and others not yet.
    const auto copy = [] (auto& field, const auto& from) { field.store (from.load()); };

    // Each field declared in the header needs its own line here; a field left out keeps its
    // current value through a reset.
    copy (toneFrequency, d.toneFrequency);
    copy (detuneCents, d.detuneCents);
    copy (portamentoSeconds, d.portamentoSeconds);
    copy (arpBpm, d.arpBpm);
    copy (arpOn, d.arpOn);
    copy (transposeSemitones, d.transposeSemitones);
    copy (arpPattern, d.arpPattern);
    copy (arpOctaveRange, d.arpOctaveRange);
    copy (arpNoteLength, d.arpNoteLength);
    copy (lfoRateHz, d.lfoRateHz);
    copy (lfoDepth, d.lfoDepth);
    copy (lfoTarget, d.lfoTarget);
    copy (lfoShape, d.lfoShape);
    copy (pan, d.pan);
    copy (unisonVoices, d.unisonVoices);
    copy (unisonDetuneCents, d.unisonDetuneCents);
    copy (waveform, d.waveform);
    copy (fmDepth, d.fmDepth);
    copy (fmFrequencyHz, d.fmFrequencyHz);
    copy (osc2Mix, d.osc2Mix);
    copy (osc2DetuneCents, d.osc2DetuneCents);
    copy (osc2Waveform, d.osc2Waveform);
    copy (subMix, d.subMix);
    copy (noiseMix, d.noiseMix);
    copy (attackSeconds, d.attackSeconds);
    copy (decaySeconds, d.decaySeconds);
    copy (sustainLevel, d.sustainLevel);
    copy (releaseSeconds, d.releaseSeconds);
    copy (filterCutoff, d.filterCutoff);
    copy (filterType, d.filterType);
    copy (filterResonance, d.filterResonance);
    copy (filterEnvAmount, d.filterEnvAmount);
    copy (velocitySensitivity, d.velocitySensitivity);
    copy (drive, d.drive);
    copy (distortion, d.distortion);
    copy (bitcrushBits, d.bitcrushBits);
    copy (chorusRateHz, d.chorusRateHz);
    copy (chorusDepth, d.chorusDepth);
    copy (chorusMix, d.chorusMix);
    copy (delayTimeMs, d.delayTimeMs);
    copy (delayFeedback, d.delayFeedback);
    copy (delayMix, d.delayMix);
    copy (masterVolume, d.masterVolume);
}

} // namespace tezmo
