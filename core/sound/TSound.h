#pragma once

#include "core/base/str.h"

#include <functional>
#include <memory>

namespace TS50 {

class TSoundInstance;

// A sound asset as the rest of the engine sees it: found by name, then played. Where sounds
// come from is installed by the sound back end; until one is installed every lookup finds
// nothing and callers go on silently.
class TSound {
public:
    // Finds or creates the sound of a name (options after "?": "group=" a number, "inmemory").
    using TSource = std::function<std::shared_ptr<TSound>(const str& name)>;

    virtual ~TSound() = default;

    // The sound of that name; empty for an empty name, without a source, or when none exists.
    static std::shared_ptr<TSound> Get(const str& name);
    // Installs the lookup behind Get; an empty source removes it.
    static void SetSource(TSource source);

    // Starts a new instance (looping or once, from a start parameter); empty when the sound
    // could not be loaded.
    virtual std::shared_ptr<TSoundInstance> Play(bool loop, float start) = 0;
};

} // namespace TS50
