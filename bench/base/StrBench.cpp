// Prints the cost of walking a UTF-8 text by character index (it must stay flat as the text
// grows), of str copies and comparisons next to std::string doing the same work, and of
// replacing every line end of a long text by a longer one, and of building a text one character
// or one short piece at a time (both must grow with the text, not with its square).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/base/TThreadId.h"
#include "core/base/str.h"

using namespace TS50;
using Clock = std::chrono::steady_clock;

namespace {

volatile unsigned long long gSink = 0;

double NanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// About `bytes` of text mixing 1-, 2-, 3- and 4-byte characters.
std::string MixedText(size_t bytes) {
    const char* pieces[] = {"plain ascii text ", "\xC3\xA9t\xC3\xA9 ",
                            "\xE2\x82\xAC"
                            "5 ",
                            "\xF0\x9D\x84\x9E "};
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i)
        text.append(pieces[i % 4]);
    return text;
}

// Figures are the best of a few runs, so that other load on the machine does not show.
constexpr int kRuns = 7;

void WalkByIndex(const std::string& text, const char* label) {
    const str s(text.c_str());
    const int length = s.Length();
    double forward = 1e30, backward = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        unsigned long long sum = 0;
        for (int i = 0; i < length; ++i)
            sum += s.CharAt(i);
        forward = std::min(forward, NanosecondsSince(start) / length);
        start = Clock::now();
        for (int i = length - 1; i >= 0; --i)
            sum += s.CharAt(i);
        backward = std::min(backward, NanosecondsSince(start) / length);
        gSink = gSink + sum;
    }
    std::printf("walk %-11s %8d chars  forward %6.2f ns/char  backward %6.2f ns/char\n", label, length,
                forward, backward);
}

template <class T> double CopyCost(const T& value, int rounds) {
    std::vector<T> slots(64);
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        benchmark::DoNotOptimize(value);
        slots[r & 63] = T(value);
    }
    return NanosecondsSince(start) / rounds;
}

template <class T> double CompareCost(const T& a, const T& b, int rounds) {
    const auto start = Clock::now();
    int equal = 0;
    for (int r = 0; r < rounds; ++r) {
        benchmark::DoNotOptimize(a); // keeps the comparison inside the loop
        benchmark::DoNotOptimize(b);
        equal += (a == b) ? 1 : 0;
    }
    gSink = gSink + equal;
    return NanosecondsSince(start) / rounds;
}

// The least a shared copy can cost: one increment when it is made and one decrement when a
// share goes, on a counter no other thread touches. str copies are measured against this.
double SharedCountFloor(int rounds) {
    std::atomic<int32_t> refs{1};
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        benchmark::DoNotOptimize(&refs);
        refs.fetch_add(1, std::memory_order_relaxed);
        refs.fetch_sub(1, std::memory_order_acq_rel);
    }
    gSink = gSink + static_cast<unsigned long long>(refs.load());
    return NanosecondsSince(start) / rounds;
}

void CopyAndCompare(size_t bytes) {
    std::string text = MixedText(bytes);
    text.resize(bytes);
    const std::string textCopy = text;
    const str s(text.c_str()), sOther(text.c_str()); // equal texts in two buffers
    const int rounds = 1000000;
    double strCopy = 1e30, stdCopy = 1e30, strCompare = 1e30, stdCompare = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        strCopy = std::min(strCopy, CopyCost(s, rounds));
        stdCopy = std::min(stdCopy, CopyCost(text, rounds));
        strCompare = std::min(strCompare, CompareCost(s, sOther, rounds));
        stdCompare = std::min(stdCompare, CompareCost(text, textCopy, rounds));
    }
    std::printf("%5zu bytes  copy: str %6.2f ns  std::string %6.2f ns  (ratio %.2f)   "
                "compare: str %6.2f ns  std::string %6.2f ns  (ratio %.2f)\n",
                bytes, strCopy, stdCopy, strCopy / stdCopy, strCompare, stdCompare, strCompare / stdCompare);
}

// "\n" to "\r\n" over a text of that many lines, plain and ignoring case.
void ReplaceLineEnds(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + " of the text, with \xC3\xA9 in it\n";
    double plain = 1e30, ignoringCase = 1e30;
    for (int run = 0; run < 3; ++run) {
        str s(text.c_str());
        auto start = Clock::now();
        s.Replace("\n", "\r\n", str::kAll);
        plain = std::min(plain, NanosecondsSince(start) / 1e6);
        gSink = gSink + static_cast<unsigned long long>(s.Length());
        str t(text.c_str());
        start = Clock::now();
        t.Replace("LINE", "Lines", str::kAll | str::kIgnoreCase);
        ignoringCase = std::min(ignoringCase, NanosecondsSince(start) / 1e6);
        gSink = gSink + static_cast<unsigned long long>(t.Length());
    }
    std::printf("replace all %6d lines (%7zu bytes): \"\\n\" -> \"\\r\\n\" %8.2f ms   "
                "ignoring case \"LINE\" -> \"Lines\" %8.2f ms\n",
                lines, text.size(), plain, ignoringCase);
}

// A text of `bytes` built by appends, one code point at a time and in pieces of 8 bytes, the way
// the credits window turns a line into its column text.
void BuildByAppends(int bytes) {
    double byCharacter = 1e30, byPiece = 1e30;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        str s;
        for (int i = 0; i < bytes; ++i)
            s += static_cast<unsigned>('a' + i % 26);
        byCharacter = std::min(byCharacter, NanosecondsSince(start) / 1e6);
        gSink = gSink + static_cast<unsigned long long>(s.Length());
        start = Clock::now();
        str t;
        for (int i = 0; i < bytes; i += 8)
            t.Append("01234567", 8);
        byPiece = std::min(byPiece, NanosecondsSince(start) / 1e6);
        gSink = gSink + static_cast<unsigned long long>(t.Length());
    }
    std::printf("build %8d bytes by appends: one character at a time %8.2f ms   8 bytes at a time %8.2f ms\n",
                bytes, byCharacter, byPiece);
}

} // namespace

// With arguments, only the parts named run: walk, copy, replace, append.
int main(int argc, char** argv) {
    SetCurrentEngineThread(0);
    auto runs = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0) return true;
        return false;
    };
    if (runs("walk")) {
        const std::string text = MixedText(1 << 20);
        WalkByIndex(text.substr(0, 10 * 1024), "10KB");
        WalkByIndex(text.substr(0, 100 * 1024), "100KB");
        WalkByIndex(text, "1MB");
        // Stray continuation bytes, each a character of its own: walking back over them must cost
        // no more than walking back over well-formed text.
        WalkByIndex(std::string(10 * 1024, '\x80'), "stray 10KB");
        WalkByIndex(std::string(100 * 1024, '\x80'), "stray 100KB");
    }
    if (runs("copy")) {
        double floor = 1e30;
        for (int run = 0; run < kRuns; ++run)
            floor = std::min(floor, SharedCountFloor(1000000));
        std::printf("shared copy floor (one increment and one decrement): %6.2f ns\n", floor);
        for (size_t bytes : {8, 64, 1024})
            CopyAndCompare(bytes);
    }
    if (runs("replace"))
        for (int lines : {10000, 80000})
            ReplaceLineEnds(lines);
    if (runs("append"))
        for (int bytes : {10 * 1024, 100 * 1024, 1024 * 1024})
            BuildByAppends(bytes);
    return 0;
}
