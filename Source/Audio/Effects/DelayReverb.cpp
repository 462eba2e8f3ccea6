#include "Audio/Effects/DelayReverb.h"

namespace tezmo::fx
{

void DelayState::process (juce::AudioBuffer<float>&, float, float, float, float, int) {}
void ReverbState::prepare() {}
void ReverbState::process (juce::AudioBuffer<float>&, float, float, int) {}

} // namespace tezmo::fx
