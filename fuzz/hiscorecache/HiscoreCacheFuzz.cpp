// The high-score cache ("user:hiscore.dat"): with an odd first byte the rest is the file's bytes
// (checksum, decipherment, XML), with an even one the rest is the text a file with a good checksum
// holds. Whatever was read must save and read back: after one pass that settles how the text is
// written, a save and a load give the same records again.
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/system/TCipher.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    if (size == 0) return 0;
    TCipher cipher("c2NvcmVzS2V5");
    THiscoreRecords read;
    if (data[0] & 1)
        THiscoreCache::Decode(data + 1, size - 1, cipher, read);
    else
        THiscoreCache::FromText(reinterpret_cast<const char*>(data + 1), size - 1, read);

    THiscoreRecords settled, again;
    std::vector<uint8_t> bytes = THiscoreCache::Encode(read, cipher);
    if (bytes.size() <= 8 || !THiscoreCache::Decode(bytes.data(), bytes.size(), cipher, settled))
        std::abort();
    bytes = THiscoreCache::Encode(settled, cipher);
    if (!THiscoreCache::Decode(bytes.data(), bytes.size(), cipher, again) || !(again == settled))
        std::abort();
    return 0;
}
