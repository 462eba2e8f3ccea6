/*
 * Times whole decodes of a minute of stereo noise in each format and rate the soundboard reads.
 * `soundFile` makes each test file once per process in a temp folder that is removed at exit. For
 * MP3 it writes a WAV first and has the external `lame` encoder convert it. `decodeMinute` then
 * times `loadAudioFile44k` on that file and reports a real-time factor.
 */
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "Soundboard/AudioFileLoader.h"

namespace
{

/** A minute of noise in one format and rate, written once into a folder of its own. */
juce::File soundFile (const juce::String& kind)
{
    // A function-local static, so the folder is created on the first call and deleted at program
    // exit, and every case and repetition shares its files.
    static const struct Folder
    {
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tezmo-decode-bench", "", false);
        Folder() { dir.createDirectory(); }
        ~Folder() { dir.deleteRecursively(); }
    } folder;
    const auto& dir = folder.dir;
    const auto file = dir.getChildFile ("minute-" + kind);
    // A second call for the same kind reuses the file and skips encoding.
    if (file.existsAsFile())
        return file;

    // "192k" is tested before "48k"; any other kind is 44.1 kHz, so "48k.mp3" gives 48000 × 60 = 2
    // 880 000 frames per channel.
    const double rate = kind.contains ("192k") ? 192000.0 : kind.contains ("48k") ? 48000.0 : 44100.0;
    juce::AudioBuffer<float> audio (2, (int) rate * 60);
    tezmo::bench::fillWithNoise (audio, 7);

    const bool mp3 = kind.endsWith (".mp3");
    const auto written = mp3 ? dir.getChildFile ("for-mp3.wav") : file;
    std::unique_ptr<juce::AudioFormat> format;
    if (kind.endsWith (".flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (kind.endsWith (".ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // `FileOutputStream` appends to an existing file, so an old file is removed first and the
    // writer starts from empty.
    written.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (written);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    // On success the writer owns the stream; on failure the early return leaves it with the
    // `unique_ptr`, which frees it.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // Destroying the writer finishes and closes the file before `lame` or the decoder reads it.
    writer.reset();

    if (mp3)
    {
        // The framework cannot write MP3: the lame encoder (Debian package "lame") makes it.
        juce::ChildProcess lame;
        // A failed start, or a run over two minutes, returns an empty `File`, which `decodeMinute`
        // reports as a skip.
        if (! lame.start (juce::StringArray { "/usr/bin/lame", "--quiet", "-b", "128", written.getFullPathName(), file.getFullPathName() })
            || ! lame.waitForProcessToFinish (120000))
            return {};
    }
    return file;
}

/** Whole decodes of a minute of sound into the soundboard's form; realtime_x is the minutes of
    sound decoded per minute. */
void decodeMinute (benchmark::State& state, const juce::String& kind)
{
    const auto file = soundFile (kind);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("the sound file could not be made");
        return;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto _ : state)
        benchmark::DoNotOptimize (tezmo::loadAudioFile44k (file, formats));
    // The reference is a minute at 44.1 kHz for every case, whatever the source rate.
    tezmo::bench::reportRealTimeFactor (state, 60 * 44100);
}

} // namespace

BENCHMARK_CAPTURE (decodeMinute, Wav44k, juce::String ("44k.wav"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeMinute, Wav48k, juce::String ("48k.wav"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeMinute, Flac192k, juce::String ("192k.flac"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeMinute, Ogg44k, juce::String ("44k.ogg"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeMinute, Mp344k, juce::String ("44k.mp3"))->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (decodeMinute, Mp348k, juce::String ("48k.mp3"))->Unit (benchmark::kMillisecond);
