/*
 * Keeps the soundboard's boards of slots and mixes the sounds playing from them. Each board's
 * slots live in boardSlots. The active board is copied into liveSlots, which triggers, loads and
 * the audio render all use under one mutex; storeLiveSlots and switchBoard copy it back.
 * triggerSlot adds a PlayingVoice, and render mixes each voice piece by piece through SourceBlock
 * and mixVoice, updating the slot's progress. Audio that render drops is parked in releasedAudio
 * and freed by a message-thread timer, while other callers move removed voices and buffers out of
 * the lock so they are freed after it is released.
 */
#include "Soundboard/SoundboardEngine.h"

#include "Platform/FileNames.h"

#include <algorithm>
#include <cmath>

namespace tezmo
{
namespace
{
// The scratch voiceBlock starts at this many samples per channel. prepare only grows it, and
// render mixes longer blocks in pieces of the scratch's size.
constexpr int defaultScratchLength = 8192;
// Longest loop ramp, in source samples.
constexpr int maxLoopFade = 256;
// How often, in milliseconds, the message thread frees audio that render parked.
constexpr int releaseCheckMs = 250;

juce::File fileForPath (const juce::String& path)
{
    // A relative path is taken against the current working directory; an absolute path stays as it
    // is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Trims come straight from the saved document: keep them inside the sound whatever they hold. */
float usableTrim (float value, float fallback)
{
    // NaN or infinity gives the fallback (0 for a start, 1 for an end); anything else is clamped
    // to [0, 1], so 1.4 reads as 1.
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : fallback;
}

/** One voice's source block S for this render: m samples read from the voice's sound at its
    position, forwards or backwards, once or looping. A looping forward read that runs past the end
    fades the tail out and the restart in; a sound shorter than the read repeats as often as needed,
    with the same ramps at every wrap. Sample j of S is computed on demand, so a block needs no
    scratch of m samples whatever the speed. */
struct SourceBlock
{
    // The right channel reads channel 1, or channel 0 again for a mono sound.
    const float* channel[2];
    // len is the number of samples in the sound, p is the read start clamped to [0, len], and m is
    // the number of source samples this block consumes.
    juce::int64 len, p, m;
    bool loop, reverse;
    juce::int64 tail;          // forward: samples before the end of the sound
    juce::int64 tailFade;      // forward: ramp length over the first wrap's tail

    SourceBlock (const juce::AudioBuffer<float>& sound, const PlayingVoice& v, juce::int64 sourceCount)
        : len (sound.getNumSamples()), m (sourceCount), loop (v.loop), reverse (v.reverse)
    {
        channel[0] = sound.getReadPointer (0);
        channel[1] = sound.getReadPointer (juce::jmin (1, sound.getNumChannels() - 1));
        p = juce::jlimit ((juce::int64) 0, len, (juce::int64) v.position);
        tail = len - p;
        tailFade = juce::jmin (tail, (juce::int64) maxLoopFade);
    }

    // Falls from 1 at i 0 to 0 at i length - 1; with length 256, i 128 gives about 0.5. A length
    // of 0 or 1 divides by 1, so there is no division by zero.
    static float fadeOut (juce::int64 i, juce::int64 length)
    {
        return 1.0f - (float) i / (float) juce::jmax ((juce::int64) 1, length - 1);
    }

    static float fadeIn (juce::int64 i, juce::int64 length)
    {
        // The mirror of fadeOut: 0 at i 0, rising to 1 at i length - 1.
        return (float) i / (float) juce::jmax ((juce::int64) 1, length - 1);
    }

    float at (int c, juce::int64 j) const
    {
        const float* s = channel[c];
        if (reverse)
        {
            // A reverse read takes s[p-1], s[p-2] and so on down to s[0]. A looping voice then
            // continues from the last sample, with no ramps.
            if (j < p)
                return s[p - 1 - j];
            if (! loop)
                return 0.0f;
            return s[len - 1 - (j - p) % len];
        }

        if (j < tail)
        {
            // The tail is ramped only when the block really wraps, that is, when the voice loops
            // and reads past the end; otherwise the samples are copied unchanged.
            const bool wraps = loop && tail < m;
            return wraps && j < tailFade ? s[p + j] * fadeOut (j, tailFade) : s[p + j];
        }
        if (! loop)
            return 0.0f;

        // Past the end, q counts samples since the first wrap, round counts the full repetitions
        // before this one, and i is the index within the current one. With len 100, p 90 (tail 10)
        // and m 250, j 10 reads s[0] of round 0, and j 215 reads s[5] of round 2.
        const juce::int64 q = j - tail;
        const juce::int64 round = q / len;
        const juce::int64 i = q % len;
        float v = s[i];

        // The block's end can cut the current repetition short: in the same example, round 2 has
        // 250 - 10 - 200 = 40 samples, and its fade-in can be no longer than that.
        const juce::int64 sectionLength = juce::jmin (len, m - tail - round * len);
        // The first repetition ramps in over as many samples as the tail ramped out; later
        // repetitions follow a full one that ramped out over min(len, 256).
        const juce::int64 previousFade = round == 0 ? tailFade : juce::jmin (len, (juce::int64) maxLoopFade);
        const juce::int64 fadeInLength = juce::jmin (sectionLength, previousFade);
        if (i < fadeInLength)
            v *= fadeIn (i, fadeInLength);

        // This repetition is itself a tail when another wrap follows within the block.
        if (tail + (round + 1) * len < m)
        {
            const juce::int64 fadeOutLength = juce::jmin (len, (juce::int64) maxLoopFade);
            if (i < fadeOutLength)
                v *= fadeOut (i, fadeOutLength);
        }
        return v;
    }

    /** Where the voice reads next block; sets finished when a single play runs out. Always in [0, len]. */
    juce::int64 nextPosition (bool& finished) const
    {
        if (reverse)
        {
            // There are enough samples left before the start, so the next read begins m further
            // back.
            if (p >= m)
                return p - m;
            if (! loop)
            {
                finished = true;
                return 0;
            }
            // Looping in reverse, the samples past the start wrap to the end. With len 100, p 30
            // and m 50, 20 samples came from the end (s[99] down to s[80]), so the next p is 80
            // and its first read is s[79].
            const juce::int64 rest = (m - p) % len;
            return rest == 0 ? 0 : len - rest;
        }

        // Forward reads that stay before the end just advance by m.
        if (tail >= m)
            return p + m;
        if (! loop)
        {
            finished = true;
            // A single play that ran out ends at len; render removes the voice at the start of its
            // next block.
            return len;
        }
        const juce::int64 excess = m - tail;
        // Looping forward, this is the position within the last repetition read. Using excess - 1
        // keeps a read that ends exactly at the end at len instead of 0, which is still inside [0,
        // len]. With len 100 and p 90, m 250 gives excess 240 and returns 40; m 110 gives excess
        // 100 and returns 100.
        return excess - ((excess - 1) / len) * len;
    }
};
} // namespace

//==============================================================================
SoundboardEngine::SoundboardEngine()
{
    formatManager.registerBasicFormats();
    voiceBlock.setSize (2, defaultScratchLength);
    // Reserved up front because removeFinished, on the audio thread, parks audio only while size
    // is below this capacity, so parking never reallocates.
    releasedAudio.reserve (releasedCapacity);
    ensureDefaultBoard();

    // Without a message manager no timer starts, and parked audio stays until freeReleasedAudio is
    // called directly.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        releaseTimer.startTimer (releaseCheckMs);
}

SoundboardEngine::~SoundboardEngine()
{
    // Stopped first so the callback cannot reach an engine that is being destroyed.
    releaseTimer.stopTimer();
}

void SoundboardEngine::ReleaseTimer::timerCallback()
{
    engine.freeReleasedAudio();
}

float SoundboardEngine::speedBoost (float speed) noexcept
{
    // This is the voice's gain multiplier in mixVoice: 1 at normal speed or faster, and 1/speed
    // below that, capped at 3. Speed 0.5 gives 2; speed 0.25 would give 4 and gets 3. Speeds below
    // 0.01, and NaN, which fails both tests, give 3.
    if (speed >= 1.0f)
        return 1.0f;
    if (speed >= 0.01f)
        return juce::jmin (1.0f / speed, 3.0f);
    return 3.0f;
}

//==============================================================================
int SoundboardEngine::addBoard (const juce::String& name)
{
    // Returns -1 at the limit, otherwise the new board's index.
    if ((int) boards.size() >= maxBoards)
        return -1;
    // The default name numbers one past the current count, so after a removal it can repeat an
    // existing name.
    boards.push_back ({ name.isNotEmpty() ? name : "Soundboard " + juce::String ((int) boards.size() + 1), {} });
    boardSlots.emplace_back ((size_t) slotsPerBoard);
    return (int) boards.size() - 1;
}

void SoundboardEngine::ensureDefaultBoard()
{
    // A document with no boards, or a fresh engine, gets one empty board, which becomes the active
    // one.
    if (boards.empty())
    {
        boards.clear();
        boardSlots.clear();
        boards.push_back ({ "Soundboard 1", {} });
        activeBoard = 0;
    }

    // Every board has exactly its 100 slots, whatever a loaded document held.
    boardSlots.resize (boards.size());
    for (auto& slots : boardSlots)
        slots.resize ((size_t) slotsPerBoard);

    // An out-of-range activeBoard from a document is pulled to the nearest board. The live slots
    // start from that board's stored copy, with no progress shown.
    activeBoard = juce::jlimit (0, (int) boards.size() - 1, activeBoard);
    liveSlots = boardSlots[(size_t) activeBoard];
    for (auto& slot : liveSlots)
        slot.progress = 0.0f;
}

void SoundboardEngine::switchBoard (int index)
{
    // Switching to the board that is already active does nothing, so its voices keep playing.
    if (index < 0 || index >= (int) boards.size() || index == activeBoard)
        return;

    // All voices, speech included, are swapped out under the lock and destroyed when the function
    // returns, after the lock is released, so freeing their audio does not hold up render.
    // boardGeneration counts each switch.
    std::vector<PlayingVoice> silenced, silencedSpeech;
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (activeBoard >= 0 && activeBoard < (int) boardSlots.size())
            boardSlots[(size_t) activeBoard] = liveSlots;
        silenced.swap (voices);
        silencedSpeech.swap (speechVoices);
        activeBoard = index;
        ++boardGeneration;
        liveSlots = boardSlots[(size_t) index];
        for (auto& slot : liveSlots)
            slot.progress = 0.0f;
    }
}

bool SoundboardEngine::removeBoard (int index)
{
    if (boards.size() < 2 || index < 0 || index >= (int) boards.size())
        return false;

    // The active board is left first, so its live slots are stored and its voices stopped. With at
    // least two boards, 1 or 0 is always another valid board.
    if (index == activeBoard)
        switchBoard (index == 0 ? 1 : 0);

    std::vector<SoundSlot> removed; // its audio is freed after the lock is released
    {
        std::lock_guard<std::mutex> lock (mutex);
        removed.swap (boardSlots[(size_t) index]);
        boardSlots.erase (boardSlots.begin() + index);
        boards.erase (boards.begin() + index);
        // Boards after the removed one shift down by one: with three boards, active 2 and index 0
        // removed, the same board stays active at index 1.
        if (index < activeBoard)
            --activeBoard;
    }
    return true;
}

void SoundboardEngine::loadSlotBuffers()
{
    // The lock is held per slot only to read the path and again to install the buffer, so decoding
    // runs unlocked while triggers and render go on. Slots that already hold audio, or have no
    // path, are skipped.
    for (size_t i = 0;; ++i)
    {
        juce::String path;
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (i >= liveSlots.size())
                break;
            const auto& slot = liveSlots[i];
            if (slot.buffer != nullptr || slot.path.isEmpty())
                continue;
            path = slot.path;
        }

        const auto file = fileForPath (path);
        if (! file.existsAsFile())
            continue;

        if (auto decoded = decodeForSlot (file))
        {
            std::lock_guard<std::mutex> lock (mutex);
            // Checked again because the lock was dropped while decoding.
            if (i < liveSlots.size())
                liveSlots[i].buffer = std::move (decoded);
        }
    }

