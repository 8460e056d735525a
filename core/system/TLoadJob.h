#pragma once

#include <atomic>
#include <memory>

namespace TS50 {

// Load states of a job (and of every asset).
enum TLoadState : int {
    kNotLoaded = 0,
    kLoaded = 1,
    kLoadFailed = 2,
};

// What a job's preparation made (decoded pictures, say), for its load to finish with.
class TPreparedLoad {
public:
    virtual ~TPreparedLoad() = default;
};

// A piece of work the background loader runs: its load state and its load operation. Every
// asset is one (the asset base derives from it).
//
// A job may split its load in two: a preparation that reads and decodes its own files and touches
// nothing that other threads share (no device, no lists of the engine), which the loader may run on
// a helper thread ahead of the job's turn and beside other jobs' preparations; and the rest, which
// runs in the job's turn and is given what the preparation made.
class TLoadJob {
public:
    virtual ~TLoadJob() = default;

    // The whole load; runs on the loader thread (or on the caller's when the loader itself
    // waits for a job). Returns success.
    virtual bool DoLoad() { return false; }

    // Whether Prepare does anything for this job.
    virtual bool CanPrepare() const { return false; }
    // The preparation; may run on any thread, once per load at most. Null when there is nothing.
    virtual std::unique_ptr<TPreparedLoad> Prepare() { return nullptr; }
    // DoLoad with what Prepare made (null when it was not run, or is out of date) at hand for
    // TakePrepared; what DoLoad leaves goes afterwards.
    bool LoadPrepared(std::unique_ptr<TPreparedLoad> prepared) {
        m_prepared = std::move(prepared);
        const bool loaded = DoLoad();
        m_prepared.reset();
        return loaded;
    }

    int GetLoadState() const { return m_loadState.load(); }
    void SetLoadState(int state) { m_loadState.store(state); }

    // Asks for a new load: the state returns to 0. A load running at that moment no longer sets
    // its result (it may have read what the request is meant to replace); the new one does.
    void RequestLoad() {
        m_requests.fetch_add(1);
        m_loadState.store(kNotLoaded);
    }
    unsigned GetRequestCount() const { return m_requests.load(); }

protected:
    // Inside DoLoad: the preparation the loader made for this load, if any (once).
    std::unique_ptr<TPreparedLoad> TakePrepared() { return std::move(m_prepared); }

private:
    // Touched only by the thread that runs the load.
    std::unique_ptr<TPreparedLoad> m_prepared;
    std::atomic<int> m_loadState{kNotLoaded};
    std::atomic<unsigned> m_requests{0};
};

} // namespace TS50
