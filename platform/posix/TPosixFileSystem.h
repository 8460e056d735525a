#pragma once

#include "core/files/TFileSystem.h"

namespace TS50 {

// The file layer's system services on Linux: access(2), mmap(2), the XDG folder rules
// (xdg-user-dir, $XDG_DATA_HOME) and /proc/self/exe.
class TPosixFileSystem : public TFileSystem {
public:
    bool Access(const std::string& path, int mode) override;
    const uint8_t* MapFile(const std::string& path, uint64_t& size) override;
    void UnmapFile(const uint8_t* base, uint64_t size) override;
    std::string DesktopFolder() override;
    // $XDG_DATA_HOME when it is absolute (relative values are to be ignored), else
    // $HOME/.local/share when $HOME is absolute.
    std::string DataHome() override;
    std::string ExecutablePath() override;

    // Binds one process-wide instance as the engine's file system (idempotent).
    static void BindDefault();
};

} // namespace TS50