    // Copies the decoded buffers into the active board's stored slots as well.
    storeLiveSlots();
}

void SoundboardEngine::storeLiveSlots()
{
    std::lock_guard<std::mutex> lock (mutex);
    if (activeBoard >= 0 && activeBoard < (int) boardSlots.size())
        boardSlots[(size_t) activeBoard] = liveSlots;
}

bool SoundboardEngine::loadSlot (int slot, const juce::String& path, bool notify)
{
    // Leaves the slot untouched when the index is out of range, the path is empty, the file is
    // missing or decoding fails.
    if (slot < 0 || slot >= (int) liveSlots.size() || path.isEmpty())
        return false;

    const auto file = fileForPath (path);
    if (! file.existsAsFile())
        return false;

    // Decoding can take seconds; the mixer must not wait for it.
    auto decoded = decodeForSlot (file);
    if (decoded == nullptr)
        return false;
    // The slot's edit counter moves after a successful decode, so a reader of slotEdits can tell
    // that the slot changed since it last looked. The modulo keeps the index inside the counters.
    ++editsOfSlot[(size_t) slot % editsOfSlot.size()];
    return putSound (slot, path, std::move (decoded), notify);
}

juce::uint32 SoundboardEngine::slotEdits (int slot) const noexcept
{
    // Out-of-range slots read as 0.
    return slot >= 0 && slot < (int) editsOfSlot.size() ? editsOfSlot[(size_t) slot] : 0;
}

