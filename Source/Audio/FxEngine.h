#pragma once

#include <JuceHeader.h>
#include <array>
#include <atomic>
#include <functional>

#include "Audio/DspConstants.h"
#include "Audio/FxParams.h"
#include "Audio/GainPanEq.h"
#include "Audio/Effects/DelayReverb.h"
#include "Audio/Effects/ExperimentalEffects.h"
#include "Audio/Effects/GlitchEffects.h"
#include "Audio/Effects/ModulationEffects.h"
#include "Audio/Effects/PitchShifter.h"

namespace tezmo
{

/** The voice effect chain: a fixed order of stages over a two-channel block at 44100 Hz, with
    source hooks at fixed points and a time budget that drops the costly stages when late. */
class FxEngine
{
public:
    using Buffer = juce::AudioBuffer<float>;
    using SourceHook = std::function<void (Buffer&, int)>;

    using ReverbState = fx::ReverbState;
    using ChorusState = fx::ChorusState;
    using DelayState = fx::DelayState;
    using PitchShiftState = fx::PitchShiftState;
    using FlangerState = fx::FlangerState;
    using AutoWahState = fx::AutoWahState;
    using VibratoState = fx::VibratoState;
    using DoublerState = fx::DoublerState;
    using ExperimentalState = fx::ExperimentalState;
    using RezaVedurState = fx::RezaVedurState;
    using StutterState = fx::StutterState;
    using EscalatingRepeatState = fx::EscalatingRepeatState;
    using AcceleratingRepeatState = fx::AcceleratingRepeatState;
    using DeceleratingRepeatState = fx::DeceleratingRepeatState;
    using PitchDownRepeatState = fx::PitchDownRepeatState;
    using ShuffleState = fx::ShuffleState;
    using ScatterState = fx::ScatterState;
    using ReverseBurstState = fx::ReverseBurstState;
    using GlitchGateState = fx::GlitchGateState;
    using FreezeState = fx::FreezeState;
    using VinylStopState = fx::VinylStopState;
    using BrokenDelayState = fx::BrokenDelayState;
    using PitchJumpState = fx::PitchJumpState;
    using BackmaskState = fx::BackmaskState;

    /** Blocks up to this length are processed without allocating. */
    static constexpr int maxPreparedBlock = 8192;
    static constexpr double sampleRate = engineSampleRate;

    FxEngine();
    ~FxEngine();

    FxParams params;

    SourceHook preFxSource;
    SourceHook postFxSource;
    std::function<bool()> isSynthActive;
    SourceHook synthSource;
    SourceHook extraSource;
    SourceHook modProcessor;
    SourceHook systemAudioSource;
    std::function<void (bool)> onOverloadChanged;

    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f };
    std::atomic<float> cpuLoadPercent { 0.0f };

    /** Audio thread: the whole chain, from the microphone block into the work buffer. */
    void processBlock (const Buffer& input, Buffer& work, int numFrames);

    /** Empties the block-time history; the device callback's prepare step calls it. */
    void clearBlockHistory();

    /** Sizes the scratch and scope storage for blocks of the expected length, so the audio thread
        never allocates for blocks up to it. Message thread, before audio starts. */
    void prepare (int expectedBlockLength);

    /** Message thread: channel 0 and 1 of the most recently published block. */
    void copyScopeSnapshot (std::vector<float>& left, std::vector<float>& right);

    /** As above, and with it the newest scopeHistoryLength samples of the left output that led up
        to the end of that block, contiguous across blocks (fewer until that many were processed
        since prepare). The spectra analyse this history, so short device blocks still feed them. */
    void copyScopeSnapshot (std::vector<float>& left, std::vector<float>& right, std::vector<float>& leftHistory);

    static constexpr int scopeHistoryLength = 1024;

    /** Test seams: a replacement clock (milliseconds) and fixed seeds for every random generator. */
    void setClockForTesting (std::function<double()> clockMs);
    void seedRandomGenerators (juce::int64 seed);

    bool isOverloaded() const noexcept { return overloaded; }

