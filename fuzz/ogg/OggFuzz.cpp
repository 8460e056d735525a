// The Ogg Vorbis data source on an arbitrary file, streamed and from a memory image, read as the
// spooler reads it (in order, then elsewhere as instances sharing it do), and the PCM copy of it.
#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.ogg", data, size);
    // Enough for a few refills; a tiny file may claim, or even decode to, far more (8 channels of
    // silence decode to some 400 times their size). The PCM copy is made of sounds up to 2 MiB,
    // which 1.5 s of 8 channels at 44,100 Hz (1.06 MB) is.
    constexpr uint32_t kChunk = 65536;
    constexpr uint32_t kMostBytes = 64 * kChunk;
    constexpr uint32_t kMostCopied = 2u << 20;
    std::vector<uint8_t> chunk(kChunk);
    for (bool streaming : {true, false}) {
        TOggDataSource source;
        if (!source.Open(input.Name(), streaming)) continue;
        const uint32_t frame = uint32_t(source.GetChannels()) * 2u;
        uint32_t position = 0;
        while (position < kMostBytes) {
            const uint32_t got = source.Read(chunk.data(), position, kChunk);
            if (got == 0) break;
            position += got;
        }
        source.Read(chunk.data(), 0, kChunk);
        source.Read(chunk.data(), position / 2 / frame * frame, kChunk);
        if (!streaming && source.GetSize() <= kMostCopied) TMemDataSource pcm(source);
    }
    return 0;
}
