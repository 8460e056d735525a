/*
 * Moves the game between screens by a table read from a file. A screen's index in m_screens is
 * also its state number in m_state and its row in m_entries, whose columns are the event numbers
 * m_state gives to transition names. LoadTransitions has to fill these before a transition can
 * lead anywhere. DoTransition then looks up the cell, TakeTransition moves the state and prepares
 * a level screen, and OpenScreen queues the window. The screen and music stacks are pushed
 * together for a modal transition and popped by CloseModal or by the next plain one.
 */
#include "game/shell/KGameFlow.h"

#include "core/base/TTraceLog.h"
#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/assets/GameSounds.h"
#include "game/framework/KDataParser.h"
#include "game/framework/KGameState.h"
#include "game/progress/ScriptGlobals.h"
#include "game/shell/GameCursor.h"
#include "game/shell/KGameAudio.h"
#include "game/shell/KGameScreen.h"
#include "game/shell/KGameScreenLevel.h"

#include <cmath>
#include <set>
#include <string>

namespace TS50 {

namespace {
std::shared_ptr<KGameFlow> gFlow;

// A row may end early: columns it does not have read as empty.
str Field(const KDataParser::Row& row, size_t index) {
    return index < row.size() ? row[index] : str();
}

// A screen's window is read from "scripts/<name>.lua": a name of letters, digits and '_' names a
// script there and nothing else.
bool IsScreenName(const str& name) {
    const char* text = name.CStr();
    // Without this test an empty name would pass the loop below and lead to "scripts/.lua".
    if (*text == '\0') return false;
    for (; *text; ++text) {
        const char c = *text;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}
} // namespace

KGameFlow::KGameFlow() : m_state(std::make_shared<KGameState>()) {
    // The functions are bound to this object and registered only here, so an instance made before
    // the script exists never gets them.
    RegisterLuaFunctions(TWindowManager::PeekScript());
}

KGameFlow::~KGameFlow() {
    if (TWindowScript* script = TWindowManager::PeekScript()) {
        ClearLuaFunctionOf(script->GetOwnState(), "doTransition", this);
        ClearLuaFunctionOf(script->GetOwnState(), "closeModal", this);
    }
}

std::shared_ptr<KGameFlow> KGameFlow::GetInstance() {
    if (!gFlow) gFlow = std::make_shared<KGameFlow>();
    return gFlow;
}

std::shared_ptr<KGameFlow> KGameFlow::PeekInstance() {
    return gFlow;
}

void KGameFlow::Release() {
    // The object lives on while somebody else holds a reference, and its script functions are
    // cleared only when the last one goes.
    gFlow.reset();
}

void KGameFlow::RegisterLuaFunctions(TWindowScript* script) {
    if (!script) return;
    script->RegisterFunction("doTransition", this, &KGameFlow::DoTransition);
    script->RegisterFunction("closeModal", this, &KGameFlow::CloseModalFromScript);
}

void KGameFlow::CloseModalFromScript() {
    CloseModal();
}

bool KGameFlow::LoadTransitions(const str& fileName) {
    KDataParser parser;
    parser.ReadFile(fileName);
    const KDataParser::Rows& rows = *parser.GetRows();
    // The table keeps a cell for every screen and transition name: their numbers are bounded so
    // that a file of many names costs its size, not its square.
    std::set<std::string> screens, names;
    // The whole table is checked before the second loop changes anything, so a refused table adds
    // no screen and no transition. A row of exactly two cells is not skipped: its third cell reads
    // as empty, which is no screen name, and the table is refused.
    for (size_t index = 0; index < rows.size(); ++index) {
        const KDataParser::Row& row = rows[index];
        if (row.size() < 2) continue;
        if (!IsScreenName(Field(row, 1)) || !IsScreenName(Field(row, 2))) {
            TraceLog(str::Printf("%s refused: row %d names a screen that is not a plain name (letters, "
                                 "digits and '_')",
                                 fileName.CStr(), static_cast<int>(index) + 1));
            return false;
        }
        screens.insert(Field(row, 1).CStr());
        screens.insert(Field(row, 2).CStr());
        names.insert(Field(row, 0).CStr());
        // Checked after each row, so the sets cannot grow far past the bounds. 256 of each still
        // pass, which limits one table to 256 * 256 = 65536 cells; the 257th refuses it.
        if (screens.size() > size_t(kMaxScreens) || names.size() > size_t(kMaxTransitionNames)) {
            TraceLog(str::Printf("%s refused: it names more than %d screens or %d transitions",
                                 fileName.CStr(), kMaxScreens, kMaxTransitionNames));
            return false;
        }
    }
    for (const KDataParser::Row& row : rows) {
        if (row.size() < 2) continue;
        const str name = Field(row, 0), from = Field(row, 1), to = Field(row, 2);
        TransitionEntry entry;
        entry.modal = Field(row, 3) == str("yes");
        entry.music = Field(row, 4);
        entry.levelNumber1 = Field(row, 5).ToInt();
        entry.levelNumber2 = Field(row, 6).ToInt();
        entry.levelText = Field(row, 7);
        // The first mention of a name fixes the kind of its screen. A level screen must therefore
        // be opened by a row that comes before any row that leaves it.
        AddScreen(from);
        // The text of the column decides, not its number: "0" makes a level screen too.
        if (!Field(row, 5).IsEmpty())
            AddLevelScreen(to, entry.levelNumber1, entry.levelNumber2, entry.levelText);
        else
            AddScreen(to);
        AddTransitionEntry(name, from, to, entry);
    }
    return true;
}

void KGameFlow::AddTransitionEntry(const str& name, const str& from, const str& to,
                                   const TransitionEntry& entry) {
    // Both screens must have been added already, since the index is used without a check for -1.
    const int fromIndex = FindScreen(from);
    const int toIndex = FindScreen(to);
    const int event = m_state->AddEventName(name);
    // Rows and cells grow only as far as needed. On an empty table, screen 2 with event 3 makes 3
    // rows and gives row 2 four cells, of which 0 to 2 stay unset. An entry for a cell that is
    // already set replaces it.
    if (m_entries.size() < static_cast<size_t>(fromIndex) + 1) m_entries.resize(fromIndex + 1);
    auto& row = m_entries[fromIndex];
    if (row.size() < static_cast<size_t>(event) + 1) row.resize(event + 1);
    row[event] = entry;
    m_state->AddTransition(fromIndex, event, toIndex);
}

void KGameFlow::AddScreen(const str& name) {
    // Screens are only ever appended, because the state machine, the table and the screen stack
    // all refer to them by index.
    if (FindScreen(name) == -1) m_screens.push_back(CreateScreen(name));
}

void KGameFlow::AddLevelScreen(const str& name, int levelNumber1, int levelNumber2, const str& levelText) {
    if (FindScreen(name) == -1) m_screens.push_back(CreateLevelScreen(name));
    // A plain screen of that name made by an earlier row stays plain.
    if (std::shared_ptr<KGameScreenLevel> level = GetLevelScreen(FindScreen(name))) {
        level->SetLevelNumbers(levelNumber1, levelNumber2);
        level->SetLevelText(levelText);
    }
}

std::shared_ptr<KGameScreen> KGameFlow::CreateScreen(const str& name) {
    return std::make_shared<KGameScreen>(name);
}

std::shared_ptr<KGameScreenLevel> KGameFlow::CreateLevelScreen(const str& name) {
    return std::make_shared<KGameScreenLevel>(name);
}

int KGameFlow::FindScreen(const str& name) const {
    for (size_t i = 0; i < m_screens.size(); ++i)
        if (m_screens[i]->GetName() == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<KGameScreen> KGameFlow::GetScreen(int index) const {
    // Takes the -1 of FindScreen as well, so callers can pass its result on unchecked.
    if (index < 0 || index >= GetScreenCount()) return nullptr;
    return m_screens[index];
}

std::shared_ptr<KGameScreenLevel> KGameFlow::GetLevelScreen(int index) const {
    return std::dynamic_pointer_cast<KGameScreenLevel>(GetScreen(index));
}

int KGameFlow::GetCurrentScreen() const {
    return m_state->GetCurrent();
}

str KGameFlow::GetCurrentScreenName() const {
    std::shared_ptr<KGameScreen> screen = GetScreen(GetCurrentScreen());
    return screen ? screen->GetName() : str();
}

std::optional<KGameFlow::TransitionEntry> KGameFlow::GetEntry(int from, int event) const {
    // Rows differ in length, so a cell can be absent in three ways: no such row, a row too short,
    // or a cell that was never set. A negative index from a failed lookup also gives nothing.
    if (from < 0 || event < 0 || static_cast<size_t>(from) >= m_entries.size()) return std::nullopt;
    const auto& row = m_entries[from];
    if (static_cast<size_t>(event) >= row.size()) return std::nullopt;
    return row[event];
}

int KGameFlow::FindEvent(const str& name) const {
    return m_state->FindEventIndex(name);
}

void KGameFlow::SetCurrentScreen(const str& name) {
    const int index = FindScreen(name);
    if (index == -1) return;
    // Moves the state only: no window is opened, and the stacks stay as they are.
    m_state->SetState(index);
}

void KGameFlow::DoTransition(const str& name) {
    const int from = m_state->GetCurrent();
    const int event = m_state->FindEventIndex(name);
    TransitionEntry entry;
    if (name == str("goGame") && GetEntry(from, event)) {
        // Written into the table's cell on each "goGame", before the cell is copied below, so that
        // the music follows the current venue: venue 3 gives "audio/music/venue3".
        m_entries[from][event]->music = str::Printf("audio/music/venue%d", CurrentVenue());
        PlayMusic(m_entries[from][event]->music);
    }
    // Without a cell the entry keeps its defaults. It is then not modal, so OpenScreen also closes
    // the open modal screens.
    if (std::optional<TransitionEntry> cell = GetEntry(from, event)) entry = *cell;
    if (entry.modal) {
        // Remembered before TakeTransition moves the state. Both stacks get one element, so their
        // fronts belong to the same modal screen.
        m_screenStack.push_front(from);
        m_musicStack.push_front(KGameAudio::GetInstance()->GetBackgroundMusicName());
    }
    TakeTransition(name, entry);
    gCursorKind = kCursorNormal;
    KGameAudio::GetInstance()->NoteTransition();
    PlaySound(kTransitionSound, false);
}

void KGameFlow::TakeTransition(const str& name, const TransitionEntry& entry) {
    // From here on GetCurrent is the screen the transition leads to.
    m_state->HandleEvent(m_state->FindEventIndex(name));
    if (std::shared_ptr<KGameScreenLevel> level = GetLevelScreen(m_state->GetCurrent())) {
        // Several rows may lead to the same level screen, so the numbers come from the row just
        // taken and are set before the screen opens. An empty text keeps the earlier one.
        level->SetLevelNumbers(entry.levelNumber1, entry.levelNumber2);
        if (!entry.levelText.IsEmpty()) level->SetLevelText(entry.levelText);
    }
    OpenScreen(m_state->GetCurrent(), entry.modal);
}

void KGameFlow::OpenScreen(int index, bool modal) {
    std::shared_ptr<KGameScreen> screen = GetScreen(index);
    if (modal) {
        if (screen) screen->OpenModal();
        return;
    }
    TWindowManager* manager = TWindowManager::PeekInstance();
    // The modal windows go first because Open swaps out whichever window is on top. With two
    // screens on the stack the loop closes at most two windows.
    while (!m_screenStack.empty()) {
        m_screenStack.pop_front();
        if (!m_musicStack.empty()) m_musicStack.pop_front();
        // The modal screen's window may be gone already; the root screen is never closed.
        TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
        // A top window was found only through the manager, so the manager is not null here.
        if (top && top->GetParent()) manager->CloseModal(top->GetTag());
    }
    if (screen) screen->Open();
}

void KGameFlow::CloseModal() {
    if (m_screenStack.empty()) return;
    PlaySound(kTransitionSound, false);
    // Returns to the screen that the latest modal transition left. If screen 0 opened 1 and 1
    // opened 2, the stack is 1, 0: the first call goes back to 1, the second to 0. No window is
    // closed here.
    m_state->SetState(m_screenStack.front());
    m_screenStack.pop_front();
    if (m_musicStack.empty()) return;
    // A copy, since the pop destroys the list's element.
    const str music = m_musicStack.front();
    m_musicStack.pop_front();
    // The music comes back as music: looping, and not restarted when it never stopped.
    KGameAudio::GetInstance()->RestoreBackgroundMusic(music);
}

} // namespace TS50
