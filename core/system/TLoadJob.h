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

    int GetLoadState() const { return m_loadState.load(); }
    void SetLoadState(int state) { m_loadState.store(state); }

    // Asks for a new load: the state returns to 0. A load running at that moment no longer sets
    // its result (it may have read what the request is meant to replace); the new one does.
    void RequestLoad() {
        m_requests.fetch_add(1);
        m_loadState.store(kNotLoaded);
    }
    unsigned GetRequestCount() const { return m_requests.load(); }

private:
    std::atomic<int> m_loadState{kNotLoaded};
    std::atomic<unsigned> m_requests{0};
};

} // namespace TS50
