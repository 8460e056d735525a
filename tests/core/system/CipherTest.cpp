/*
 * Checks the block cipher TBlowfish against fixed vectors, and TCipher for its padding, buffer
 * sizes, Base64 text and key handling. TCipher is measured with TBlowfish: a raw instance opens
 * its output block by block, or builds blocks with bad padding for it to decrypt. The helpers show
 * the calling order, which is to ask for the size with a null buffer, call again with a buffer
 * that large, and after decrypting take the true length from GetResultSize. The "encryption"
 * setting takes effect when a TCipher is constructed, so it must be set before that.
 */
#include "core/system/Settings.h"
#include "core/system/TBlowfish.h"
#include "core/system/TCipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes two digits at a time and drops an odd one at the end. The input must consist of hex
// digits, because the result of sscanf is not checked.
Bytes FromHex(const char* hex) {
    Bytes out;
    for (; hex[0] && hex[1]; hex += 2) {
        unsigned v;
        std::sscanf(hex, "%2x", &v);
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Upper case, to match the tables, which are compared as text. The buffer holds two digits and the
// NUL.
std::string ToHex(const std::uint8_t* p, int n) {
    std::string out;
    char buf[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        out += buf;
    }
    return out;
}

Bytes EncryptBinary(TCipher& cipher, const Bytes& plain) {
    // With a null buffer Encrypt writes nothing and returns the size it needs, which becomes the
    // size of the vector.
    Bytes out(cipher.Encrypt(plain.data(), int(plain.size()), nullptr, 0, false));
    // 0 means that the data was written; any other value would be the size needed.
    EXPECT_EQ(cipher.Encrypt(plain.data(), int(plain.size()), out.data(), int(out.size()), false), 0);
    return out;
}

Bytes DecryptBinary(TCipher& cipher, const Bytes& data) {
    Bytes out(cipher.Decrypt(data.data(), int(data.size()), nullptr, 0, false));
    EXPECT_EQ(cipher.Decrypt(data.data(), int(data.size()), out.data(), int(out.size()), false), 0);
    // The buffer was sized before the padding was known, so it is cut to the real length here.
    // This must come before another call on the same cipher replaces the result size.
    out.resize(cipher.GetResultSize());
    return out;
}

// Keys are read from the settings table; each test leaves it as it found it.
class Cipher : public ::testing::Test {
protected:
    void TearDown() override { SetSetting("encryption", ""); }
};

} // namespace

TEST(Blowfish, PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Bytes key = FromHex(c.key), block = FromHex(c.plain);
        TBlowfish bf(key.data(), int(key.size()));
        bf.EncipherBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), c.cipher);
        // Both calls work in place, so the same buffer has to return to the plain text.
        bf.DecipherBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), c.plain);
    }
}

TEST_F(Cipher, AllZeroKeyGivesTheReferenceBlock) {
    TCipher cipher(""); // twelve filler characters: nine zero bytes
    Bytes out = EncryptBinary(cipher, Bytes(8, 0));
    // Eight bytes already fill a block, so a whole block of padding follows; only the first block
    // is compared.
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(ToHex(out.data(), 8), "4EF997456198DD78");
}

TEST_F(Cipher, PaddingAndNeededSizes) {
    struct Case {
        int length;
        int binarySize;
        int textSize; // Base64 characters plus the NUL
        int pad;
    };
    // The binary size is the next multiple of 8 above the length, and padding is never absent. For
    // 9 bytes: 16 binary bytes, 7 of them padding, and 4 * 6 = 24 Base64 characters plus the NUL
    // make 25.
    const Case cases[] = {{0, 8, 13, 8}, {7, 8, 13, 1}, {8, 16, 25, 8}, {9, 16, 25, 7}, {23, 24, 33, 1}};
    TCipher cipher("");
    Bytes zeroKey(9, 0);
    TBlowfish raw(zeroKey.data(), 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes plain(c.length, 0x5a);
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.length, nullptr, 0, false), c.binarySize);
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.length, nullptr, 0, true), c.textSize);

        // One byte too few. Encrypt must answer with the needed size and leave the buffer alone,
        // which the 0xee fill makes visible.
        Bytes small(c.binarySize - 1, 0xee);
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.length, small.data(), int(small.size()), false),
                  c.binarySize);
        EXPECT_EQ(small, Bytes(c.binarySize - 1, 0xee)); // nothing written

        Bytes out = EncryptBinary(cipher, plain);
        EXPECT_EQ(cipher.GetResultSize(), c.binarySize);
        // The raw cipher does not strip padding, so it can be inspected. Opening each block by
        // itself works only because TCipher does not chain blocks.
        for (std::size_t i = 0; i < out.size(); i += 8)
            raw.DecipherBlock(out.data() + i);
        // Every padding byte holds the padding length: for 9 bytes of input, bytes 9 to 15 are all
        // 7.
        for (int i = c.length; i < c.binarySize; ++i)
            EXPECT_EQ(out[i], c.pad);
    }
}