    // Effect states, in chain-member order. Public so tests can inspect them.
    ReverbState reverb;
    ChorusState chorus;
    DelayState delay;
    float phaserAllpassLeft = 0.0f, phaserAllpassRight = 0.0f, phaserPhase = 0.0f;
    PitchShiftState pitchShift;
    float compEnvelope = 0.0f;
    EqState eq;
    juce::int64 tremoloSampleCount = 0;
    float ringModPhase = 0.0f;
    int microFreezeCountdown = 0;
    bool microFreezeActive = false;
    float microFreezeHeldLeft = 0.0f, microFreezeHeldRight = 0.0f;
    juce::Random microFreezeRandom;
    FlangerState flanger;
    AutoWahState autoWah;
    VibratoState vibrato;
    float autoPanPhase = 0.0f;
    float telephoneLowLeft = 0.0f, telephoneLowRight = 0.0f;
    float telephoneBandLeft = 0.0f, telephoneBandRight = 0.0f;
    DoublerState doubler;
    ExperimentalState experimental;
    RezaVedurState rezaVedur;
    StutterState stutter;
    EscalatingRepeatState escalatingRepeat;
    AcceleratingRepeatState acceleratingRepeat;
    DeceleratingRepeatState deceleratingRepeat;
    PitchDownRepeatState pitchDownRepeat;
    ScatterState scatter;
    ReverseBurstState reverseBurst;
    GlitchGateState glitchGate;
    FreezeState freeze;
    VinylStopState vinylStop;
    BrokenDelayState brokenDelay;
    PitchJumpState pitchJump;
    BackmaskState backmask;
    ShuffleState shuffle;

    // The chain's inline stages; each works in place on channels of the work buffer.
    void processNoiseGate (Buffer&, int n, float threshold);
    void processCompressor (Buffer&, int n, float threshold, float ratio, float attack, float release);
    void processDistortion (Buffer&, int n, float amount);
    void processBitcrush (Buffer&, int n, float bits);
    void processTremolo (Buffer&, int n, float rate, float depth);
    void processRingMod (Buffer&, int n, float freq, float mix);
    void processMicroFreeze (Buffer&, int n, bool enabled, float holdMs, float density, float mix);
    void processPhaser (Buffer&, int n, float rate, float depth, float mix);
    void processTelephone (Buffer&, int n, float mix);
    void processLoudMicPre (Buffer&, int n, float threshold, float headroom, float preGain, float postGain);
    void processAutoPan (Buffer&, int n, float rate, float depth);
    void processLoudMicPost (Buffer&, int n, float threshold, float headroom);

private:
    Buffer sideBuffer;
    Buffer pitchBuffer;

    // Block times of the newest (at most 20) blocks, oldest first; a fixed ring, so no allocation.
    static constexpr int historyLength = 20;
    std::array<double, historyLength> blockTimesMs {};
    int historyCount = 0, historyStart = 0;
    bool overloaded = false;

    // Scope hand-off: three preallocated pairs; the writer fills its own pair and swaps it with
    // the published one, the reader swaps the published one for its own. Nobody waits.
    struct ScopeSlot
    {
        std::vector<float> left, right;
        int length = 0;
        std::array<float, scopeHistoryLength> leftHistory {};
        int historyLength = 0;
    };
    std::array<ScopeSlot, 3> scopeSlots;
    static constexpr int scopeFresh = 4;
    std::atomic<int> scopeMiddle { 1 };
    int scopeBack = 0, scopeFront = 2;

    // The left output's newest samples, a ring written by the audio thread only.
    std::array<float, scopeHistoryLength> leftRing {};
    int leftRingWrite = 0, leftRingFilled = 0;

    std::function<double()> testClock;

    double nowMs() const;
    void takeSource (const SourceHook& hook, int n);
    void callSource (const SourceHook& hook, Buffer& work, int n);
    void addSideBuffer (Buffer& work, int n, float gain = 1.0f);
    void publishScope (const Buffer& work, int n);
    void appendLeftHistory (const float* samples, int n);
    void recordBlockTime (double elapsedMs, double budgetMs);
};

} // namespace tezmo
