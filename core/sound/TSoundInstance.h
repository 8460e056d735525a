#pragma once

namespace TS50 {

// One playing instance of a sound. The sound manager keeps it playing to its end even when
// the caller drops it at once.
class TSoundInstance {
public:
    virtual ~TSoundInstance() = default;
};

} // namespace TS50