bool SoundboardEngine::putSound (int slot, const juce::String& path, SharedAudioBuffer decoded, bool notify)
{
    if (decoded == nullptr)
        return false;

    SharedAudioBuffer previous; // freed after the lock is released
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (slot < 0 || slot >= (int) liveSlots.size())
            return false;
        auto& s = liveSlots[(size_t) slot];
        // The old buffer moves into previous and is released when the function returns, after the
        // lock, unless a voice still shares it.
        previous = std::move (s.buffer);
        s.buffer = std::move (decoded);
        s.path = path;
        s.name = slotNameForPath (path);
    }

    // onChanged is called only when notify is set, and outside the lock.
    if (notify && onChanged)
        onChanged();
    return true;
}

SharedAudioBuffer SoundboardEngine::decodeForSlot (const juce::File& file, const std::atomic<bool>* cancel)
{
    // The format manager only looks up formats and creates readers, so decoders on several
    // threads may share it.
    return loadAudioFile44k (file, formatManager, { &audioBudget, cancel });
}

juce::String SoundboardEngine::slotNameForPath (const juce::String& path)
{
    // The slot's shown name is the file name cut to its first 20 characters.
    return platform::fileNameOf (path).substring (0, 20);
}

juce::String SoundboardEngine::clearSlot (int slot)
{
    SharedAudioBuffer previous;
    juce::String path;
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (slot < 0 || slot >= (int) liveSlots.size())
            return {};
        auto& s = liveSlots[(size_t) slot];
        previous = std::move (s.buffer);
        path = s.path;
        ++editsOfSlot[(size_t) slot % editsOfSlot.size()];
        // Only the path, name, buffer and progress are reset; the hotkey, trims, play mode and
        // tags stay. Voices already playing the slot are not stopped, because each holds its own
        // reference to the audio.
        s.path.clear();
        s.name = "Empty";
        s.progress = 0.0f;
    }
    // Returns the path the slot held before, for saveDeletedRecordings.
    return path;
}

