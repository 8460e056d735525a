#pragma once

#include "core/system/TAssetSubsystem.h"

#include <functional>

namespace TS50 {

class TAssetManager;

// The asset manager as the platform drives it; the application object keeps the manager. Every
// manager it makes is prepared first (the program registers its kinds of asset there).
class TAssetLink : public TAssetSubsystem {
public:
    using TPrepare = std::function<void(TAssetManager&)>;
    explicit TAssetLink(TPrepare prepare = nullptr) : m_prepare(std::move(prepare)) {}

    void Create() override;
    void Delete() override;
    void Service() override;
    void Release() override;
    void Restore() override;

private:
    TPrepare m_prepare;
};

} // namespace TS50
