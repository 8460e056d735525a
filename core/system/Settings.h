#pragma once

#include "core/base/str.h"
#include "core/system/SettingKeys.h"

#include <functional>

namespace TS50 {

// The process-wide settings table: text keys (compared exactly) mapped to text values. Any thread
// may read and write it; readers receive copies of their own.
//
// Code names a setting by its declared key (SettingKeys.h): GetSetting(Setting::kGameName). The
// forms that take a text are for keys made at run time: settings files, "options=" pairs, the
// scripts' GetConfig, a numbered family's members.

// The value stored under the key, or the key's declared default.
str GetSetting(const TSettingKey& key);
// True when the value (or the default) read as an integer is non-zero.
bool GetSettingBool(const TSettingKey& key);
// The value (or the default) read as an integer (str::ToInt).
int GetSettingInt(const TSettingKey& key);
// True when the key is present (even with an empty value).
bool HasSetting(const TSettingKey& key);
void SetSetting(const TSettingKey& key, const str& value);

// The value stored under key, or the default when the key is absent (a present empty value is
// returned as it is).
str GetSetting(const str& key, const str& defaultValue = str());

// True when the key is present (even with an empty value).
bool HasSetting(const str& key);

// True when the value (empty when absent) read as an integer is non-zero.
bool GetSettingBool(const str& key);

// Stores the value. "encryptionkey", "cheatcode" and "computerid" recompute "cheatmode"; then the
// change handler, when one is installed, is told of the change.
void SetSetting(const str& key, const str& value);

// Empties the table (platform shutdown).
void ClearSettings();

// The platform data's reaction to changed settings; installed while the platform exists, and
// called outside the table's lock. An empty function removes it.
using TSettingChangeHandler = std::function<void(const str& key, const str& value)>;
void SetSettingChangeHandler(TSettingChangeHandler handler);

// The first start-up step: registers the main thread, sets "exepath", "programdir" and
// "startupdir", makes the program folder current and reads "::assets/settings.xml".
void LoadAssetSettings();

// Applies every child element of an XML file's root as one setting (name as key, text as value),
// in document order. False, and nothing changed, when the file is missing or malformed.
bool LoadSettingsFile(const str& path);

// Recomputes "cheatmode" from "cheatcode", "encryptionkey" and "computerid".
void UpdateCheatMode();

} // namespace TS50
