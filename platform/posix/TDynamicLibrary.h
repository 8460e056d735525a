#pragma once

#include <string>

namespace TS50 {

// A shared library loaded with dlopen. Libraries are loaded only from the program folder, never
// from folders the user or other programs can write.
class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();

    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads fileName (a plain file name, no folders) from folder. False when the name has a folder
    // part, the file is not inside the folder (after resolving links) or does not load.
    bool OpenFromFolder(const std::string& folder, const std::string& fileName);
    void* GetSymbol(const char* name) const;
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    const std::string& GetError() const { return m_error; }

    // The Linux name of a library named for Windows: "x.dll" becomes "x.so"; others stay.
    static std::string NativeName(const std::string& name);
    // True when path, with links resolved, is an existing file directly or deeper inside folder.
    static bool IsInsideFolder(const std::string& path, const std::string& folder);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace TS50
