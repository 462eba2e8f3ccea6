#pragma once

#include <JuceHeader.h>
#include "Audio/DspConstants.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "Synth/SynthNotes.h"
#include "Synth/SynthSettings.h"
#include "Synth/SynthVoice.h"

namespace tezmo
{

/** The synthesizer's state: a mono voice (held tone, songs, arpeggios), eight key voices, the
    step sequencer and the output effect lines.

    Threads: the audio thread renders (renderBlock); the message thread changes voices and the
    sequence only through the methods marked "message thread", which hold `stateLock` for a few
    field stores. The render holds the same lock for the block, so a change reaches it whole from
    the next block. Nothing is allocated or freed while the lock is held: sequences are built before
    it is taken and the replaced one is freed after it is let go, on the message thread. */
class SynthEngine
{
public:
    static constexpr int numKeyVoices = 8;
    static constexpr int chorusLength = 1543;
    static constexpr int delayLength = 88200;
    static constexpr double sampleRate = engineSampleRate;

    /** Blocks longer than this are rendered in pieces of at most this length. */
    static constexpr int maxChunk = 8192;

    SynthEngine();

    /** Sounding flag: the FX engine calls the render only while it is set. */
    std::atomic<bool> active { false };

    // ---- Audio-thread state. Other threads touch it only inside edit(). ----
    std::vector<ArpStep> sequence;
    int32_t stepIndex = 0;
    double stepElapsed = 0.0;
    double stepFreq = 0.0;
    float stepVelocity = 1.0f;
    bool stepNoteOn = false;
    bool loop = true;
    bool sequencePlaying = false;
    SynthVoice monoVoice;
    std::array<SynthVoice, numKeyVoices> keyVoices;
    int32_t voiceCounter = 0;
    std::vector<float> mixBuffer, voiceBuffer;
    std::mt19937 noiseGenerator;
    std::vector<float> chorusLine;
    int32_t chorusWrite = 0;
    double chorusPhase = 0.0;
    std::vector<float> delayLine;
    int32_t delayWrite = 0;

    // ---- Message thread ----

    /** Loads a sequence at its first step, which takes effect at once; plays when not empty. */
    void loadPattern (const ArpPattern& pattern);

    /** Loads a sequence and makes it heard on a silent or fading mono voice (a sounding one
        carries on); restartVoice starts the mono voice's attack in every case. */
    void startSequence (const ArpPattern& pattern, bool restartVoice);

    /** Ends the sequence and empties the step list; voices are left as they are. */
    void stopSequence();

    /** Holds the mono voice at the tone frequency, or releases it. */
    void setHoldTone (bool on);
    bool isHoldToneOn() const;

    /** Starts the mono voice's attack and marks the engine sounding. */
    void startMonoVoice();
    void releaseMonoVoice();

    /** Starts a key voice for a note: the voice already playing that note, else a free one,
        else the oldest. Returns its index. */
    int startKeyVoice (int midiNote, float frequency);

    /** Releases the first active key voice playing that note, if any. */
    void releaseKeyVoice (int midiNote);

    /** Every sounding voice into release; the held tone is let go too. */
    void releaseAll();

    /** Runs fn with the engine's state locked, for reads or edits the methods above do not cover.
        fn must be short; allocate and free outside it. */
    template <typename Fn>
    auto edit (Fn&& fn)
    {
        const std::lock_guard<std::mutex> lock (stateLock);
        return fn (*this);
    }

    // ---- Audio thread ----

    /** One block of synthesizer audio into channels 0 and 1 of out (cleared first). */
    void renderBlock (const SynthSettings& settings, juce::AudioBuffer<float>& out, int numSamples);

    /** Advances the voice's envelope by dt seconds and returns its level. */
    static float advanceEnvelope (SynthVoice& voice, const SynthSettings& settings, double dt);

    /** Renders one voice for one block into voiceBuffer and adds it to mixBuffer. lfo is the LFO
        value already scaled by its depth; both buffers must hold numSamples samples. */
    void renderVoice (SynthVoice& voice, int numSamples, const SynthSettings& settings,
                      float freq, float lfo, int lfoTarget, double dt);

    /** Test seams: a replacement millisecond clock for the LFO, and a fixed noise seed. */
    void setClockForTesting (std::function<double()> clockMs);
    void seedNoise (uint32_t seed) { noiseGenerator.seed (seed); }

private:
    mutable std::mutex stateLock;

    // Frequency of each step of `sequence`, worked out when it is loaded (the render cannot
    // parse note names without allocating).
    std::vector<double> sequenceHz;

    bool holdTone = false;

    // A song that ended on its own lets its last note fade at that note's pitch.
    bool endTailActive = false;
    float endTailFreq = 0.0f;

    std::function<double()> testClock;

    void swapInSequence (std::vector<ArpStep>& steps, std::vector<double>& hz, bool loops);
    void beginStep (int index);
    void finishSequence();
    double stepLengthSeconds (int index, float bpm) const;
    float lfoValue (const SynthSettings& settings) const;
    void renderChunk (const SynthSettings& settings, juce::AudioBuffer<float>& out, int offset, int n);
    void applyOutputEffects (const SynthSettings& settings, int n);
};

/** The FX engine's synth source: renders one block of the synthesizer (audio thread). */
void renderSynthBlock (SynthEngine& engine, const SynthSettings& settings, juce::AudioBuffer<float>& out, int numSamples);

class FxEngine;

/** Plugs the synthesizer into the FX engine's synth hooks: the sounding flag as the predicate,
    the block render as the source. Both must outlive the hooks. */
void installSynthHooks (FxEngine& fx, SynthEngine& engine, const SynthSettings& settings);

} // namespace tezmo