//==============================================================================
void SoundboardEngine::triggerSlot (int slot, float speed, float gain, bool loop, bool reverse)
{
    SharedAudioBuffer sound;
    float trimStart = 0.0f, trimEnd = 1.0f;
    PlayMode mode = PlayMode::Overlap;
    {
        // Only the slot's settings and a reference to its audio are read under the lock.
        std::lock_guard<std::mutex> lock (mutex);
        if (slot < 0 || slot >= (int) liveSlots.size())
            return;
        const auto& s = liveSlots[(size_t) slot];
        sound = s.buffer;
        trimStart = s.trimStart;
        trimEnd = s.trimEnd;
        mode = s.playMode;
    }
    if (sound == nullptr || sound->getNumSamples() <= 0 || sound->getNumChannels() <= 0)
        return;

    // A trimmed slot plays its own copy of the range; the copy is made outside the lock.
    auto audio = sound;
    const float start01 = usableTrim (trimStart, 0.0f);
    const float end01 = usableTrim (trimEnd, 1.0f);
    // Worked example: 1000 samples with trims 0.25 and 0.75 copy samples 250 to 749, 500 in all.
    // The copy is always stereo, with a mono sound filling both channels. A start at or after the
    // end gives a count of zero or less.
    if (start01 > 0.0f || end01 < 1.0f)
    {
        const int len = sound->getNumSamples();
        const float lengthF = (float) len;
        const int start = juce::jlimit (0, len, (int) (start01 * lengthF));
        const int end = juce::jlimit (0, len, (int) (lengthF * end01));
        const int count = juce::jmax (end, 1) - start;
        if (count <= 0)
            return; // nothing to play: a voice of no samples would never finish

        audio = std::make_shared<juce::AudioBuffer<float>> (2, count);
        for (int c = 0; c < 2; ++c)
            audio->copyFrom (c, 0, *sound, juce::jmin (c, sound->getNumChannels() - 1), start, count);
    }

    std::vector<PlayingVoice> stopped;
    {
        std::lock_guard<std::mutex> lock (mutex);
        // The lock was released meanwhile, so the slot count is checked again.
        if (slot >= (int) liveSlots.size())
            return;

        // StopOthers ends every triggered voice of every slot (speech voices stay), Retrigger ends
        // only this slot's voices, and Overlap keeps them all under the new one. Stopped voices
        // are freed after the lock.
        if (mode == PlayMode::StopOthers)
        {
            stopped.swap (voices);
        }
        else if (mode == PlayMode::Retrigger)
        {
            takeVoicesOfSlot (slot, stopped);
        }
        // Zeroes the progress of slots left with no voice, such as the ones just stopped.
        resetIdleProgress();

        PlayingVoice voice;
        voice.buffer = std::move (audio);
        voice.gain = gain;
        voice.speed = speed;
        voice.loop = loop;
        voice.reverse = reverse;
        // A reverse voice starts from the last sample index.
        voice.position = reverse ? voice.buffer->getNumSamples() - 1 : 0;
        voice.slot = slot;
        voices.push_back (std::move (voice));
    }
}

