#pragma once

#include <JuceHeader.h>
#include <memory>

// Sound files written by the tests themselves, in any format the framework can write.
namespace tezmo::test
{

/** Writes every channel of `audio` to `file` with the given format; false when the writer refuses. */
inline bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                            double sampleRate, int bitsPerSample = 16, int qualityIndex = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, qualityIndex));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate = 44100.0, int bits = 24)
{
    juce::WavAudioFormat wav;
    return writeAudioFile (wav, file, audio, sampleRate, bits);
}

/** The MP3 encoder the fixtures use (the framework cannot write MP3): Debian package "lame". */
inline juce::File mp3Encoder() { return juce::File ("/usr/bin/lame"); }

/** Encodes a WAV file to MP3 with the encoder and its options; false when it is missing or fails. */
inline bool encodeMp3 (const juce::File& wav, const juce::File& mp3, const juce::StringArray& options = { "-b", "128" })
{
    if (! mp3Encoder().existsAsFile())
        return false;
    juce::StringArray args { mp3Encoder().getFullPathName(), "--quiet" };
    args.addArray (options);
    args.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    juce::ChildProcess encoder;
    return encoder.start (args) && encoder.waitForProcessToFinish (60000) && encoder.getExitCode() == 0;
}

/** A ramp that makes every sample tell its own index: sample k of channel c is (k + 1) * step,
    negated on channel 1 so the channels can be told apart. */
inline juce::AudioBuffer<float> indexRamp (int frames, float step = 1.0e-4f)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int k = 0; k < frames; ++k)
    {
        b.setSample (0, k, (float) (k + 1) * step);
        b.setSample (1, k, -(float) (k + 1) * step);
    }
    return b;
}

} // namespace tezmo::test
