// The JPEG-2000 decoder program: decodes the file on its standard input and writes the picture to
// its standard output (core/asset/Jpeg2000DecoderReply.h), under resource limits it sets on itself
// first. The decoder library has no allocation hook and no way to be stopped, so a hostile file is
// bounded here by the system: past the CPU time the program is ended, past the address space its
// allocations fail.
#include "core/asset/Jpeg2000DecoderReply.h"
#include "platform/jpeg2000/Jpeg2000Decode.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

using namespace TS50;
using namespace TS50::jpeg2000decoder;

namespace {

constexpr long long kLargestPixels = 2048LL * 2048;

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit = {soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// The CPU limit for a file of `bytes` (any file, before the size is known): the profiling timer
// ends the program with SIGPROF at the bound to the millisecond; the system's limit, in whole seconds,
// ends it with SIGXCPU at the next second should the timer not, and with SIGKILL one more on.
bool LimitCpu(long long bytes) {
    const long long milliseconds = CpuMilliseconds(bytes);
    const rlim_t seconds = static_cast<rlim_t>(milliseconds / 1000 + 1);
    itimerval timer = {};
    timer.it_value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
    return Limit(RLIMIT_CPU, seconds, seconds + 1) && setitimer(ITIMER_PROF, &timer, nullptr) == 0;
}

// Before anything is read. Lowering a limit never needs a privilege; a limit that cannot be set means
// no decode.
bool SetLimits() {
    const auto space = static_cast<rlim_t>(AddressSpaceBytes(kLargestInputBytes));
    return Limit(RLIMIT_CORE, 0, 0) && Limit(RLIMIT_FSIZE, 0, 0) && Limit(RLIMIT_NOFILE, 8, 8) &&
           Limit(RLIMIT_AS, space, space) && Limit(RLIMIT_DATA, space, space) && LimitCpu(kLargestInputBytes);
}

// Once the file's size is known, its own bounds.
bool NarrowLimits(long long bytes) {
    const auto space = static_cast<rlim_t>(AddressSpaceBytes(bytes));
    return Limit(RLIMIT_AS, space, space) && Limit(RLIMIT_DATA, space, space) && LimitCpu(bytes);
}

bool ReadInput(std::vector<unsigned char>& bytes) {
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t count = read(0, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        if (static_cast<long long>(bytes.size()) + count > kLargestInputBytes) return false;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

bool WriteAll(const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(1, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

void PutLittle32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

int main() {
    // A signal the starting program ignored stays ignored here; the limits' signals must end it.
    std::signal(SIGPROF, SIG_DFL);
    std::signal(SIGXCPU, SIG_DFL);
    if (!SetLimits()) return kExitLimits;
    std::vector<unsigned char> file;
    if (!ReadInput(file)) return kExitInput;
    if (!NarrowLimits(static_cast<long long>(file.size()))) return kExitLimits;
    Jpeg2000Picture picture;
    switch (DecodeJpeg2000(file, kLargestPixels, picture)) {
    case Jpeg2000DecodeResult::kDecoded:
        break;
    case Jpeg2000DecodeResult::kUnknownFormat:
        return kExitUnknownFormat;
    case Jpeg2000DecodeResult::kUnusableSize:
        return kExitSize;
    case Jpeg2000DecodeResult::kRefused:
        return kExitDecode;
    }
    unsigned char head[kReplyHeadBytes] = {kReplyMagic[0], kReplyMagic[1], kReplyMagic[2], kReplyMagic[3]};
    PutLittle32(head + 4, picture.width);
    PutLittle32(head + 8, picture.height);
    PutLittle32(head + 12, picture.alpha ? kFlagAlpha : 0);
    if (!WriteAll(head, sizeof(head)) || !WriteAll(picture.pixels.data(), picture.pixels.size()))
        return kExitOutput;
    return 0;
}
