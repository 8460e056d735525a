#pragma once

#include <memory>

namespace TS50 {

// The store of the current player's progress (levels unlocked, stars, venues started), read from
// the preferences database. The meta-game fills it in; the shell releases it at shutdown.
class KGameGlobal {
public:
    KGameGlobal();
    virtual ~KGameGlobal();

    static std::shared_ptr<KGameGlobal> GetInstance();
    // Null while no store exists.
    static std::shared_ptr<KGameGlobal> PeekInstance();
    static void DestroyInstance();
};

} // namespace TS50
