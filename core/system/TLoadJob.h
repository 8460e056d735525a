#pragma once

#include <atomic>

namespace TS50 {

// Load states of a job (and of every asset).
enum TLoadState : int {
    kNotLoaded = 0,
    kLoaded = 1,
    kLoadFailed = 2,
};

// A piece of work the background loader runs: its load state and its load operation. Every
// asset is one (the asset base derives from it).
class TLoadJob {
public:
    virtual ~TLoadJob() = default;

    // The whole load; runs on the loader thread (or on the caller's when the loader itself
    // waits for a job). Returns success.
    virtual bool DoLoad() { return false; }

    int GetLoadState() const { return mLoadState.load(); }
    void SetLoadState(int state) { mLoadState.store(state); }

    // Asks for a new load: the state returns to 0. A load running at that moment no longer sets
    // its result (it may have read what the request is meant to replace); the new one does.
    void RequestLoad() {
        mRequests.fetch_add(1);
        mLoadState.store(kNotLoaded);
    }
    unsigned GetRequestCount() const { return mRequests.load(); }

private:
    std::atomic<int> mLoadState{kNotLoaded};
    std::atomic<unsigned> mRequests{0};
};

} // namespace TS50
