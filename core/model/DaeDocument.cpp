#include "core/model/DaeDocument.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tinyxml.h>
#include <vector>

namespace TS50 {

namespace {

// The XML reader's rules, as its parse applies them in UTF-8 mode.

// Bytes the reader steps over for a lead byte (1 for bytes that lead no sequence).
int SequenceBytes(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Its white space: the C library's (in the process's locale, as the reader asks it), and line breaks.
bool IsWhite(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

// Bytes from 127 up count as letters.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalpha(u) != 0 : true) || c == '_';
}

bool IsNameByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 127 ? std::isalnum(u) != 0 : true) || c == '_' || c == '-' || c == '.' || c == ':';
}

int LowerAscii(int c) {
    return c < 128 ? std::tolower(c) : c;
}

// Whether the text at p starts with tag (false at the text's end).
bool StartsWith(const char* p, const char* tag, bool ignoreCase = false) {
    if (!*p) return false;
    for (; *p && *tag; ++p, ++tag)
        if (ignoreCase
                ? LowerAscii(static_cast<unsigned char>(*p)) != LowerAscii(static_cast<unsigned char>(*tag))
                : *p != *tag)
            return false;
    return *tag == 0;
}

// White space, with the byte-order marks the reader takes for white space in UTF-8 text.
const char* SkipWhite(const char* p) {
    while (*p) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == 0xEF &&
            ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
            p += 3;
            continue;
        }
        if (!IsWhite(*p)) break;
        ++p;
    }
    return p;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character reference or entity at p ('&'): where the reader goes on, or null where it gives up.
// A numeric reference runs to the first ';' after it, and is good when the characters before that
// ';' back to its 'x' (or '#') are digits: whatever lies between is stepped over.
const char* Entity(const char* p) {
    if (p[1] == '#' && p[2]) {
        const bool hex = p[2] == 'x';
        if (hex && !p[3]) return nullptr;
        const char* end = std::strchr(p + (hex ? 3 : 2), ';');
        if (!end) return nullptr;
        for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q)
            if (!(hex ? IsHexDigit(*q) : (*q >= '0' && *q <= '9'))) return nullptr;
        return end + 1;
    }
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (std::strncmp(p, entity, std::strlen(entity)) == 0) return p + std::strlen(entity);
    return p + 1;
}

// One character of text (a UTF-8 sequence, whatever bytes follow its lead, or a reference).
const char* NextChar(const char* p) {
    const int bytes = SequenceBytes(static_cast<unsigned char>(*p));
    if (bytes > 1) return p + bytes;
    return *p == '&' ? Entity(p) : p + 1;
}

// Text up to and past a closing character (an attribute's quote): where the reader goes on, or null.
const char* QuotedText(const char* p, char end) {
    while (p && *p && *p != end)
        p = NextChar(p);
    if (!p || !*p) return nullptr;
    ++p;
    return *p ? p : nullptr;
}

// An element's text up to its next '<' (white space stepped over byte by byte): the '<', or null.
const char* ContentText(const char* p) {
    p = SkipWhite(p);
    while (p && *p && *p != '<')
        p = IsWhite(*p) ? p + 1 : NextChar(p);
    if (!p || !*p || !p[1]) return nullptr;
    return p;
}

const char* Name(const char* p) {
    if (!IsNameStart(*p)) return nullptr;
    while (*p && IsNameByte(*p))
        ++p;
    return p;
}

// name = value, the value quoted or not: where the reader goes on, or null.
const char* AttributePair(const char* p) {
    p = Name(SkipWhite(p));
    if (!p || !*p) return nullptr;
    p = SkipWhite(p);
    if (*p != '=') return nullptr;
    p = SkipWhite(p + 1);
    if (!*p) return nullptr;
    if (*p == '\'' || *p == '"') return QuotedText(p + 1, *p);
    for (; *p && !IsWhite(*p) && *p != '/' && *p != '>'; ++p)
        if (*p == '\'' || *p == '"') return nullptr;
    return p;
}

