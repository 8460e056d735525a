#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

namespace TS50 {

class TSound;
class TSoundDataSource;
class TSoundInstance;
class TSoundListener;

// The queue of segments an instance plays one after another (each a sound and its data source)
// and the byte position reached in the front one. Only the sound thread fills and rewinds; the
// listener may be set from another thread meanwhile.
class TSoundSpooler {
public:
    struct TSegment {
        // Watched only: the instance decides whether its sound is kept alive.
        std::weak_ptr<TSound> sound;
        std::shared_ptr<TSoundDataSource> source;
    };

    TSoundSpooler(const std::shared_ptr<TSound>& sound, const std::shared_ptr<TSoundDataSource>& source);
    virtual ~TSoundSpooler();

    // Decodes up to count bytes (whole frames) into destination, which is zeroed first (what is
    // not written stays silence); written gets the number of bytes delivered. It reads on until
    // the count is met or the segment ends (at its size, or where a read delivers nothing). A
    // looping spooler starts its segment over at its end, without a gap; one that yields nothing
    // at all ends all the same. Returns whether data remains.
    bool Fill(uint32_t count, uint8_t* destination, uint32_t& written, bool looping);
    // Back to the start of the front segment; false when there is nothing to play.
    bool Rewind();
    // The seconds of every queued segment.
    float GetTotalLength() const;

    void SetListener(TSoundListener* listener) { m_listener.store(listener); }
    const std::shared_ptr<TSoundDataSource>& GetFrontSource() const;

protected:
    std::weak_ptr<TSoundInstance> m_instance;

private:
    std::deque<TSegment> m_segments;
    uint32_t m_position = 0;
    std::atomic<TSoundListener*> m_listener{nullptr};
};

} // namespace TS50
