#pragma once

#include "core/base/str.h"

namespace TS50 {

// Percent-encodes the 24 characters that are reserved in URLs and form bodies (space, quotation
// mark, "#", "$", "%", "&", "+", ",", "/", ":", ";", "<", "=", ">", "?", "@", "[", "\", "]", "^",
// "`", "{", "|", "}") as "%" and two upper-case hexadecimal digits. Every other character is
// copied as it stands; non-ASCII characters stay UTF-8.
str UrlEncode(const str& text);

} // namespace TS50
