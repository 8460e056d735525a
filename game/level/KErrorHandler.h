#pragma once

#include "core/base/str.h"

#include <map>
#include <memory>

namespace TS50 {

// Tells the player that a level's files could not be read: a modal dialog ("dialogerror") titled
// "Level Error" with the reader's message, shown when the game's scripts next take their command
// queue. Made by the first error and kept to the end of the program.
class KErrorHandler {
public:
    enum { kLevelError = 0, kLevelNotFound = 1, kBadLevelFormatting = 2 };
    static constexpr const char* kDialogName = "dialogerror";

    KErrorHandler();
    virtual ~KErrorHandler();

    static std::shared_ptr<KErrorHandler> GetInstance();

    // Queues the dialog and returns at once; several errors queue several dialogs.
    void ShowLevelError(const str& message);
    // The title of an error code, empty for an unknown code.
    str GetTitle(int code) const;

private:
    std::map<int, str> m_titles;
};

} // namespace TS50
