/*
 * Enciphers and deciphers byte buffers and strings with Blowfish, with Base64 as an optional text
 * form. The constructor turns the key text into bytes for the block cipher. Encrypt pads,
 * enciphers block by block and then encodes; Decrypt runs those steps backwards. The string forms
 * call them twice, first with no output to learn the size and then with a buffer of that size.
 */
#include "core/system/TCipher.h"

#include "core/system/Settings.h"
#include "core/system/TBlowfish.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TS50 {

namespace {

using TBytes = std::vector<std::uint8_t>;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet (and "=") decode as zero bits.
std::uint8_t Base64Value(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

int EncodedLength(int n) {
    // Rounds up to whole groups of three: 8 bytes make 12 characters.
    return 4 * ((n + 2) / 3);
}

// Writes EncodedLength(n) characters and no NUL. The single byte 0x41 becomes "QQ==".
void Base64Encode(const std::uint8_t* data, int n, char* out) {
    for (int i = 0; i < n; i += 3) {
        std::uint32_t group = std::uint32_t(data[i]) << 16;
        if (i + 1 < n) group |= std::uint32_t(data[i + 1]) << 8;
        if (i + 2 < n) group |= data[i + 2];
        *out++ = kBase64[(group >> 18) & 63];
        *out++ = kBase64[(group >> 12) & 63];
        *out++ = i + 1 < n ? kBase64[(group >> 6) & 63] : '=';
        *out++ = i + 2 < n ? kBase64[group & 63] : '=';
    }
}

// Decodes 3 bytes per 4 characters, the input padded with "=" to a multiple of 4; with
// shortenForPadding, trailing "=" take off one or two bytes.
TBytes Base64Decode(const std::uint8_t* text, int n, bool shortenForPadding) {
    const int padded = (n + 3) / 4 * 4;
    // Supplies the missing "=" without reading past the input. Ten characters count as twelve, and
    // with shortening give 9 - 2 = 7 bytes.
    auto at = [&](int i) -> std::uint8_t { return i < n ? text[i] : '='; };
    TBytes out;
    out.reserve(padded / 4 * 3);
    for (int i = 0; i < padded; i += 4) {
        std::uint32_t group = 0;
        for (int j = 0; j < 4; ++j)
            group = (group << 6) | Base64Value(at(i + j));
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        out.push_back(static_cast<std::uint8_t>(group >> 8));
        out.push_back(static_cast<std::uint8_t>(group));
    }
    if (shortenForPadding && padded > 0) {
        int trailing = 0;
        while (trailing < 2 && at(padded - 1 - trailing) == '=')
            ++trailing;
        out.resize(out.size() - trailing);
    }
    return out;
}

} // namespace

str TCipher::NormalizeKey(const str& key) {
    std::string bytes(key.CStr(), key.ByteLength());
    // Short keys are filled and long ones cut, so the replacement at position 9 always has twelve
    // characters to work on: "abc" becomes "abcAAAAAAAAA".
    if (bytes.size() != 12) bytes = (bytes + std::string(12, kKeyFiller)).substr(0, 12);
    // The last three characters are always filler: only the first nine are key material.
    bytes.replace(9, 3, 3, kKeyFiller);
    return str(bytes.data(), static_cast<int>(bytes.size()));
}

TCipher::TCipher(const str& key) {
    // Read once, here: a later change of the setting does not affect this object.
    str text = GetSetting(Setting::kEncryption) == str("morethan12") ? key : NormalizeKey(key);
    // Not shortened for "=", so a padded key keeps the zero bytes its padding decodes to.
    TBytes keyBytes =
        Base64Decode(reinterpret_cast<const std::uint8_t*>(text.CStr()), text.ByteLength(), false);
    m_blowfish = std::make_unique<TBlowfish>(keyBytes.data(), static_cast<int>(keyBytes.size()));
}

// Defined here because the unique_ptr needs the complete TBlowfish, which the header only
// declares.
TCipher::~TCipher() = default;

int TCipher::Encrypt(const void* data, int length, void* output, int outputSize, bool asText) {
    if (length < 0 || (length > 0 && !data)) length = 0;
    // From 1 to 8, never 0: 5 bytes get 3 more, and 8 bytes get a whole extra block, so the last
    // byte always tells how much to remove.
    const int pad = 8 - length % 8;
    const int padded = length + pad;
    const int needed = asText ? EncodedLength(padded) + 1 : padded;
    if (!output || outputSize < needed) return needed;

    // Filled with the padding value first; the data then overwrites the front. Working on a copy
    // leaves the input unchanged.
    TBytes block(padded, static_cast<std::uint8_t>(pad));
    if (length > 0) std::memcpy(block.data(), data, length);
    for (int i = 0; i < padded; i += 8)
        m_blowfish->EncipherBlock(block.data() + i);

    if (asText) {
        char* out = static_cast<char*>(output);
        Base64Encode(block.data(), padded, out);
        out[needed - 1] = '\0';
        m_resultSize = needed - 1;
    } else {
        std::memcpy(output, block.data(), padded);
        m_resultSize = padded;
    }
    return 0;
}

int TCipher::Decrypt(const void* data, int length, void* output, int outputSize, bool fromText) {
    if (length < 0 || (length > 0 && !data)) length = 0;
    const auto* in = static_cast<const std::uint8_t*>(data);
    TBytes bytes = fromText ? Base64Decode(in, length, true) : TBytes(in, in + length);
    const int count = static_cast<int>(bytes.size());
    // An incomplete last block is filled with zeros so that DecipherBlock has 8 bytes to work on.
    bytes.resize((count + 7) / 8 * 8, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 8)
        m_blowfish->DecipherBlock(bytes.data() + i);

    int resultLength = 0;
    if (count > 0) {
        // Read as signed, so 0x80 and above are negative and rejected. With 8 bytes, a last byte
        // of 3 leaves 5; one above 8 leaves an empty result, still reported as 0.
        const int pad = static_cast<std::int8_t>(bytes[count - 1]);
        if (pad >= 0 && pad <= count) resultLength = count - pad;
    }
    if (resultLength > 0 && (!output || outputSize < resultLength)) return resultLength;
    if (resultLength > 0) std::memcpy(output, bytes.data(), resultLength);
    m_resultSize = resultLength;
    return 0;
}

str TCipher::EncryptString(const str& text) {
    // The NUL is enciphered too, which lets DecryptString find the end of the text.
    const int length = text.ByteLength() + 1;
    const int needed = Encrypt(text.CStr(), length, nullptr, 0, true);
    std::vector<char> out(needed);
    if (Encrypt(text.CStr(), length, out.data(), needed, true) != 0) return str("");
    return str(out.data(), m_resultSize);
}

str TCipher::DecryptString(const str& text) {
    const int needed = Decrypt(text.CStr(), text.ByteLength(), nullptr, 0, true);
    // Zero means an empty result, which includes input whose last byte was rejected as padding.
    if (needed == 0) return str("");
    // The extra zero byte ends the string even when the deciphered bytes hold no NUL.
    std::vector<char> out(needed + 1, '\0');
    if (Decrypt(text.CStr(), text.ByteLength(), out.data(), needed, true) != 0) return str("");
    return str(out.data()); // the deciphered bytes up to their NUL
}

} // namespace TS50
