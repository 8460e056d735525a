#pragma once

#include "core/sound/TSoundTypes.h"

#include <cstdint>

namespace TS50 {

// One voice of the sound device: a ring of PCM bytes in one format that, once played, goes round
// and round until it is stopped. The spooler refills one half of the ring while the other plays.
// Cursors are byte offsets into the ring. A voice is used by one thread at a time (its sound
// instance's lock sees to that).
class TSoundVoice {
public:
    virtual ~TSoundVoice() = default;

    // The play cursor and the write cursor: the bytes from play up to write are on their way out
    // and must not be changed any more.
    virtual TSoundResult GetCurrentPosition(uint32_t& play, uint32_t& write) = 0;
    // Moves the play cursor.
    virtual TSoundResult SetCurrentPosition(uint32_t position) = 0;
    // Copies count bytes into the ring at offset; offset + count stays within the ring.
    virtual TSoundResult Write(uint32_t offset, const void* bytes, uint32_t count) = 0;
    // Plays the ring from the play cursor, round and round.
    virtual TSoundResult Play() = 0;
    // Stops; the cursors stay where they are, so that the next Play continues from there.
    virtual TSoundResult Stop() = 0;
    // Attenuation in hundredths of a decibel: 0 is full volume, -10000 silence.
    virtual TSoundResult SetVolume(int32_t attenuation) = 0;
};

} // namespace TS50
