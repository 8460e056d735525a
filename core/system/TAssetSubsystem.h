#pragma once

namespace TS50 {

// The asset manager as the platform drives it (core/asset implements it: TAssetLink).
class TAssetSubsystem {
public:
    virtual ~TAssetSubsystem() = default;

    // Made with the application object, deleted by the platform shutdown.
    virtual void Create() = 0;
    virtual void Delete() = 0;
    // Once a frame; the first call starts the loader.
    virtual void Service() = 0;
    // Device pixels are given up when the device is lost or destroyed, and rebuilt after a reset.
    virtual void Release() = 0;
    virtual void Restore() = 0;
};

} // namespace TS50
