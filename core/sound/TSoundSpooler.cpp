#include "core/sound/TSoundSpooler.h"

#include "core/sound/TSound.h"
#include "core/sound/TSoundCallback.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

#include <cstring>

namespace TS50 {

TSoundSpooler::TSoundSpooler(const std::shared_ptr<TSound>& sound,
                             const std::shared_ptr<TSoundDataSource>& source) {
    m_segments.push_back(TSegment{sound, source});
}

TSoundSpooler::~TSoundSpooler() = default;

const std::shared_ptr<TSoundDataSource>& TSoundSpooler::GetFrontSource() const {
    static const std::shared_ptr<TSoundDataSource> none;
    return m_segments.empty() ? none : m_segments.front().source;
}

bool TSoundSpooler::Fill(uint32_t count, uint8_t* destination, uint32_t& written, bool looping) {
    std::memset(destination, 0, count);
    written = 0;
    bool ended = m_segments.empty();
    while (!ended) {
        TSoundDataSource* source = m_segments.front().source.get();
        const uint64_t size = source ? source->GetSize() : 0;
        const uint32_t start = m_position;
        // Whole frames only: what is left of the destination below a frame stays silence.
        uint32_t n = source ? count - count % source->GetFrameBytes() : count;
        if (n == 0) break;
        if (size <= UINT32_MAX && uint64_t(m_position) + n > size)
            n = size > m_position ? static_cast<uint32_t>(size - m_position) : 0;
        const uint32_t got = source && n > 0 ? source->Read(destination + written, m_position, n) : 0;
        m_position += got;
        written += got;
        count -= got;
        // A read that delivers less than was asked is not the end: the next one goes on from
        // there. The segment ends at its size, or where a read delivers nothing.
        const bool atSize = size <= UINT32_MAX && m_position >= size;
        if (got > 0 && !atSize) continue;
        ended = true;
        // A segment that gives nothing from its very start would loop for ever without a byte.
        const bool empty = start == 0 && got == 0;
        if (looping && !empty) {
            ended = false;
            m_position = 0;
            continue;
        }
        m_segments.pop_front();
        m_position = 0;
        ended = m_segments.empty();
        std::shared_ptr<TSoundInstance> instance = m_instance.lock();
        if (!instance) continue;
        if (!ended) instance->SetOwner(m_segments.front().sound.lock());
        if (TSoundListener* listener = m_listener.load()) {
            std::shared_ptr<TSound> owner = instance->GetOwner();
            const uint32_t at =
                ended && owner ? static_cast<uint32_t>(static_cast<double>(owner->GetLength()) * 1000.0) : 0;
            if (TSoundManager* manager = PeekSoundManager())
                manager->QueueCallback(TSoundCallback{instance, listener, at});
        }
    }
    return !ended;
}

bool TSoundSpooler::Rewind() {
    m_position = 0;
    return GetTotalLength() > 0.0f;
}

float TSoundSpooler::GetTotalLength() const {
    float total = 0.0f;
    for (const TSegment& segment : m_segments)
        if (segment.source) total += segment.source->GetLength();
    return total;
}

} // namespace TS50
