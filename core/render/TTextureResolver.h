#pragma once

#include <memory>

namespace TS50 {

class TTexture;
struct TTextureBinding;

// What the back end binds for a texture. The renderer binds itself as the resolver while it lives;
// without one, surface textures bind their storage's device texture and proxies their source's.
class TTextureResolver {
public:
    virtual ~TTextureResolver() = default;

    virtual TTextureBinding Resolve(const std::shared_ptr<TTexture>& texture) = 0;
};

} // namespace TS50