// "<?xml" to its '>': the reader reads the version, encoding and standalone pairs as attributes
// and steps over anything else up to white space or '>'.
const char* Declaration(const char* p) {
    p += 5;
    while (*p) {
        if (*p == '>') return p + 1;
        p = SkipWhite(p);
        if (!*p) return nullptr;
        if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) ||
            StartsWith(p, "standalone", true)) {
            p = AttributePair(p);
            if (!p) return nullptr;
        } else {
            while (*p && *p != '>' && !IsWhite(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* Comment(const char* p) {
    for (p += 4; *p && !StartsWith(p, "-->"); ++p) {
    }
    return *p ? p + 3 : p;
}

const char* Cdata(const char* p) {
    for (p += 9; *p && !StartsWith(p, "]]>"); ++p) {
    }
    if (!*p) return nullptr;
    p += 3;
    return *p ? p : nullptr;
}

// Any other "<...>": up to and past the first '>'.
const char* Unknown(const char* p) {
    for (++p; *p && *p != '>'; ++p) {
    }
    return *p ? p + 1 : p;
}

struct TOpenElement {
    const char* name;
    size_t length;
};

} // namespace

std::string PrepareXmlText(const char* bytes, size_t size) {
    if (!bytes) size = 0;
    const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
    std::string text(bytes ? bytes : "", zero ? static_cast<const char*>(zero) - bytes : size);
    text.append(4, '\0');
    return text;
}

int XmlNestingDepth(const char* text, int limit) {
    if (!text) return 0;
    std::vector<TOpenElement> open;
    int deepest = 0;
    const char* p = SkipWhite(text);
    while (p && *p) {
        if (*p != '<') {
            // Text ends the document; inside an element it runs to the next '<'.
            if (open.empty()) break;
            p = ContentText(p);
            continue;
        }
        if (!open.empty() && p[1] == '/') {
            // The innermost element's end tag: "</", its name, white space and '>'.
            const TOpenElement element = open.back();
            open.pop_back();
            if (std::strncmp(p + 2, element.name, element.length) != 0) break;
            p = SkipWhite(p + 2 + element.length);
            if (*p != '>') break;
            p = SkipWhite(p + 1);
            continue;
        }
        if (StartsWith(p, "<?xml", true)) {
            p = Declaration(p);
        } else if (StartsWith(p, "<!--")) {
            p = Comment(p);
        } else if (StartsWith(p, "<![CDATA[")) {
            p = Cdata(p);
        } else if (StartsWith(p, "<!") || !IsNameStart(p[1])) {
            p = Unknown(p);
        } else {
            // The reader descends into the element before it reads its name.
            deepest = std::max(deepest, static_cast<int>(open.size()) + 1);
            if (deepest > limit) return limit + 1;
            const char* name = p + 1;
            p = Name(name);
            if (!p || !*p) break;
            open.push_back({name, static_cast<size_t>(p - name)});
            // Attributes up to "/>" (an empty element) or '>' (its content follows).
            for (;;) {
                p = SkipWhite(p);
                if (!*p) return deepest;
                if (*p == '/') {
                    if (p[1] != '>') return deepest;
                    open.pop_back();
                    p += 2;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    break;
                }
                p = AttributePair(p);
                if (!p || !*p) return deepest;
            }
        }
        if (p) p = SkipWhite(p);
    }
    return deepest;
}

bool ParseDaeDocument(const char* bytes, size_t size, TiXmlDocument& document, str& why) {
    if (size > kDaeMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kDaeMaxFileBytes);
        return false;
    }
    const std::string text = PrepareXmlText(bytes, size);
    if (XmlNestingDepth(text.c_str(), kDaeMaxNesting) > kDaeMaxNesting) {
        why = str::Printf("its elements nest deeper than %d levels", kDaeMaxNesting);
        return false;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return true;
}

} // namespace TS50
