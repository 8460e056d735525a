// Programs as the compiler lays them out: a typical effect (gravity, motion, age, a colour ramp,
// expiry) and statements on indexes, random values and cycles.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Indexes into the operator names, then the function names (ParticleFunctionTable).
enum Name : uint8_t {
    // A value below 32 marks a call in the byte stream, so the numbers must stay under it and
    // follow the table's order: a name inserted there shifts each later one.
    kAssign = 0,
    kLt = 1,
    kLe = 2,
    kAdd = 3,
    kUnm = 4,
    kMul = 5,
    kDiv = 6,
    kSub = 7,
    kIndex = 8,
    kVIndex = 9,
    kNewIndex = 10,
    kTimeScale = 11,
    kAge = 12,
    kPick = 13,
    kSelect = 14,
    kFade = 15,
    kHsl = 16,
    kOpenCycle = 17,
    kClosedCycle = 18,
    kAlpha = 19,
    kDebug = 20,
    kDistance = 21,
    kRadius = 22,
    kRotation = 23,
    kVec = 24,
    kRange = 25,
    kExpire = 26,
    kLess = 27,
    kLessEqual = 28,
};

// Builds the byte string the harness decodes, arguments first and then the call that takes them;
// each step returns the program so that steps chain.
struct Program {
    std::string bytes;
    // Counts above 127 keep their bit pattern through char: 200 is read back as 200, and the
    // harness then asks for 150 particles, three quarters of it.
    Program(int floats, int count) {
        bytes.push_back(static_cast<char>(floats));
        bytes.push_back(static_cast<char>(count));
    }
    Program& Call(Name name, int args) {
        bytes.push_back(static_cast<char>(name));
        bytes.push_back(static_cast<char>(args));
        return *this;
    }
    // Takes 1 to 4 values: four give the byte 35, which decodes as 35 % 4 + 1 = 4. An empty list
    // would give 31, a call. The floats go out in host byte order, and the harness reads them low
    // byte first.
    Program& Constant(std::vector<float> values) {
        bytes.push_back(static_cast<char>(32 + values.size() - 1));
        for (float value : values) {
            char raw[4];
            std::memcpy(raw, &value, 4);
            bytes.append(raw, 4);
        }
        return *this;
    }
    Program& Member(int offset, int size) {
        bytes.push_back(static_cast<char>(64));
        bytes.push_back(static_cast<char>(offset));
        bytes.push_back(static_cast<char>(size));
        return *this;
    }
    // The value must already be pushed by the steps before; offset and size make up the other two
    // of the three arguments.
    Program& Assign(int offset, int size) {
        return Constant({float(offset)}).Constant({float(size)}).Call(kAssign, 3);
    }
    Program& Animation() {
        bytes.push_back(static_cast<char>(255));
        return *this;
    }
};

void Write(const std::string& folder, const char* name, const Program& program) {
    std::ofstream(folder + "/" + name, std::ios::binary) << program.bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    // Members: position 0-1, up 2-3, scale 4, colour 5-8, frame 9, velocity 10-11, age 12.
    Program effect(13, 200);
    effect.Constant({6}).Call(kRadius, 1).Assign(0, 2);
    effect.Constant({-70, -220}).Constant({70, -150}).Call(kRange, 2).Assign(10, 2);
    effect.Animation();
    // Velocity is stored before the next statement reads it, so position moves by the updated
    // velocity.
    effect.Member(10, 2).Constant({0, 240}).Call(kTimeScale, 1).Call(kAdd, 2).Assign(10, 2);
    effect.Member(0, 2).Member(10, 2).Call(kTimeScale, 1).Call(kAdd, 2).Assign(0, 2);
    effect.Member(12, 1).Call(kAge, 0).Call(kAdd, 2).Assign(12, 1);
    // Six arguments for the fade: the age, then colour, 10, colour, 10, colour. The four floats of
    // the result land in 5 to 8.
    effect.Member(12, 1).Constant({1, 1, 0, 1}).Constant({10}).Constant({1, 0.5f, 0, 1}).Constant({10});
    effect.Constant({1, 0, 0, 0}).Call(kFade, 6).Assign(5, 4);
    effect.Constant({20}).Member(12, 1).Call(kLt, 2).Call(kExpire, 1);
    Write(folder, "effect", effect);

    Program indexes(14, 70);
    indexes.Constant({0}).Constant({3}).Call(kIndex, 2).Assign(13, 1);
    indexes.Animation();
    indexes.Constant({13}).Constant({1}).Member(0, 1).Call(kNewIndex, 3).Assign(4, 1);
    indexes.Member(0, 1).Member(1, 1).Member(12, 1).Call(kVec, 3).Constant({2}).Call(kVIndex, 2).Assign(4, 1);
    indexes.Constant({1}).Member(0, 2).Member(10, 2).Call(kSelect, 3).Assign(0, 2);
    indexes.Member(5, 4).Call(kHsl, 1).Member(12, 1).Call(kAlpha, 2).Assign(5, 4);
    indexes.Member(0, 2).Member(10, 2).Call(kDistance, 2).Call(kRotation, 1).Call(kUnm, 1).Assign(2, 2);
    // Source floats 0-3 and target floats 1-4 overlap in three, so the result depends on the whole
    // value being read before it is written.
    indexes.Member(0, 4).Assign(1, 4);
    Write(folder, "indexes", indexes);

    Program random(10, 64);
    // Switching at once leaves the initial program empty, so these draws happen only in the
    // animation pass, which the harness seeds alike for both runs.
    random.Animation();
    random.Constant({0}).Constant({1}).Call(kRange, 2).Assign(4, 1);
    random.Constant({0}).Constant({360}).Constant({8}).Call(kOpenCycle, 3).Assign(9, 1);
    random.Constant({1}).Constant({2}).Constant({3}).Call(kPick, 3).Assign(3, 1);
    Write(folder, "random", random);
    return 0;
}
