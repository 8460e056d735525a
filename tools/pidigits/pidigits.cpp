// Writes the fraction of pi, 32 bits at a time, as the body of a C++ array initialiser: the
// initial tables of the engine's block cipher, computed here once at build time rather than by
// every process at start.
//
//   pidigits WORDS OUTPUT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Fixed-point number: word 0 is the integer part, the others the fraction, most significant first.
using TFixed = std::vector<std::uint32_t>;

// Every helper skips the leading zero words of its operand (from "first" on): the terms of
// the series shrink, so this halves the work.
std::size_t FirstNonZero(const TFixed& x, std::size_t from) {
    while (from < x.size() && x[from] == 0)
        ++from;
    return from;
}

void DivideInPlace(TFixed& x, std::uint32_t divisor, std::size_t first) {
    std::uint64_t remainder = 0;
    for (std::size_t i = first; i < x.size(); ++i) {
        std::uint64_t current = (remainder << 32) | x[i];
        x[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
}

void AddInPlace(TFixed& x, const TFixed& y, std::size_t first) {
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        if (i < first && !carry) break;
        std::uint64_t sum = std::uint64_t(x[i]) + y[i] + carry;
        x[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
}

void SubtractInPlace(TFixed& x, const TFixed& y, std::size_t first) {
    std::uint64_t borrow = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        if (i < first && !borrow) break;
        std::uint64_t subtrahend = std::uint64_t(y[i]) + borrow;
        borrow = x[i] < subtrahend;
        x[i] = static_cast<std::uint32_t>(x[i] - subtrahend);
    }
}

void MultiplyInPlace(TFixed& x, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        std::uint64_t product = std::uint64_t(x[i]) * factor + carry;
        x[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

// arctan(1/x) = 1/x - 1/(3x^3) + 1/(5x^5) - ...
TFixed ArcTanInverse(std::uint32_t x, std::size_t words) {
    TFixed sum(words, 0), power(words, 0), term(words, 0);
    power[0] = 1;
    DivideInPlace(power, x, 0);
    std::size_t first = FirstNonZero(power, 0);
    for (std::uint32_t k = 0; first < words; ++k) {
        std::copy(power.begin() + first, power.end(), term.begin() + first);
        std::fill(term.begin(), term.begin() + first, 0);
        DivideInPlace(term, 2 * k + 1, first);
        if (k % 2)
            SubtractInPlace(sum, term, first);
        else
            AddInPlace(sum, term, first);
        DivideInPlace(power, x * x, first);
        first = FirstNonZero(power, first);
    }
    return sum;
}

// The fraction of pi, 32 bits at a time, by Machin's formula: pi = 16 atan(1/5) - 4 atan(1/239).
std::vector<std::uint32_t> ComputeFraction(std::size_t count) {
    const std::size_t words = 1 + count + 4; // integer part, the words wanted, guard words
    TFixed pi = ArcTanInverse(5, words);
    MultiplyInPlace(pi, 16);
    TFixed second = ArcTanInverse(239, words);
    MultiplyInPlace(second, 4);
    SubtractInPlace(pi, second, 0);
    return std::vector<std::uint32_t>(pi.begin() + 1, pi.begin() + 1 + static_cast<std::ptrdiff_t>(count));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pidigits WORDS OUTPUT\n");
        return 2;
    }
    const long count = std::atol(argv[1]);
    if (count <= 0) return 2;
    FILE* out = std::fopen(argv[2], "w");
    if (!out) return 1;
    std::fprintf(out, "// Made at build time by tools/pidigits: the fraction of pi, 32 bits at a time.\n");
    const std::vector<std::uint32_t> words = ComputeFraction(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < words.size(); ++i)
        std::fprintf(out, "0x%08xu,%s", words[i], i % 6 == 5 ? "\n" : " ");
    std::fprintf(out, "\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
