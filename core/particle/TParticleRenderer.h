#pragma once

#include "core/base/TVec3.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TParticleCollection;
class TTexture;

// What draws a particle system's live particles. A renderer also defines the members every
// particle of its kind has: the Lua text that allocates them, and the values a new particle
// starts with.
class TParticleRenderer {
public:
    virtual ~TParticleRenderer() = default;
    // Draws the live particles at the origin, their alpha times the factor. The caller is inside
    // the renderer's 2D drawing.
    virtual void Draw(const TVec3& origin, float alphaFactor, const TParticleCollection& particles) = 0;
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    // A named option with 1 to 4 values; the key decides how many are read.
    virtual void SetOption(const str& key, const float* values, int count) = 0;
    // The first floats of every new particle.
    virtual const float* GetDefaults() const = 0;
    virtual int GetDefaultCount() const = 0;
    virtual void GetInitText(str& text) const = 0;
};

} // namespace TS50
