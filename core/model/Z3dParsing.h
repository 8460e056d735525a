#pragma once

#include "core/base/str.h"

#include <cstddef>

namespace TsProtoBuf {
class Z3dFile;
}

namespace TS50 {

// The limits a .z3d file is read within: its size, and how deep its messages may nest.
constexpr size_t kZ3dMaxFileBytes = 64u << 20;
constexpr int kZ3dMaxNesting = 64;
// The memory the objects of a parsed file may take (its messages, and the strings of repeated string
// fields): this many times the file's size, and this much over. An empty record costs two bytes of
// the file and a whole message object in memory; the files the tools write take about five times
// their size.
constexpr size_t kZ3dMemoryPerByte = 16;
constexpr size_t kZ3dFreeMemory = 1u << 20;

// What parsing a file would make: the objects, and the memory they would take.
struct TZ3dObjects {
    size_t count = 0;
    size_t memory = 0;
};

// Parses the bytes of a whole .z3d file into file (cleared first): the bytes must be one complete
// Z3dFile message, to the last byte, within the limits above. False, with the reason in why,
// otherwise; file is then not to be used.
bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why);

// Measures, on the wire and without parsing, the objects that parsing the bytes as a Z3dFile would
// make: every occurrence of a message field and every string of a repeated string field. False where
// the bytes stop being well-formed messages (or nest deeper than the limit), where the parser
// would fail as well.
bool MeasureZ3dObjects(const void* data, size_t size, TZ3dObjects& objects);

} // namespace TS50
