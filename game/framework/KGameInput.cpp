/*
 * Applies mouse and key events to the game, and can record them to a file and play them back.
 * Recording and playback are states of one shared object and use the same event queue, start time
 * and random seed. StartRecording opens a queue, the two Record methods append to it, and
 * SaveRecord writes it out and goes idle. LoadRecord fills the queue from a file, after which
 * PlaybackTick has to be called repeatedly to apply the events that have come due. The seed is
 * stored with the events so that the generator can be put back to where the recording began.
 */
#include "game/framework/KGameInput.h"

#include "core/base/TTraceLog.h"
#include "core/system/TPlatform.h"
#include "game/framework/KEntityInput.h"
#include "game/framework/KGameKeyEvent.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameMouseEvent.h"

#include <cstring>
#include <random>

namespace TS50 {

namespace {
std::shared_ptr<KGameInput>& Instance() {
    // The holder starts empty: GetInstance fills it, PeekInstance may return null, and Release
    // drops just this reference, so an object still held elsewhere lives on.
    static std::shared_ptr<KGameInput> instance;
    return instance;
}

// Indexed by KGameEvent::Kind, so the order must follow the enum. The names are also the first
// field of each event row in a record; changing one makes older files load that event as kUnknown.
const char* const kKindNames[] = {
    "",          "mousedown",    "mouseup",        "mousemove",    "keyup",
    "keydown",   "randomnumber", "mouserightdown", "mouserightup", "mouserightmove",
    "mouseleave"};
constexpr int kKindCount = sizeof(kKindNames) / sizeof(kKindNames[0]);

const str kSeedRow("seed");

// Rows are told apart by the first letter of their first field: one of "mouse" makes a mouse
// row, else one of "key" a key row.
bool StartsWithOneOf(const str& field, const char* letters) {
    const char first = field.CStr()[0];
    // The check for an empty field is needed because strchr also finds the terminating zero and
    // would report a match.
    return first != '\0' && std::strchr(letters, first) != nullptr;
}

// A row that is too short reads as empty fields instead of running past its end. The fallback is
// static so that the returned reference stays valid.
const str& FieldAt(const KDataParser::Row& row, size_t index) {
    static const str empty;
    return index < row.size() ? row[index] : empty;
}

// Key codes are written in decimal with at least two digits, so that a field of one character
// is always a key that an older recording wrote as its character.
str KeyToField(int8_t key) {
    // Key 5 becomes "05" and key 65 becomes "65".
    return str::Printf("%02d", static_cast<int>(key));
}

int8_t KeyFromField(const str& field) {
    // "A" is read as the character and gives 65, the same as the field "65"; a lone "7" therefore
    // means the character, 55, and not key 7.
    if (field.ByteLength() == 1) return static_cast<int8_t>(field.CStr()[0]);
    return static_cast<int8_t>(field.ToInt());
}

uint32_t NewSeed() {
    // PeekInstance may return null, in which case the standard random device supplies the seed.
    if (TPlatform* platform = TPlatform::PeekInstance()) return platform->Random();
    return std::random_device{}();
}
} // namespace

const char* const KGameInput::kLoadingDialogName = "dialogload";

KGameInput::KGameInput() : m_events(std::make_shared<EventList>()) {
    ReseedFromPlatform();
}

KGameInput::~KGameInput() = default;

std::shared_ptr<KGameInput> KGameInput::GetInstance() {
    std::shared_ptr<KGameInput>& instance = Instance();
    if (!instance) instance = std::make_shared<KGameInput>();
    return instance;
}

std::shared_ptr<KGameInput> KGameInput::PeekInstance() {
    return Instance();
}

void KGameInput::Release() {
    Instance().reset();
}

bool KGameInput::SuspendsInput(const str& topModalName) {
    return topModalName == str(kLoadingDialogName) || topModalName == str("popupyesnobox") ||
           topModalName == str("pausemenu");
}

int32_t KGameInput::GetClock() const {
    return KGameLogic::GetInstance()->GetClock();
}

void KGameInput::Reseed(uint32_t seed) {
    m_seed = seed;
    m_generator.Seed(seed);
}

void KGameInput::ReseedFromPlatform() {
    Reseed(NewSeed());
}

void KGameInput::RecordMouseEvent(int kind, int x, int y) {
    auto event = std::make_shared<KGameMouseEvent>(GetClock() - m_startTime, kind, x, y);
    // Moves are applied but never recorded. An event is queued before it is applied, so a handler
    // that saves the record finds it already there.
    if (m_state == kRecording && kind != KGameEvent::kMouseMove) m_events->push_back(event);
    event->Apply();
}

void KGameInput::RecordKeyEvent(int kind, int key) {
    auto event = std::make_shared<KGameKeyEvent>(GetClock() - m_startTime, kind, static_cast<int8_t>(key));
    if (m_state == kRecording) m_events->push_back(event);
    event->Apply();
}

void KGameInput::StartRecording(const str& fileName) {
    // A running playback refuses a new recording, whereas a running recording is restarted and
    // loses its unsaved events.
    if (m_state == kPlaying) return;
    m_state = kRecording;
    m_events = std::make_shared<EventList>();
    m_startTime = GetClock();
    m_fileName = fileName;
    // The seed chosen here is what SaveRecord writes, so it has to be set as the recording starts.
    ReseedFromPlatform();
}

void KGameInput::SaveRecord() {
    if (m_state != kRecording) return;
    // A recording without events writes no file.
    if (!m_events->empty()) {
        KDataParser::Rows rows = EventsToRows();
        // The seed is written as a signed number: 4294967295 becomes "-1", and the cast back to
        // uint32_t in RowsToEvents restores it.
        rows.insert(rows.begin(), KDataParser::Row{kSeedRow, str::Printf("%d", static_cast<int>(m_seed))});
        if (!KDataParser::WriteFile(m_fileName, rows))
            TraceLog(str::Printf("Could not write the input record %s", m_fileName.CStr()));
        ReseedFromPlatform();
    }
    Reset();
}

bool KGameInput::LoadRecord(const str& fileName) {
    KDataParser parser;
    parser.ReadFile(fileName);
    const KDataParser::Rows& rows = *parser.GetRows();
    if (rows.empty()) {
        // A recording in progress goes on; otherwise the next tick ends an empty playback.
        if (m_state != kRecording) m_state = kPlaying;
        return false;
    }
    m_state = kPlaying;
    // Besides building the queue, this reseeds the generator when it meets a seed row. The old
    // queue is replaced, including that of an unsaved recording.
    m_events = RowsToEvents(rows);
    m_startTime = GetClock();
    return true;
}

void KGameInput::PlaybackTick() {
    if (m_state != kPlaying) return;
    if (m_events->empty()) {
        // Idle first, so that the callback may start another playback or a recording.
        m_state = kIdle;
        // Called through a copy, since the callback may replace m_playbackDone while it is still
        // executing.
        const std::function<void()> done = m_playbackDone;
        if (done) done();
        return;
    }
    // With now at 500, events at 480 and 500 are applied and one at 520 waits. Only the front is
    // looked at, so the queue must be in time order. A queue emptied here ends the playback on the
    // next tick.
    const int32_t now = GetClock() - m_startTime;
    // Taken off before it is applied: applying may load another recording.
    while (m_state == kPlaying && !m_events->empty() && m_events->front()->GetTime() <= now) {
        const std::shared_ptr<KGameEvent> event = m_events->front();
        m_events->pop_front();
        event->Apply();
    }
}

void KGameInput::SetHoverEntity(const std::shared_ptr<KEntityInput>& entity) {
    // The hover reference is weak: an entity destroyed in the meantime locks to null and gets no
    // OnMouseOut.
    const std::shared_ptr<KEntityInput> previous = m_hover.lock();
    if (previous && previous != entity) previous->OnMouseOut();
    if (entity) m_hover = entity;
}

void KGameInput::Reset() {
    m_state = kIdle;
    m_events = std::make_shared<EventList>();
}

KDataParser::Rows KGameInput::EventsToRows() const {
    KDataParser::Rows rows;
    rows.reserve(m_events->size());
    for (const auto& event : *m_events) {
        // A press at (64, 80) after 1200 ms becomes mousedown, 1200, 64, 80. The coordinates or
        // key are added only if the name's first letter and the event's class agree; RowsToEvents
        // relies on the same letters and field order.
        const str name = KindToName(event->GetKind());
        KDataParser::Row row{name, str::Printf("%d", static_cast<int>(event->GetTime()))};
        const auto* mouse = dynamic_cast<const KGameMouseEvent*>(event.get());
        const auto* key = dynamic_cast<const KGameKeyEvent*>(event.get());
        if (StartsWithOneOf(name, "mouse") && mouse) {
            row.push_back(str::Printf("%d", static_cast<int>(mouse->GetX())));
            row.push_back(str::Printf("%d", static_cast<int>(mouse->GetY())));
        } else if (StartsWithOneOf(name, "key") && key) {
            row.push_back(KeyToField(key->GetKey()));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::shared_ptr<KGameInput::EventList> KGameInput::RowsToEvents(const KDataParser::Rows& rows) {
    auto events = std::make_shared<EventList>();
    for (const KDataParser::Row& row : rows) {
        const str& first = FieldAt(row, 0);
        // The seed row must be tested first: its "s" is one of the letters of "mouse", so it would
        // otherwise become a mouse event.
        if (first == kSeedRow) {
            Reseed(static_cast<uint32_t>(FieldAt(row, 1).ToInt()));
        } else if (StartsWithOneOf(first, "mouse")) {
            events->push_back(std::make_shared<KGameMouseEvent>(FieldAt(row, 1).ToInt(), NameToKind(first),
                                                                FieldAt(row, 2).ToInt(),
                                                                FieldAt(row, 3).ToInt()));
        } else if (StartsWithOneOf(first, "key")) {
            events->push_back(std::make_shared<KGameKeyEvent>(FieldAt(row, 1).ToInt(), NameToKind(first),
                                                              KeyFromField(FieldAt(row, 2))));
        }
    }
    return events;
}

str KGameInput::KindToName(int kind) {
    return kind > 0 && kind < kKindCount ? str(kKindNames[kind]) : str();
}

int KGameInput::NameToKind(const str& name) {
    // A misspelt "mousedwn" matches nothing and yields kUnknown, yet RowsToEvents still queues it
    // as a mouse event because of its first letter.
    for (int kind = 1; kind < kKindCount; ++kind)
        if (name == str(kKindNames[kind])) return kind;
    return KGameEvent::kUnknown;
}

} // namespace TS50
