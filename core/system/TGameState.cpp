/*
 * Keeps a table of text values by name and runs each write and read past a chain of handlers it
 * owns. A write is stored first and then offered along the chain until one handler consumes it,
 * while a read passes the stored value through every filter. The table lives behind one file-level
 * pointer, which GetInstance fills and DestroyInstance clears.
 */
#include "core/system/TGameState.h"

#include "core/base/TEngineServices.h"
#include "core/system/TGameStateBinder.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"
#include "core/system/TSoundSubsystem.h"

#include <cstdlib>
#include <string>

namespace TS50 {

namespace {
TGameState* gGameState = nullptr;
int ToInt(const str& text) {
    return std::atoi(text.CStr());
}
str FromInt(int value) {
    return str(std::to_string(value).c_str());
}
} // namespace

TGameState::TGameState() = default;

TGameState::~TGameState() {
    DestroyHandlers();
}

TGameState* TGameState::GetInstance() {
    if (!gGameState && (TPlatform::PeekInstance() || TPlatformData::PeekCurrent())) {
        // The pointer is set before Bind runs, so a binder that calls GetInstance gets this same
        // table.
        gGameState = new TGameState();
        if (TGameStateBinder* binder = TEngineServices::Get().gameStateBinder.Peek())
            binder->Bind(*gGameState);
    }
    return gGameState;
}

void TGameState::DestroyInstance() {
    delete gGameState;
    gGameState = nullptr;
}

void TGameState::DestroyHandlers() {
    // Each handler is told and destroyed before the next one is told.
    for (auto& handler : m_handlers) {
        handler->OnShutdown();
        handler.reset();
    }
    m_handlers.clear();
}

void TGameState::AddHandler(std::unique_ptr<TGameStateHandler> handler) {
    if (handler) m_handlers.push_back(std::move(handler));
}

str TGameState::GetState(const str& key) {
    str value = m_states[key];
    for (auto& handler : m_handlers)
        value = handler->FilterState(key, value);
    return value;
}

void TGameState::SetState(const str& key, const str& value) {
    str name = key;
    str stored = value;
    if (std::string_view(key.CStr()).starts_with("++")) {
        name = str(key.CStr() + 2);
        // The count starts from the filtered value: with "4" read back, "++runs" stores "5" under
        // "runs". Empty or non-numeric text counts as 0 and gives "1".
        stored = FromInt(ToInt(GetState(name)) + 1);
    }
    // Stored before the handlers are told, so a consumed change still stays in the table.
    m_states[name] = stored;
    for (auto& handler : m_handlers)
        if (handler->OnStateSet(name, stored)) return;
    // A change no handler took: the table's own handling of "mute" silences the sound.
    if (name == str("mute")) {
        if (TSoundSubsystem* sound = TEngineServices::Get().sound.Peek()) sound->SetMuted(ToInt(stored) != 0);
    }
}

void TGameState::SetStateInt(const str& key, int value) {
    SetState(key, FromInt(value));
}

bool TGameState::QueryMuteGame() {
    for (auto& handler : m_handlers)
        if (handler->QueryMuteGame()) return true;
    return ToInt(GetState(str("mute"))) != 0;
}

bool TGameState::QueryRestartMode() {
    for (auto& handler : m_handlers)
        if (handler->QueryRestartMode()) return true;
    return false;
}

bool TGameState::QueryJumpToMenu() {
    for (auto& handler : m_handlers)
        if (handler->QueryJumpToMenu()) return true;
    return false;
}

} // namespace TS50
