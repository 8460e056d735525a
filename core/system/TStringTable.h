#pragma once

#include "core/base/str.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TS50 {

// Every text the player reads: labels mapped to localised texts, read from spreadsheet XML files
// (optionally zlib-compressed behind a "ZXML" header). Texts may hold escapes: "%1%".."%5%" for
// arguments, "%LABEL%" for another label's text and "%%" for a percent sign.
class TStringTable {
public:
    // Empties the table, then adds the file. False when the file cannot be read.
    bool Load(const str& fileName);
    // Adds the file's rows; a label already present gets the new text. False when the file cannot
    // be opened or is damaged (then nothing of it is added).
    bool LoadFile(const str& fileName);
    // Adds rows from text already in memory (plain or "ZXML"); false when it is damaged.
    bool LoadFromMemory(const uint8_t* data, uint32_t size);
    void Clear();

    bool HasString(const str& label) const;
    // The label's text with its escapes filled in; "#####" when the label is missing or an escape
    // cannot be filled.
    str GetString(const str& label, const str& arg1 = str(), const str& arg2 = str(), const str& arg3 = str(),
                  const str& arg4 = str(), const str& arg5 = str()) const;
    // Appends the labels that begin with "FLASH_", or, when there is none, the labels that read as
    // "flash%2d_%2d".
    void GetFlashStrings(std::vector<str>& labels) const;

private:
    bool FillText(const std::string& label, const std::string& text, const std::string* args,
                  std::string& out) const;

    std::map<std::string, std::string> m_entries;
};

} // namespace TS50
