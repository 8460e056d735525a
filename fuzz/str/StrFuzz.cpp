// The string's UTF-8 operations on arbitrary bytes. The input is up to three texts separated by
// zero bytes (a text, a needle, a replacement); the first byte chooses flags and indices. After
// every edit the cached character count must agree with a fresh walk of the bytes.
#include "core/base/str.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace TS50;

namespace {

void CheckCount(const str& s) {
    const str fresh(s.CStr(), s.ByteLength());
    if (s.Length() != fresh.Length() || s.ByteLength() != fresh.ByteLength()) std::abort();
}

std::vector<std::string> Split(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    while (parts.size() < 3)
        parts.emplace_back();
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const std::vector<std::string> parts = Split(data + 1, size - 1);
    const str text(parts[0].c_str(), int(parts[0].size()));
    const str needle(parts[1].c_str(), int(parts[1].size()));
    const str replacement(parts[2].c_str(), int(parts[2].size()));
    const str::TFlags flags =
        control & (str::kIgnoreCase | str::kAll | str::kBackwards | str::kIndexAfterMatch);
    const int index = int(int8_t(control)) / 4;

    // Reading.
    for (int i = -1; i <= text.Length(); ++i)
        (void)text.CharAt(i);
    (void)text.Find(needle, flags);
    (void)text.Find(needle, flags | str::kAnchored, index);
    (void)text.FindChar(needle.CharAt(0), flags, index);
    (void)text.FindFirstOf(needle, index);
    (void)text.FindFirstNotOf(needle, index);
    (void)text.Compare(needle, flags);
    (void)text.ToInt(index);
    (void)text.ToFloat(index);
    (void)text.ToULong(index, 16);
    CheckCount(text.Substr(index, needle.Length()));

    // Editing.
    str edited(text);
    edited.Replace(needle, replacement, flags, str::kDefaultStart);
    CheckCount(edited);
    str inserted(text);
    inserted.Insert(index, needle);
    CheckCount(inserted);
    str erased(text);
    erased.Erase(index, needle.Length());
    CheckCount(erased);
    str appended(text);
    appended += needle.CharAt(0);
    appended += replacement;
    CheckCount(appended);
    CheckCount(text + needle);
    CheckCount(text + replacement.CharAt(0));
    str lowered(text);
    lowered.ToLower();
    CheckCount(lowered);
    return 0;
}
