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

// The memory a whole load may hold at its peak (the file, its parsed messages with their strings,
// number lists and unknown fields, and every object built from them), as MeasureZ3dObjects
// estimates it from above: this many times the file's size, and this much over. By that estimate
// the tools' scenes take 8 to 12.5 times their size, large meshes, skins and animations 6.5 to 12.5
// (a skin of bare positions, one influence a vertex, the most); a load takes about 0.7 of it.
constexpr size_t kZ3dLoadMemoryPerByte = 24;
constexpr size_t kZ3dLoadFreeMemory = 256u << 10;
// A step of a load that takes time rather than memory counts as this much memory: a texture looked
// up by its name (in every folder it may be in) or an effect that only writes a trace-log line takes
// about as long as building as much.
constexpr size_t kZ3dSlowStepCost = 8u << 10;

// What parsing a file would make: the objects, and the memory they would take. load is what
// loading it would hold at its peak, with its slow steps, by the estimate of MeasureZ3dObjects.
struct TZ3dObjects {
    size_t count = 0;
    size_t memory = 0;
    size_t load = 0;
};

// The memory a load of a file of that size may hold (kZ3dLoadFreeMemory and kZ3dLoadMemoryPerByte).
size_t Z3dLoadAllowance(size_t fileBytes);

// Parses the bytes of a whole .z3d file into file (cleared first): the bytes must be one complete
// Z3dFile message, to the last byte, within the limits above. False, with the reason in why,
// otherwise; file is then not to be used.
bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why);

// Measures, on the wire and without parsing, the objects that parsing the bytes as a Z3dFile would
// make: every occurrence of a message field and every string of a repeated string field (count and
// memory). Estimates, too, from above, what loading them would hold at its peak (load): the bytes,
// the parsed messages and what they own (strings by their bytes, number lists by their elements,
// unknown fields by their bytes), what the builders make of each message (objects, their copies,
// their registrations, each of whose keys adds keyBytes to the object's name) and its slow steps
// (kZ3dSlowStepCost). False where the bytes stop being well-formed messages (or nest deeper than
// the limit), where the parser would fail as well.
bool MeasureZ3dObjects(const void* data, size_t size, TZ3dObjects& objects, size_t keyBytes = 0);

} // namespace TS50
