// Sound files of one format (the extension is set per target) through the decoder every slot,
// the startup sound and speech use.

#include "FuzzInput.h"
#include "Soundboard/AudioFileLoader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioFormatManager* formats = [] {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();

    const auto file = tezmo::fuzz::writeInput (juce::String ("sound") + TEZMO_FUZZ_EXTENSION, data, size);
    if (auto decoded = tezmo::loadAudioFile44k (file, *formats))
        if (decoded->getNumChannels() != 2 || decoded->getNumSamples() <= 0
            || decoded->getNumSamples() > tezmo::maxDecodedSamples)
            std::abort();
    return 0;
}