bool SoundboardEngine::getNowPlaying (NowPlaying& out)
{
    std::lock_guard<std::mutex> lock (mutex);
    // Reports the first unfinished voice, in trigger order, whose slot and audio are valid;
    // returns false when there is none.
    for (const auto& v : voices)
    {
        if (v.finished || v.slot < 0 || v.slot >= (int) liveSlots.size()
            || v.buffer == nullptr || v.buffer->getNumSamples() <= 0)
            continue;

        const double len = v.buffer->getNumSamples();
        // A speed of 0 or below is timed as 1. Seconds scale with 1/speed, so doubling the speed
        // halves totalSeconds.
        const double sp = v.speed > 0.0f ? (double) v.speed : 1.0;
        out.slotIndex = v.slot;
        out.name = liveSlots[(size_t) v.slot].name;
        out.totalSeconds = len / soundSampleRate / sp;
        // A reverse voice has played from the end down to its position.
        const double played = v.reverse ? len - v.position - 1 : (double) v.position;
        out.elapsedSeconds = juce::jlimit (0.0, out.totalSeconds, played / soundSampleRate / sp);
        out.loop = v.loop;
        return true;
    }
    return false;
}

void SoundboardEngine::stopSlot (int slot)
{
    std::vector<PlayingVoice> stopped;
    std::lock_guard<std::mutex> lock (mutex);
    // stopped is declared before the lock, so its voices are destroyed after the lock is released.
    takeVoicesOfSlot (slot, stopped);
    resetIdleProgress();
}

void SoundboardEngine::takeVoicesOfSlot (int slot, std::vector<PlayingVoice>& into)
{
    // The others keep their order; the taken ones are freed by the caller after unlocking.
    auto taken = std::stable_partition (voices.begin(), voices.end(),
                                        [slot] (const PlayingVoice& v) { return v.slot != slot; });
    std::move (taken, voices.end(), std::back_inserter (into));
    voices.erase (taken, voices.end());
}

void SoundboardEngine::seekSlot (int slot, float fraction)
{
    // NaN and the infinities seek to the start; other fractions are clamped to [0, 1].
    const double f = std::isfinite (fraction) ? juce::jlimit (0.0, 1.0, (double) fraction) : 0.0;
    std::lock_guard<std::mutex> lock (mutex);
    for (auto& v : voices)
    {
        if (v.slot != slot || v.buffer == nullptr)
            continue;
        const int len = v.buffer->getNumSamples();
        if (len <= 0)
            continue;
        // Every voice of the slot moves to the same fraction of its own audio, which for a trimmed
        // slot is the trimmed copy: with 1000 samples, 0.5 goes to 500 and 1.0 to 999. finished is
        // cleared, so a voice that ran out but has not yet been removed plays again.
        v.position = juce::jlimit (0, len - 1, (int) ((double) len * f));
        v.finished = false;
    }
}

