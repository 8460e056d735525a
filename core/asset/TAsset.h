#pragma once

#include "core/base/TClassId.h"
#include "core/system/TLoadJob.h"

#include <memory>

namespace TS50 {

// The base of every loadable thing: a load state (kept by the load-job base) and the ability to
// hand out shared pointers to itself. Assets keep no name; the asset manager finds them by name.
class TAsset : public TLoadJob, public std::enable_shared_from_this<TAsset> {
public:
    TAsset() = default;
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    static const void* ClassId();

    virtual const char* GetClassName() const { return "TAsset"; }
    virtual bool IsA(TClassId id) const { return id == &TAsset::ClassId; }
    virtual bool IsKindOf(TClassId id) const { return IsA(id); }
    ~TAsset() override = default;
    // Frees what the asset holds on the graphics device.
    virtual void ReleaseResources() {}
    // Rebuilds those resources after a device reset, or requests a new load.
    virtual void RestoreResources() {}
    bool DoLoad() override { return false; }

    // Hands the asset to the asset manager's loader. Without wait the load state returns to 0 (a
    // new load is requested); with wait, which callers use while the state is 0, the call returns
    // once the load has run. An asset that loads on its caller never goes to the loader: a
    // waiting request loads it on the calling thread, and a queued one only marks it unloaded.
    void QueueLoad(bool wait);
    void EnsureLoaded() { QueueLoad(true); }

protected:
    // Set before the asset is shared ("noqueue" textures).
    void SetLoadsOnCaller(bool on) { m_loadsOnCaller = on; }

private:
    bool m_loadsOnCaller = false;
};

} // namespace TS50
