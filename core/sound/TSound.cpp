#include "core/sound/TSound.h"

#include "core/sound/TSoundInstance.h"

namespace TS50 {

namespace {
TSound::TSource& Source() {
    static TSound::TSource source;
    return source;
}
} // namespace

std::shared_ptr<TSound> TSound::Get(const str& name) {
    if (name.IsEmpty() || !Source()) return nullptr;
    return Source()(name);
}

void TSound::SetSource(TSource source) {
    Source() = std::move(source);
}

} // namespace TS50
