#pragma once

#include "core/system/TAssetSubsystem.h"

namespace TS50 {

// The asset manager as the platform drives it; the application object keeps the manager.
class TAssetLink : public TAssetSubsystem {
public:
    void Create() override;
    void Delete() override;
    void Service() override;
    void Release() override;
    void Restore() override;
};

} // namespace TS50
