#include "Audio/FxEngine.h"

namespace tezmo
{

void FxEngine::processNoiseGate (Buffer&, int, float) {}
void FxEngine::processCompressor (Buffer&, int, float, float, float, float) {}
void FxEngine::processDistortion (Buffer&, int, float) {}
void FxEngine::processBitcrush (Buffer&, int, float) {}
void FxEngine::processTremolo (Buffer&, int, float, float) {}
void FxEngine::processRingMod (Buffer&, int, float, float) {}
void FxEngine::processMicroFreeze (Buffer&, int, bool, float, float, float) {}
void FxEngine::processPhaser (Buffer&, int, float, float, float) {}
void FxEngine::processTelephone (Buffer&, int, float) {}
void FxEngine::processLoudMicPre (Buffer&, int, float, float, float, float) {}
void FxEngine::processAutoPan (Buffer&, int, float, float) {}
void FxEngine::processLoudMicPost (Buffer&, int, float, float) {}

} // namespace tezmo
