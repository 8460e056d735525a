/*
 * Keeps one process-wide table of text settings behind a mutex and derives the cheat mode from
 * three of them. The forms that take a declared key forward to the text forms, which look up or
 * store under the lock. SetSetting stores first, recomputes the cheat mode when one of its inputs
 * was set, then calls the change handler with the lock released. A settings file is applied
 * through that same path, one element at a time, so a later element of the same name wins.
 */
#include "core/system/Settings.h"

#include "core/files/TFile.h"
#include "core/files/TFileSystem.h"
#include "core/system/TCipher.h"
#include "core/system/TThread.h"
#include "core/system/XmlText.h"

#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TS50 {

namespace {

// The table is written on the main thread and read by the loader and sound threads, so it is
// guarded, and values leave it as fresh copies that share nothing with the table.
struct TSettingsTable {
    // Guards the handler as well as the values. It is not recursive, so code holding it must not
    // call another function that takes it.
    std::mutex lock;
    std::map<std::string, std::string> values;
    TSettingChangeHandler handler;
};

TSettingsTable& Table() {
    static TSettingsTable table;
    return table;
}

str ToStr(const std::string& text) {
    return str(text.c_str(), int(text.size()));
}

void StoreQuietly(const std::string& key, const std::string& value) {
    TSettingsTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    table.values[key] = value;
}

} // namespace

str GetSetting(const TSettingKey& key) {
    return GetSetting(str(key.name), str(key.defaultValue));
}

bool GetSettingBool(const TSettingKey& key) {
    // Decimal digits are read up to the first other character: "12abc" is true, while "true" and
    // "0x1" both read as 0 and give false.
    return std::strtol(GetSetting(key).CStr(), nullptr, 10) != 0;
}

int GetSettingInt(const TSettingKey& key) {
    return GetSetting(key).ToInt();
}

bool HasSetting(const TSettingKey& key) {
    return HasSetting(str(key.name));
}

void SetSetting(const TSettingKey& key, const str& value) {
    SetSetting(str(key.name), value);
}

str GetSetting(const str& key, const str& defaultValue) {
    TSettingsTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    auto it = table.values.find(key.CStr());
    // The default passes through a C string and so ends at its first NUL; a stored value comes
    // back at its full length.
    if (it == table.values.end()) return ToStr(defaultValue.CStr());
    return ToStr(it->second);
}

bool HasSetting(const str& key) {
    TSettingsTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    return table.values.count(key.CStr()) != 0;
}

bool GetSettingBool(const str& key) {
    return std::strtol(GetSetting(key).CStr(), nullptr, 10) != 0;
}

void SetSetting(const str& key, const str& value) {
    const std::string name = key.CStr();
    StoreQuietly(name, std::string(value.CStr(), size_t(value.ByteLength())));
    if (name == Setting::kEncryptionKey.name || name == Setting::kCheatCode.name ||
        name == Setting::kComputerId.name)
        UpdateCheatMode();
    // Copied under the lock and called after its release, so the handler may itself read or store
    // settings without blocking on the mutex.
    TSettingChangeHandler handler;
    {
        TSettingsTable& table = Table();
        std::lock_guard<std::mutex> lock(table.lock);
        handler = table.handler;
    }
    if (handler) handler(key, value);
}

void ClearSettings() {
    TSettingsTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    // Only the values go; an installed handler stays and is not told.
    table.values.clear();
}

void SetSettingChangeHandler(TSettingChangeHandler handler) {
    TSettingsTable& table = Table();
    std::lock_guard<std::mutex> lock(table.lock);
    table.handler = std::move(handler);
}

void UpdateCheatMode() {
    std::string cheatCode = GetSetting(Setting::kCheatCode).CStr();
    std::string key = GetSetting(Setting::kEncryptionKey).CStr();
    bool on = false;
    if (!cheatCode.empty() && !key.empty()) {
        // The cipher's constructor reads a setting, so the table's lock must be free here.
        TCipher cipher(ToStr(key));
        std::string deciphered = cipher.DecryptString(ToStr(cheatCode)).CStr();
        // A code that does not decipher never matches, not even an empty machine identifier.
        on = !deciphered.empty() && deciphered == GetSetting(Setting::kComputerId).CStr();
    }
    // Stored without SetSetting, so the change handler does not hear of the cheat mode.
    StoreQuietly(Setting::kCheatMode.name, on ? "1" : "0");
}

bool LoadSettingsFile(const str& path) {
    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    std::vector<char> text(size_t(file.GetLength()));
    text.resize(file.Read(text.data(), uint32_t(text.size())));
    TiXmlDocument document;
    const bool parsed = ParseXmlText(document, text.data(), text.size(), path);
    const TiXmlElement* root = document.RootElement();
    // Leaving before the first SetSetting is what keeps a malformed file from applying some of its
    // elements.
    if (!parsed || !root) return false;
    UpdateCheatMode();
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // An element without text gives null here and is stored as an empty value, so HasSetting
        // is true for it.
        const char* value = child->GetText();
        SetSetting(child->Value(), value ? value : "");
    }
    return true;
}

void LoadAssetSettings() {
    RegisterCurrentThread();
    TFileSystem* fileSystem = TFileSystem::Peek();
    std::string exePath = fileSystem ? fileSystem->ExecutablePath() : std::string();
    // For "/opt/game/run" the last slash is at 9, so ten characters remain: "/opt/game/". With no
    // slash, npos + 1 wraps to 0 and the folder is empty.
    std::string programDir = exePath.substr(0, exePath.rfind('/') + 1);
    std::error_code error;
    // Must be read before the current folder is changed below, or the start-up folder would be
    // lost.
    std::string startupDir = std::filesystem::current_path(error).string();
    SetSetting(Setting::kExePath, ToStr(exePath));
    SetSetting(Setting::kProgramDir, ToStr(programDir));
    SetSetting(Setting::kStartupDir, ToStr(startupDir));
    if (!programDir.empty()) std::filesystem::current_path(programDir, error);
    LoadSettingsFile("::assets/settings.xml");
}

} // namespace TS50
