#pragma once

// What the JPEG-2000 decoder program (built beside the executable) and the codec that starts it
// agree on. The program reads a file's bytes from its standard input and writes back a reply: the
// 16-byte head below, then width * height pixels of 4 bytes (blue, green, red, alpha), rows top to
// bottom. Everything else it says is its exit status.

#include <cstdint>

namespace TS50::jpeg2000decoder {

constexpr const char kProgramName[] = "jpeg2000-decoder";

// The head: the magic, then width, height and flags as 32-bit little-endian numbers.
constexpr unsigned char kReplyMagic[4] = {'T', 'S', 'J', '2'};
constexpr uint32_t kReplyHeadBytes = 16;
constexpr uint32_t kFlagAlpha = 1; // the only flag

// The largest file handed over: far more than any picture of the largest size needs.
constexpr long long kLargestInputBytes = 64LL * 1024 * 1024;

// The limits the program sets on itself, sized for a picture of the largest size (2048 x 2048) with
// four components at the set-up budget of the pre-read (Jpeg2000SetUp.h), plus a share of the file's
// size: a sound file's decode costs about a second of CPU time for each 4 MiB of it, on top of about
// a second for a picture of the largest size however small its file (bench/README.md has the
// figures). The address space is set before the program reads a byte; the CPU time, once it knows
// the file's size: past it the program is ended.
constexpr long long kBaseAddressSpaceBytes = 256LL * 1024 * 1024;
constexpr long long kBaseCpuMilliseconds = 1500;
constexpr long long kCpuBytesPerMillisecond = 3 * 1024; // a second for each 3 MiB

constexpr long long AddressSpaceBytes(long long fileBytes) {
    return kBaseAddressSpaceBytes + 3 * fileBytes;
}

constexpr long long CpuMilliseconds(long long fileBytes) {
    return kBaseCpuMilliseconds + fileBytes / kCpuBytesPerMillisecond;
}

// The wall-time bound after which the codec kills the program: its CPU time with room for a busy
// machine.
constexpr int WallMilliseconds(long long fileBytes) {
    return static_cast<int>(4 * CpuMilliseconds(fileBytes) + 4000);
}

// Exit statuses besides 0.
enum ExitStatus : int {
    kExitLimits = 1, // the limits could not be set
    kExitInput = 2,  // the input could not be read or was too large
    kExitUnknownFormat = 3,
    kExitDecode = 4, // the decoder refused the file
    kExitSize = 5,   // the picture is empty or past the largest size
    kExitOutput = 6,
};

} // namespace TS50::jpeg2000decoder