TEST_F(Cipher, BinaryAndTextRoundTrips) {
    TCipher cipher("s3cretKey");
    Bytes every(256);
    for (int i = 0; i < 256; ++i)
        every[i] = static_cast<std::uint8_t>(255 - i);
    // Lengths around the block edges: 255 needs a single padding byte, while 8 and 256 each need a
    // full extra block. The data runs down from 255, so even the shortest non-empty input has a
    // high byte.
    for (int n : {0, 1, 8, 255, 256}) {
        SCOPED_TRACE(n);
        Bytes plain(every.begin(), every.begin() + n);
        EXPECT_EQ(DecryptBinary(cipher, EncryptBinary(cipher, plain)), plain);

        // Text form: only Base64 characters, and high bytes come back intact.
        std::vector<char> text(cipher.Encrypt(plain.data(), n, nullptr, 0, true));
        ASSERT_EQ(cipher.Encrypt(plain.data(), n, text.data(), int(text.size()), true), 0);
        std::string encoded(text.data());
        // The string stops at the first NUL, so this shows that the only NUL is the last character
        // of the buffer.
        EXPECT_EQ(encoded.size() + 1, text.size());
        EXPECT_EQ(
            encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
        // Padding adds at most 8 bytes, so this holds the decrypted data before the padding is
        // taken off.
        Bytes back(n + 8);
        ASSERT_EQ(cipher.Decrypt(encoded.data(), int(encoded.size()), back.data(), int(back.size()), true),
                  0);
        back.resize(cipher.GetResultSize());
        EXPECT_EQ(back, plain);

        // Trailing "=" may be left off: the input is padded back to a multiple of four.
        std::string stripped = encoded.substr(0, encoded.find_last_not_of('=') + 1);
        // For n = 8 the 16 binary bytes end in "==" and lose two characters. For n = 256 there are
        // 264 bytes, a multiple of 3, so there is no "=" and the text is unchanged.
        Bytes back2(n + 8);
        ASSERT_EQ(
            cipher.Decrypt(stripped.data(), int(stripped.size()), back2.data(), int(back2.size()), true), 0);
        back2.resize(cipher.GetResultSize());
        EXPECT_EQ(back2, plain);
    }

    // The literals are split after \x9f because the "e" that follows is itself a hex digit and
    // would be read as part of the escape.
    for (const char* s : {"", "hello",
                          "gr\xc3\xb6\xc3\x9f"
                          "e \xe2\x82\xac 100",
                          "exactly 8", "0123456789abcdef"}) {
        SCOPED_TRACE(s);
        str encrypted = cipher.EncryptString(s);
        EXPECT_FALSE(encrypted.IsEmpty());
        EXPECT_EQ(std::string(cipher.DecryptString(encrypted).CStr()), s);
    }
    // Empty text still becomes one block of padding: 8 bytes, 12 Base64 characters, here counted
    // without the NUL.
    EXPECT_EQ(cipher.EncryptString("").ByteLength(), 12);
}

TEST_F(Cipher, BadPaddingGivesAnEmptyResult) {
    TCipher cipher("");
    Bytes zeroKey(9, 0);
    TBlowfish raw(zeroKey.data(), 9);
    for (std::uint8_t last : {0x80, 0xff, 9, 0x40}) {
        SCOPED_TRACE(int(last));
        Bytes block(8, 1);
        block[7] = last; // negative, or more than the 8 bytes there are
        // Enciphered with the raw cipher so that exactly this last byte appears after decryption;
        // TCipher would add valid padding of its own.
        raw.EncipherBlock(block.data());
        Bytes out(16, 0xee);
        // Bad padding is not reported through the return value, which is 0 as for success. Only
        // the result size of 0 shows it, and an empty plain text gives the same.
        EXPECT_EQ(cipher.Decrypt(block.data(), 8, out.data(), 16, false), 0);
        EXPECT_EQ(cipher.GetResultSize(), 0);
    }
    EXPECT_EQ(cipher.Decrypt(nullptr, 0, nullptr, 0, false), 0);
    EXPECT_EQ(cipher.DecryptString("").ByteLength(), 0);
}

TEST_F(Cipher, KeysAreNormalisedToTwelveCharacters) {
    struct Case {
        const char* key;
        const char* normalised;
    };
    // Only the first nine characters are kept and the rest is filled with "A" up to twelve, so
    // normalising a key a second time changes nothing.
    const Case cases[] = {
        {"", "AAAAAAAAAAAA"},
        {"abc", "abcAAAAAAAAA"},
        {"abcdefghijkl", "abcdefghiAAA"},
        {"abcdefghijklmnopqrst", "abcdefghiAAA"},
        {"abcdefghiAAA", "abcdefghiAAA"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TCipher::NormalizeKey(c.key).CStr(), c.normalised) << c.key;

    Bytes plain{1, 2, 3, 4, 5};
    TCipher twelve("abcdefghijkl"), twenty("abcdefghijklmnopqrst"), other("abcdefghiXYZ"), three("abc");
    EXPECT_EQ(EncryptBinary(twelve, plain), EncryptBinary(twenty, plain));
    // These two keys differ only from the tenth character on, which normalising discards.
    EXPECT_EQ(EncryptBinary(twelve, plain), EncryptBinary(other, plain));
    EXPECT_NE(EncryptBinary(twelve, plain), EncryptBinary(three, plain));

    // From here on new ciphers use the long form of the key. The ones built above keep the key
    // they were given at construction.
    SetSetting("encryption", "morethan12");
    TCipher longTwelve("abcdefghijkl"), longOther("abcdefghiXYZ"), longTwenty("abcdefghijklmnopqrst"),
        empty("");
    // The same two texts were equal above; now the tenth to twelfth characters count, and in the
    // next check those after the twelfth do too.
    EXPECT_NE(EncryptBinary(longTwelve, plain), EncryptBinary(longOther, plain));
    EXPECT_NE(EncryptBinary(longTwelve, plain), EncryptBinary(longTwenty, plain));
    // Same key text, but twelve was built before the setting changed.
    EXPECT_NE(EncryptBinary(longTwelve, plain), EncryptBinary(twelve, plain));
    EXPECT_EQ(DecryptBinary(longTwenty, EncryptBinary(longTwenty, plain)), plain);
    EXPECT_EQ(DecryptBinary(empty, EncryptBinary(empty, plain)), plain);
}
