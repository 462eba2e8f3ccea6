#include "Audio/Effects/ModulationEffects.h"

namespace tezmo::fx
{

void ChorusState::process (juce::AudioBuffer<float>&, float, float, float, int) {}
void FlangerState::process (juce::AudioBuffer<float>&, float, float, float, float, int) {}
void VibratoState::process (juce::AudioBuffer<float>&, float, float, int) {}
void AutoWahState::process (juce::AudioBuffer<float>&, float, float, float, float, int) {}
void DoublerState::process (juce::AudioBuffer<float>&, float, float, float, int) {}

} // namespace tezmo::fx
