/*
 * Queues a pop-up for a level error, with a title looked up by error code. Without a window script
 * ShowLevelError does nothing.
 */
#include "game/level/KErrorHandler.h"

#include "core/script/TWindowScript.h"
#include "core/window/TWindowManager.h"
#include "game/ui/ScriptPopup.h"

namespace TS50 {

KErrorHandler::KErrorHandler() {
    m_titles[kLevelError] = "Level Error";
    m_titles[kLevelNotFound] = "Level Not Found";
    m_titles[kBadLevelFormatting] = "Bad level formating";
}

KErrorHandler::~KErrorHandler() = default;

std::shared_ptr<KErrorHandler> KErrorHandler::GetInstance() {
    // Made on the first call, and only once even if several threads call together.
    static const std::shared_ptr<KErrorHandler> instance = std::make_shared<KErrorHandler>();
    return instance;
}

str KErrorHandler::GetTitle(int code) const {
    // A lookup with find adds no entry for an unknown code, as indexing the map would.
    const auto found = m_titles.find(code);
    return found == m_titles.end() ? str() : found->second;
}

void KErrorHandler::ShowLevelError(const str& message) {
    // The texts travel as values: a path may hold quotes, backslashes and line breaks.
    if (TWindowScript* script = TWindowManager::PeekScript())
        QueueShowPopUp(*script, GetTitle(kLevelError), message, kDialogName);
}

} // namespace TS50