void SoundboardEngine::stopAll()
{
    std::vector<PlayingVoice> stopped, stoppedSpeech;
    std::lock_guard<std::mutex> lock (mutex);
    // Speech voices stop too, unlike in StopOthers mode.
    stopped.swap (voices);
    stoppedSpeech.swap (speechVoices);
    resetIdleProgress();
}

void SoundboardEngine::stopSpeech()
{
    std::vector<PlayingVoice> stopped;
    std::lock_guard<std::mutex> lock (mutex);
    stopped.swap (speechVoices);
}

void SoundboardEngine::addSpeechVoice (SharedAudioBuffer buffer, float gain)
{
    // Empty audio is ignored.
    if (buffer == nullptr || buffer->getNumSamples() <= 0)
        return;

    PlayingVoice voice;
    voice.buffer = std::move (buffer);
    voice.gain = gain;
    std::lock_guard<std::mutex> lock (mutex);
    speechVoices.push_back (std::move (voice));
}

bool SoundboardEngine::isSpeaking()
{
    std::lock_guard<std::mutex> lock (mutex);
    return std::any_of (speechVoices.begin(), speechVoices.end(), [] (const PlayingVoice& v) { return ! v.finished; });
}

//==============================================================================
void SoundboardEngine::prepare (int maxBlockSize)
{
    // Only grows. The new scratch is allocated before locking and swapped in under the lock, and
    // the old one is freed after the lock is released, so render waits only for the swap.
    if (maxBlockSize <= voiceBlock.getNumSamples())
        return;
    juce::AudioBuffer<float> larger (2, maxBlockSize);
    std::lock_guard<std::mutex> lock (mutex);
    std::swap (voiceBlock, larger);
}

void SoundboardEngine::freeReleasedAudio()
{
    // Skips the lock when nothing was parked. The flag is cleared first, so audio parked meanwhile
    // sets it again for the next tick.
    if (! hasReleasedAudio.exchange (false))
        return;
    std::vector<SharedAudioBuffer> released;
    // The vector swapped in keeps the reserved capacity, so the audio thread can go on parking
    // without reallocating.
    released.reserve (releasedCapacity);
    {
        std::lock_guard<std::mutex> lock (mutex);
        std::swap (released, releasedAudio);
    }
    // `released` goes out of scope here, freeing the audio on this thread.
}

void SoundboardEngine::removeFinished (std::vector<PlayingVoice>& list)
{
    // Compacts in place. A retired voice's audio is parked for the message thread to free; when
    // the parking space is full the voice simply stays (silent) until the next block.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        auto& v = list[i];
        // A finished voice with no audio leaves at once; one with audio leaves only when there is
        // room to park it.
        if (v.finished && (v.buffer == nullptr || releasedAudio.size() < releasedAudio.capacity()))
        {
            if (v.buffer != nullptr)
            {
                releasedAudio.push_back (std::move (v.buffer));
                hasReleasedAudio.store (true);
            }
            continue;
        }
        if (kept != i)
            list[kept] = std::move (v);
        ++kept;
    }
    list.erase (list.begin() + (std::ptrdiff_t) kept, list.end());
}

void SoundboardEngine::resetIdleProgress()
{
    // Callers hold the mutex; the work is the slot count times the voice count.
    for (int i = 0; i < (int) liveSlots.size(); ++i)
    {
        auto& slot = liveSlots[(size_t) i];
        if (slot.progress.load() != 0.0f
            && std::none_of (voices.begin(), voices.end(), [i] (const PlayingVoice& v) { return v.slot == i; }))
            slot.progress = 0.0f;
    }
}

