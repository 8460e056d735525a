#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TBlowfish;

// Protects stored values: Blowfish in electronic-codebook mode with padding (p bytes of value p,
// 1 <= p <= 8), optionally wrapped in Base64 text. The key text is Base64; unless the setting
// "encryption" is "morethan12" it is first normalised to 12 characters, giving a 9-byte key.
class TCipher {
public:
    // The filler of key normalisation. Data enciphered with another filler does not read back.
    static constexpr char kKeyFiller = 'A';

    explicit TCipher(const str& key);
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;
    ~TCipher();

    // Return 0 when the output was written, otherwise the output size needed (also for a null
    // output). Text output is Base64 with a terminating NUL.
    int Encrypt(const void* data, int length, void* output, int outputSize, bool asText);
    int Decrypt(const void* data, int length, void* output, int outputSize, bool fromText);
    // Bytes of the last successful output (text: the Base64 characters, without the NUL).
    int GetResultSize() const { return m_resultSize; }

    // The text with its terminating NUL, enciphered, as Base64; and back.
    str EncryptString(const str& text);
    str DecryptString(const str& text);

    // The 12-character form a key text is used in unless "encryption" is "morethan12".
    static str NormalizeKey(const str& key);

private:
    std::unique_ptr<TBlowfish> m_blowfish;
    int m_resultSize = 0;
};

} // namespace TS50
