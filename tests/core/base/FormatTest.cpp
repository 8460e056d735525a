/*
 * Exercises the printf-like formatter of str, from picking an argument for each conversion to
 * rendering it by the argument's type. Format accepts typed arguments and lets the conversion
 * letter and the type together decide the text, whereas Printf serves as the plain C reference in
 * some comparisons. The last test drives the layer beneath, where ParseFormatSpec locates one
 * conversion and FormatNextSpec steps through a format while a TFormatSpec carries the state
 * between calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/str.h"

using namespace TS50;

namespace {

// Converting to std::string makes the checks compare text rather than pointers, and lets a failure
// print both sides.
std::string S(const str& s) {
    return s.CStr();
}

// Stands for an arbitrary class, so that its pointers are formatted as addresses and not as text.
struct TWidget {};

} // namespace

TEST(Format, ConversionsAndArgumentChoice) {
    EXPECT_EQ(S(str::Format("Lua Error: %s when %s", str("x"), str("y"))), "Lua Error: x when y");
    EXPECT_EQ(S(str::Format("%2% before %1%", str("a"), str("b"))), "b before a");
    // Once the arguments run out, a sequential conversion falls back to the first one, so the
    // third %d prints 1 again.
    EXPECT_EQ(S(str::Format("%d %d %d", 1, 2)), "1 2 1");
    EXPECT_EQ(S(str::Format("%d/%d", 7)), "7/7");
    EXPECT_EQ(S(str::Format("%9% %0%", 1, 2)), "1 1");     // numbers naming no argument take the first
    EXPECT_EQ(S(str::Format("%s %2% %s", 1, 2)), "1 2 2"); // positional ones leave the count alone
    EXPECT_EQ(S(str::Format("%d%%", 50)), "50%");
    EXPECT_EQ(S(str::Format("100%% done", 1)), "100% done");
    EXPECT_EQ(S(str::Format("plain", 1)), "plain");
    // The space after the percent sign is read as a flag, so "% s" is a conversion that swallows
    // the s of "sure" and leaves "ure".
    EXPECT_EQ(S(str::Format("rate 100% sure", str("X"))), "rate 100Xure");
    // A percent sign with no conversion letter after it stays in the text.
    EXPECT_EQ(S(str::Format("total %d at 100%", 5)), "total 5 at 100%");
    EXPECT_EQ(S(str::Format("%-4s|", str("ab"))), "ab  |");
    // The w is accepted as a size prefix and has no effect on the output.
    EXPECT_EQ(S(str::Format("%ws", str("wide"))), "wide");
    // Surplus arguments are ignored; 3.5 is never printed.
    EXPECT_EQ(S(str::Format("%s and %s", "one", 2, 3.5)), "one and 2");
}

TEST(Format, RenderingByArgumentType) {
    TWidget widget;
    TWidget* nullWidget = nullptr;
    const char* constText = "2.5";
    char buffer[] = "2.5";
    // The rows pair a conversion with an argument type. With %c an int is a code point written as
    // UTF-8, so 233 gives the bytes C3 A9, while a text gives its first whole character. With %d a
    // float is cut towards zero, and 4294967295u wraps to -1. With %n the number is printed and
    // nothing is stored, and the star in %*d takes no argument. 1.25 is exact in binary, so %.1f
    // meets a tie and yields 1.2.
    struct Case {
        const char* name;
        // The text is built while the table is initialised; the loop below just compares it.
        str actual;
        const char* expected;
    } cases[] = {
        {"%5.1f float", str::Format("%5.1f", 3.14159f), "  3.1"},
        {"%d float", str::Format("%d", 2.9f), "2"},
        {"%d negative float", str::Format("%d", -2.9f), "-2"},
        {"%c int", str::Format("%c", 233), "\xC3\xA9"},
        {"%s unsigned", str::Format("%s", 7u), "7"},
        {"%s bool", str::Format("%s", true), "[true]"},
        {"%c bool", str::Format("%c", false), "F"},
        {"%d bool", str::Format("%d", true), "1"},
        {"%s null pointer", str::Format("%s", nullWidget), "[null]"},
        {"%c pointer", str::Format("%c", &widget), "#"},
        {"%s char", str::Format("%s", 'A'), "65"},
        {"%c char", str::Format("%c", 'A'), "A"},
        {"%c high char", str::Format("%c", static_cast<char>(0xE9)), ""},
        {"%s unsigned char", str::Format("%s", static_cast<unsigned char>(200)), "200"},
        {"%c unsigned char", str::Format("%c", static_cast<unsigned char>(233)), "\xC3\xA9"},
        {"%Lf const text", str::Format("%Lf", constText), "2.500000"},
        {"%s int", str::Format("%s", -12), "-12"},
        {"%x int", str::Format("%x", 255), "ff"},
        {"%x negative int", str::Format("%x", -1), "ffffffff"},
        {"%05d int", str::Format("%05d", 42), "00042"},
        {"%.2f int", str::Format("%.2f", 3), "3.00"},
        {"%s long", str::Format("%s", 123456789012L), "123456789012"},
        {"%d long", str::Format("%d", 123456789012L), "123456789012"},
        {"%lu unsigned long", str::Format("%lu", 4000000000ul), "4000000000"},
        {"%d unsigned", str::Format("%d", 4294967295u), "-1"},
        {"%s float", str::Format("%s", 1.5f), "1.500000"},
        {"%s double", str::Format("%s", 0.25), "0.250000"},
        {"%d str", str::Format("%d", str("42abc")), "42"},
        {"%.1f str", str::Format("%.1f", str("1.25")), "1.2"},
        {"%c str", str::Format("%c", str("\xE2\x82\xAC!")), "\xE2\x82\xAC"},
        {"%c const text", str::Format("%c", "\xC3\xA9t\xC3\xA9"), "\xC3\xA9"},
        {"%s null text", str::Format("[%s]", static_cast<const char*>(nullptr)), "[]"},
        {"%c null text", str::Format("[%c]", static_cast<const char*>(nullptr)), "[]"},
        {"%s buffer", str::Format("%s", buffer), "2.5"},
        {"%n int", str::Format("%n", 3), "3"},
        {"%*d int", str::Format("%*d|", 3), "3|"},
        {"%ls text", str::Format("%ls", str("ok")), "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.actual), c.expected) << c.name;
}

TEST(Format, AddressesRenderAtFullWidth) {
    // This made-up address is never dereferenced. Its bits above the low 32 would vanish if a
    // pointer were squeezed through a 32-bit integer, leaving 12345678.
    TWidget* high = reinterpret_cast<TWidget*>(0x7f0012345678ull);
    EXPECT_EQ(S(str::Format("%s", high)), "[7f0012345678]");
    EXPECT_EQ(S(str::Format("%x", high)), "7f0012345678");
    // The width is a minimum: abc is padded to eight digits, while a longer address is printed in
    // full.
    EXPECT_EQ(S(str::Format("%08x", reinterpret_cast<TWidget*>(0xabcull))), "00000abc");
    EXPECT_EQ(S(str::Format("%lu", high)), "139638282147448");
    // Two addresses that share their low 32 bits still give different names.
    TWidget* other = reinterpret_cast<TWidget*>(0x7f0112345678ull);
    // Cut to 32 bits, both names would be tex12345678 and would collide.
    EXPECT_NE(S(str::Format("tex%08x", high)), S(str::Format("tex%08x", other)));

    // Here %f on a const char* prints its address as a number, and so does %Lf on a char buffer.
    // The table in RenderingByArgumentType shows the exception: %Lf on a const char* reads the
    // text as a number.
    const char* text = "2.5";
    char buffer[] = "2.5";
    const double address = static_cast<double>(reinterpret_cast<uintptr_t>(text));
    EXPECT_EQ(S(str::Format("%f", text)), S(str::Printf("%f", address)));
    const double bufferAddress = static_cast<double>(reinterpret_cast<uintptr_t>(buffer));
    EXPECT_EQ(S(str::Format("%Lf", buffer)), S(str::Printf("%Lf", static_cast<long double>(bufferAddress))));
    EXPECT_EQ(S(str::Format("%p", high)), S(str::Printf("%p", static_cast<void*>(high))));
}

TEST(Format, PrintfHandlesLongTexts) {
    // Long enough to expose a formatter that cuts its result at a modest fixed buffer size.
    const std::string longText(5000, 'q');
    const str printed = str::Printf("%s", longText.c_str());
    EXPECT_EQ(printed.Length(), 5000);
    EXPECT_EQ(S(printed), longText);
    EXPECT_EQ(S(str::Format("<%s>", str(longText.c_str()))), "<" + longText + ">");
    EXPECT_EQ(S(str::Printf("%d-%s", 4, "x")), "4-x");
}

// A format from outside (a string table, a script) cannot make the C formatter build a huge text
// or read a conversion letter that is not one byte.
TEST(Format, WidthPrecisionAndLetterFromOutsideAreBounded) {
    // The width is capped at 1024, which leaves 1023 spaces and the x.
    EXPECT_EQ(str::Format("%999999999s", str("x")).Length(), 1024);
    EXPECT_EQ(str::Format("%.99999999f", 1.5).Length(), 1026); // "1." and 1024 digits
    // For a text the precision is an upper limit, so even the capped value leaves abc whole.
    EXPECT_EQ(S(str::Format("%.999999999s", str("abc"))), "abc");
    EXPECT_EQ(S(str::Format("%0000000005d", 42)), "00042"); // a flag repeated is the flag once
    EXPECT_EQ(S(str::Format("%6.2f|", 3.14159)), "  3.14|");
    // An overlong two-byte form of "s" is no conversion letter: the spec runs on to the real one.
    EXPECT_EQ(S(str::Format("<%\xC1\xB3|%s>", str("x"))), "<x>");
}

TEST(Format, StepwiseWalkState) {
    // The same state object must be passed to every step, because it holds the output so far and
    // the next sequential argument number.
    TFormatSpec state;
    const str format("a%5.2fb%3%c");
    // The first step copies the literal "a" to the output, gives the conversion argument 1 and
    // moves the sequential count to 2.
    ASSERT_TRUE(str::FormatNextSpec(state, format));
    EXPECT_EQ(S(state.conversion), "%5.2f");
    EXPECT_EQ(state.kind, TFormatSpec::kDouble);
    EXPECT_EQ(state.argNumber, 1);
    EXPECT_EQ(state.nextSequential, 2);
    EXPECT_EQ(S(state.output), "a");
    // "%3%" names argument 3 outright, so it is turned into a plain %s and the sequential count
    // stays at 2.
    ASSERT_TRUE(str::FormatNextSpec(state, format));
    EXPECT_EQ(S(state.conversion), "%s");
    EXPECT_EQ(state.argNumber, 3);
    EXPECT_EQ(state.nextSequential, 2);
    // When no conversion is left, the call still appends the remaining text, which completes
    // "abc".
    EXPECT_FALSE(str::FormatNextSpec(state, format));
    EXPECT_EQ(S(state.output), "abc");

    TFormatSpec longDouble;
    // position is the index of the percent sign and end is that of the conversion letter itself:
    // in "x %Le" these are 2 and 4.
    ASSERT_TRUE(str::ParseFormatSpec(longDouble, "x %Le", 0));
    EXPECT_EQ(longDouble.kind, TFormatSpec::kLongDouble);
    EXPECT_EQ(longDouble.position, 2);
    EXPECT_EQ(longDouble.end, 4);
    TFormatSpec none;
    // A doubled percent sign is no conversion, so the parse fails and the state holds the empty
    // range 0 to -1.
    EXPECT_FALSE(str::ParseFormatSpec(none, "50%% off", 0));
    EXPECT_EQ(none.position, 0);
    EXPECT_EQ(none.end, -1);
}