void SoundboardEngine::render (juce::AudioBuffer<float>& out, int numSamples, bool mixTriggered, bool mixSpeech)
{
    juce::ScopedNoDenormals noDenormals;
    // The output is cleared even when nothing plays, so earlier contents never pass through.
    out.clear();
    // Never writes past the output buffer's length.
    const int n = juce::jmin (numSamples, out.getNumSamples());

    std::lock_guard<std::mutex> lock (mutex);
    // Voices that finished in the previous block leave here, at the start of the next one.
    removeFinished (voices);
    removeFinished (speechVoices);
    resetIdleProgress();

    // A block longer than the scratch is mixed in scratch-sized pieces.
    const int piece = voiceBlock.getNumSamples();
    // With an 8192-sample scratch, a 20000-sample block is mixed as 8192, 8192 and 3616, and each
    // voice advances once per piece. When mixTriggered or mixSpeech is false, those voices are
    // neither heard nor advanced, and they resume where they were.
    for (int offset = 0; offset < n; offset += piece)
    {
        const int length = juce::jmin (piece, n - offset);
        if (mixTriggered)
            for (auto& v : voices)
                mixVoice (v, out, offset, length);
        if (mixSpeech)
            for (auto& v : speechVoices)
                mixVoice (v, out, offset, length);
    }
}

void SoundboardEngine::mixVoice (PlayingVoice& voice, juce::AudioBuffer<float>& out, int offset, int n)
{
    if (voice.buffer == nullptr || voice.buffer->getNumSamples() <= 0 || voice.buffer->getNumChannels() <= 0)
        return;

    // A zero, negative or NaN speed, or a read of less than one source sample, leaves the voice
    // unchanged; NaN fails the >= test.
    const float sourceCount = (float) n * voice.speed;
    if (! (sourceCount >= 1.0f))
        return; // no source samples this block: the voice waits untouched
    // Capped so that a huge speed cannot overflow the int64 count.
    const auto m = (juce::int64) juce::jmin (sourceCount, 1.0e15f);

    const SourceBlock source (*voice.buffer, voice, m);
    float* block[2] = { voiceBlock.getWritePointer (0), voiceBlock.getWritePointer (1) };

    // A plain copy is used only when the whole read lies before the end; otherwise each sample
    // goes through SourceBlock::at.
    if (m == n && ! voice.reverse && source.tail >= m)
    {
        // The common case: a plain read at normal speed.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (block[c], source.channel[c] + source.p, n);
    }
    else if (m == n)
    {
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < n; ++j)
                block[c][j] = source.at (c, j);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            // Linear resampling: output i maps to source x = m·i/(n-1), so the first output reads
            // source 0 and the last reads source m. With n 4 and m 8, x is 0, 2.67, 5.33 and 8,
            // and the last one clamps to i0 = i1 = 7.
            double x = n > 1 ? (double) m * i / (double) (n - 1) : 0.0;
            x = juce::jmin (x, (double) m);
            const juce::int64 i0 = juce::jmin (m - 1, (juce::int64) x);
            const juce::int64 i1 = juce::jmin (i0 + 1, m - 1);
            const double f = x - (double) i0;
            for (int c = 0; c < 2; ++c)
                block[c][i] = (float) ((double) source.at (c, i0) * (1.0 - f) + (double) source.at (c, i1) * f);
        }
    }

    bool finished = voice.finished;
    // The position and finished flag advance even when the check below finds the block non-finite,
    // so a bad block is skipped, not replayed.
    voice.position = (int) source.nextPosition (finished);
    voice.finished = finished;

    // Any NaN or infinity in the voice's block drops the whole piece for that voice instead of
    // letting it spread into the mix.
    bool finite = true;
    for (int c = 0; c < 2 && finite; ++c)
        for (int j = 0; j < n; ++j)
            if (! std::isfinite (block[c][j]))
            {
                finite = false;
                break;
            }

    // An output with a single channel receives only the left block.
    const float gain = voice.gain * speedBoost (voice.speed);
    if (finite && gain != 0.0f && std::isfinite (gain))
        for (int c = 0; c < juce::jmin (2, out.getNumChannels()); ++c)
            out.addFrom (c, offset, block[c], n, gain);

    if (voice.slot >= 0 && voice.slot < (int) liveSlots.size())
    {
        auto& slot = liveSlots[(size_t) voice.slot];
        // Progress is a percentage of the voice's own audio: position 22050 of 44100 gives 50. A
        // reverse voice's value falls as it plays, and a cleared slot, which has no buffer, keeps
        // the 0 that clearSlot set.
        if (slot.buffer != nullptr)
            slot.progress = (float) voice.position * 100.0f / (float) voice.buffer->getNumSamples();
    }
}

} // namespace tezmo
