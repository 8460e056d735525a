#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <functional>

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
// A texture a file names for the first time is looked up by its name, in every folder it may be in,
// which takes about as long as building this much; the texture made when a picture is found is
// charged besides. A name the file named before finds that texture again in the asset cache, for
// nothing. The decoded picture is charged when it is loaded, not here (TTextureCharge).
constexpr size_t kZ3dTextureLookupCost = 2u << 10;

// The trace-log lines the objects built from one file may write (a record that is refused says why);
// the rest are counted in one line.
constexpr size_t kZ3dMostRecordLines = 20;

// What parsing a file would make: the objects, and the memory they would take. load is what
// loading it would hold at its peak, with its texture lookups, by the estimate of MeasureZ3dObjects.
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

// Reads a whole .z3d file a record (a top-level message: an animation, camera, mesh, skin or model)
// at a time, so that no more than one record's messages are held at once. First checks every record
// as ParseZ3dFile checks the whole file (without its bound of the memory of all the messages at
// once), then hands build each record, parsed into `record` as a file holding it alone: the
// animations first, then the cameras, the meshes, the skins and the models, in file order within a
// kind. False, with the reason in why, when the bytes are not a whole well-formed file; build is then
// never called.
bool ReadZ3dRecords(const void* data, size_t size, TsProtoBuf::Z3dFile& record,
                    const std::function<void(const TsProtoBuf::Z3dFile& record)>& build, str& why);

// Measures, on the wire and without parsing, the objects that parsing the bytes as a Z3dFile would
// make: every occurrence of a message field and every string of a repeated string field (count and
// memory). Estimates, too, from above, what loading them would hold at its peak (load): the bytes,
// the parsed messages and what they own (strings by their bytes, number lists by their elements,
// unknown fields by their bytes), what the builders make of each message (objects, their copies,
// their registrations, each of whose keys adds keyBytes to the object's name) and the textures it
// looks up (each texture named for the first time, kZ3dTextureLookupCost). False where the bytes stop being
// well-formed messages (or nest deeper than the limit), where the parser would fail as well.
bool MeasureZ3dObjects(const void* data, size_t size, TZ3dObjects& objects, size_t keyBytes = 0);

} // namespace TS50
