#pragma once

#include "core/base/TMersenneTwister.h"
#include "core/base/str.h"
#include "game/framework/KDataParser.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace TS50 {

class KEntityInput;
class KGameEvent;

// The one road by which mouse and key input reaches the entity tree. Every live event is
// stamped with the game-logic time, kept while a recording runs and applied at once to the
// root. A recording is saved as a record file (the seed, then one row per event); playing it
// back reseeds the replayable generator, which gameplay whose outcome must repeat draws from,
// and applies the events at their times, step by step. It also remembers the entity under the
// pointer.
class KGameInput {
public:
    enum State { kIdle = 1, kRecording = 2, kPlaying = 3 };
    using EventList = std::deque<std::shared_ptr<KGameEvent>>;

    // The name of the loading dialog's modal window.
    static const char* const kLoadingDialogName;

    KGameInput();
    virtual ~KGameInput();

    // Made on first use; Release drops it.
    static std::shared_ptr<KGameInput> GetInstance();
    static std::shared_ptr<KGameInput> PeekInstance();
    static void Release();
    // Whether the game takes no input while this modal window is on top (the loading dialog,
    // the yes/no box and the pause menu).
    static bool SuspendsInput(const str& topModalName);

    // A live event (KGameEvent kinds): kept while recording (moves never are), then applied.
    void RecordMouseEvent(int kind, int x, int y);
    // The key is the engine's key code.
    void RecordKeyEvent(int kind, int key);

    // Refused while playing.
    void StartRecording(const str& fileName);
    // Writes the recording, if it holds any event, and stops recording.
    void SaveRecord();
    // Answers whether a playback started. A file that yields no row leaves a recording in
    // progress untouched; in the other states the next tick ends the (empty) playback.
    bool LoadRecord(const str& fileName);
    void SetPlaybackDoneCallback(std::function<void()> callback) { m_playbackDone = std::move(callback); }
    // Once per fixed step: applies the events whose time has come, in list order.
    void PlaybackTick();
    // The entity that took a move; the one before it is told that the pointer moved on.
    void SetHoverEntity(const std::shared_ptr<KEntityInput>& entity);

    TMersenneTwister& GetGenerator() { return m_generator; }
    uint32_t GetSeed() const { return m_seed; }
    // Seeds the replayable generator afresh (a recording takes its own seed when it starts).
    void SetSeed(uint32_t seed) { Reseed(seed); }
    // The record file of the recording in progress or last started.
    const str& GetFileName() const { return m_fileName; }
    int GetState() const { return m_state; }
    // The root entity's clock.
    int32_t GetClock() const;
    const std::shared_ptr<EventList>& GetEvents() const { return m_events; }

    // Idle, with an empty event list.
    void Reset();
    // Record-file rows for the events, without the seed row.
    KDataParser::Rows EventsToRows() const;
    // The events of record-file rows; a "seed" row reseeds the generator.
    std::shared_ptr<EventList> RowsToEvents(const KDataParser::Rows& rows);
    // "" for a number that is no kind.
    static str KindToName(int kind);
    // KGameEvent::kUnknown for a name that is no kind.
    static int NameToKind(const str& name);

private:
    void Reseed(uint32_t seed);
    void ReseedFromPlatform();

    int m_state = kIdle;
    std::shared_ptr<EventList> m_events;
    TMersenneTwister m_generator;
    uint32_t m_seed = 0;
    int32_t m_startTime = 0;
    str m_fileName;
    std::function<void()> m_playbackDone;
    std::weak_ptr<KEntityInput> m_hover;
};

} // namespace TS50
