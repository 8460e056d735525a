#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50 {

class TCipher;
class THiscoreRecords;

// The high-score cache file ("user:hiscore.dat"): the records as an XML text with its NUL,
// enciphered with the cipher (binary form), followed by 8 bytes: the enciphered 4-byte checksum
// (little-endian), whose byte i % 4 is the XOR of every enciphered byte i. The text holds one
// "user" element per remembered account, one "score" element (with "row" children) per table and
// one "medals" element (with "medal" children) per medal list, in key order.
class THiscoreCache {
public:
    static constexpr const char* kFileName = "user:hiscore.dat";

    // The plain text: "<?xml version=\"1.0\"?>\n" and the elements, each printed on its own.
    static std::string ToText(const THiscoreRecords& records);
    // Reads the elements of a plain text into the records (emptied first). Unknown elements are
    // skipped; a "score" element without rows makes no table.
    static void FromText(const char* text, size_t size, THiscoreRecords& records);

    // The file's bytes.
    static std::vector<uint8_t> Encode(const THiscoreRecords& records, TCipher& cipher);
    // Reads the file's bytes into the records (emptied first). A file of 8 bytes or less holds
    // nothing; a checksum that does not match is logged and nothing is kept (false).
    static bool Decode(const uint8_t* bytes, size_t size, TCipher& cipher, THiscoreRecords& records);

    // Writes the file through a temporary file beside it that replaces it only once complete, so
    // a crash during a save leaves the last save. The file is readable by its owner only. False
    // when it cannot be written (nothing changed then).
    static bool Save(const str& path, const THiscoreRecords& records, TCipher& cipher);
    // Reads the file; a missing file leaves the records empty.
    static bool Load(const str& path, TCipher& cipher, THiscoreRecords& records);
};

} // namespace TS50
