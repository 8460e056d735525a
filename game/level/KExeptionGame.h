#pragma once

#include "core/base/str.h"

#include <exception>

namespace TS50 {

// A problem of the game's data carried from where it is found to the one place that reports it:
// the level reader throws and catches these, nothing else does.
class KExeptionGame : public std::exception {
public:
    explicit KExeptionGame(const str& message);
    KExeptionGame(const KExeptionGame& other);
    ~KExeptionGame() override;

    const char* what() const noexcept override;
    // Shows the message in the level-error dialog.
    void Show() const;

private:
    str m_message;
};

} // namespace TS50
