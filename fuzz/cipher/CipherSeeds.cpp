// Seeds for the cipher harness: texts enciphered with a key, in the harness's framing (key length,
// key, then the Base64 text or the raw bytes).
#include "core/system/TCipher.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace {

void Write(const std::string& path, const std::string& key, const std::string& body) {
    std::string file(1, char(key.size()));
    file += key + body;
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    const std::string key = "c2VjcmV0a2V5";
    TCipher cipher(key.c_str());
    Write(folder + "/text", key, cipher.EncryptString("player one: level 7").CStr());
    Write(folder + "/empty-text", key, cipher.EncryptString("").CStr());
    const std::string plain = "twelve bytes";
    std::vector<char> raw(64);
    if (cipher.Encrypt(plain.data(), int(plain.size()), raw.data(), int(raw.size()), false) == 0)
        Write(folder + "/binary", key, std::string(raw.data(), size_t(cipher.GetResultSize())));
    Write(folder + "/short-key", "QQ", TCipher("QQ").EncryptString("x").CStr());
    return 0;
}
