#pragma once

#include <cstdint>
#include <string>

namespace TS50 {

// The few operating-system services the file layer cannot get from the C++ standard library. The
// composition root binds the platform's implementation (TEngineServices::fileSystem) at start-up,
// before any file is opened.
class TFileSystem {
public:
    virtual ~TFileSystem() = default;

    // The system access check: mode 0 existence, 4 reading, 6 reading and writing.
    virtual bool Access(const std::string& path, int mode) = 0;

    // Maps a whole existing file read-only. Null on failure (an empty file cannot be mapped).
    virtual const uint8_t* MapFile(const std::string& path, uint64_t& size) = 0;
    virtual void UnmapFile(const uint8_t* base, uint64_t size) = 0;

    // The user's desktop folder without a trailing "/", empty when there is none.
    virtual std::string DesktopFolder() = 0;

    // The base folder of per-user application data, empty when none is known.
    virtual std::string DataHome() = 0;

    // The running program's full path, empty when it cannot be found.
    virtual std::string ExecutablePath() = 0;

    // The bound implementation, or null before one is bound.
    static TFileSystem* Peek();
};

} // namespace TS50
