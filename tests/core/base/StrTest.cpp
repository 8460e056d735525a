/*
 * Exercises str, a shared copy-on-write UTF-8 string that is indexed by character, and the free
 * functions that decode, encode and classify characters. A string keeps a cached character count
 * and a remembered position, so many tests edit the text and then compare counts and characters
 * with a fresh walk. Malformed bytes count as characters of their own, and an edit can join them
 * into one. The later tests cover collation, whose finder is global state, and threads, where the
 * registered engine thread number decides whether a read may move the position cache of a shared
 * buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/base/TThreadId.h"
#include "core/base/str.h"

using namespace TS50;

namespace {

// One character of each encoded length, 1 + 2 + 3 + 4 = 10 bytes for four characters, so character
// and byte indices differ from index 2 onwards.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"; // a, é, €, 𝄞

// The conversion goes through CStr(), so a null string becomes an empty one and IsNull() has to be
// checked separately.
std::string S(const str& s) {
    return s.CStr();
}

} // namespace

TEST(Str, NullAndEmptyAreDifferentStatesThatCompareEqual) {
    str null;
    str empty("");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    // A null string still hands out a valid terminated text, so callers need no null check.
    EXPECT_STREQ(null.CStr(), "");
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(null.Compare(empty), 0);
    EXPECT_TRUE(null == empty);
    EXPECT_LT(empty.Compare("a"), 0);
    EXPECT_GT(str("a").Compare(null), 0);
    EXPECT_LT(null.Compare("a"), 0);
}

TEST(Str, CountsAndIndexingInCharacters) {
    str s(kMixed);
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.ByteLength(), 10);
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharAt(1), 0xE9u);
    EXPECT_EQ(s.CharAt(2), 0x20ACu);
    // A negative index counts from the end, so -1 is character 3.
    EXPECT_EQ(s.CharAt(-1), 0x1D11Eu);
    EXPECT_EQ(s.CharAt(-99), 'a'); // clamped at 0
    // Reading at Length() yields 0 instead of failing.
    EXPECT_EQ(s.CharAt(4), 0u);
    EXPECT_FALSE(s.IsAscii());
    EXPECT_TRUE(str().IsAscii());
}

TEST(Str, CharacterWalkAgreesInBothDirectionsAndAfterJumps) {
    // Walk forwards, backwards and by jumps; the position cache must always name the right byte.
    str s(std::string(kMixed).append("xyz").append(kMixed).c_str());
    const unsigned expected[] = {'a', 0xE9, 0x20AC, 0x1D11E, 'x', 'y', 'z', 'a', 0xE9, 0x20AC, 0x1D11E};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    // Going backwards makes each read step back from the remembered position instead of walking
    // from the start.
    for (int i = 10; i >= 0; --i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    // Jumps of mixed size and direction cover remembered positions both before and after the
    // target.
    for (int i : {9, 2, 7, 8, 1, 10, 5, 4})
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    // The read past the end must not leave a remembered position that spoils the next read.
    EXPECT_EQ(s.CharAt(20), 0u);
    EXPECT_EQ(s.CharAt(3), 0x1D11Eu); // after looking past the end
}

TEST(Str, MalformedTextStepsByLeadByteRule) {
    // Stray continuation bytes count as characters of their own and decode to 0.
    str s("\x80\x80"
          "a\xC3\xA9\xA9"
          "b");
    // Two strays, a, é, one stray and b make six characters out of seven bytes.
    EXPECT_EQ(s.Length(), 6);
    const unsigned expected[] = {0, 0, 'a', 0xE9, 0, 'b'};
    // The backward pass runs first, straight after Length(), so it cannot profit from positions
    // left by a forward pass.
    for (int i = 5; i >= 0; --i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.CharAt(i), expected[i]) << i;
    // Walking back through cut-short sequences, strays after a whole character and a run of
    // strays longer than any character finds the characters a walk from the start finds.
    const char* odd = "\xE2\x82\x80\x80\x80\xF0\x9D\x84\x9E\x80\xC3z\xE2\x82\x80\x80\x80\x80\x80\x80";
    std::vector<unsigned> walked;
    // The walk from the start is the reference: it steps by the length that Utf8SequenceBytes
    // reports and collects what Utf8Decode returns, without using str.
    for (const char* p = odd; *p; p += Utf8SequenceBytes(p))
        walked.push_back(Utf8Decode(p));
    const str oddText(odd);
    ASSERT_EQ(oddText.Length(), static_cast<int>(walked.size()));
    for (int i = oddText.Length() - 1; i >= 0; --i)
        EXPECT_EQ(oddText.CharAt(i), walked[i]) << i;
    // A truncated sequence stops at the terminator.
    EXPECT_EQ(str("ab\xF0").Length(), 3);
    // Five characters are requested but the text ends after three bytes; the count must not run
    // past the terminator.
    EXPECT_EQ(Utf8ByteCount("ab\xF0", 5), 3);
}

// A lead byte without its continuation bytes is a character of one byte, so the cached counts
// stay right however the text is cut and joined, and a search never matches part of a character.
TEST(Str, MalformedBytesCountAsOneCharacterThroughEveryEdit) {
    EXPECT_EQ(str("\xF0"
                  "abc")
                  .Length(),
              4);
    // F0 announces four bytes but finds just two continuation bytes, so all five bytes count
    // singly.
    EXPECT_EQ(str("\x07\xF0\x9D\x9D\x07").Length(), 5);

    // Two malformed sequences of different byte lengths are different characters.
    str s("\x07\x9D");
    s.Replace("\x07\xF0\x9D\x9D\x07", "x", str::kIgnoreCase);
    EXPECT_EQ(S(s), "\x07\x9D");
    EXPECT_EQ(str("\xC1\xA1").Find("a", str::kIgnoreCase), -1); // an overlong "a" is no "a"
    EXPECT_EQ(str("\xF0\x9D\x84\x9E").Find("\xF0"), -1);        // nor is half of a character

    // Recounts from the raw bytes, which exposes a cached count that an edit left wrong.
    const auto fresh = [](const str& t) { return Utf8CharCount(t.CStr()); };
    // Apart, the pieces count 2 and 3 characters. Joined, F0 9D 84 9E is a single character, so
    // the total is 2 and not 5; adding the cached counts would be wrong.
    const str lead("a\xF0");
    const str tail("\x9D\x84\x9E");
    str joined = lead + tail;
    EXPECT_EQ(joined.Length(), fresh(joined));
    EXPECT_EQ(joined.Length(), 2);
    str appended(lead);
    appended += tail;
    EXPECT_EQ(appended.Length(), 2);
    str pushed(lead);
    // b is no continuation byte, so the cut-short lead byte remains a character of its own: a, F0,
    // b.
    pushed += 'b';
    EXPECT_EQ(pushed.Length(), 3);
    EXPECT_EQ((lead + 'b').Length(), 3);
    str inserted("a\xF0z");
    // Character 2 begins right after F0, so the inserted bytes complete it.
    inserted.Insert(2, tail);
    EXPECT_EQ(inserted.Length(), fresh(inserted));
    str erased("\xF0xy\x9D\x84\x9E");
    // Removing xy brings the lead byte next to its three continuation bytes, and an erase ends up
    // creating a character.
    erased.Erase(1, 2);
    EXPECT_EQ(erased.Length(), fresh(erased));
    EXPECT_EQ(erased.CharAt(0), 0x1D11Eu);
    str replaced("\xF0-");
    replaced.Replace("-", tail, 0, 1); // from index 1: a search stops at a malformed character
    EXPECT_EQ(replaced.Length(), fresh(replaced));
    EXPECT_EQ(replaced.Length(), 1);
}

// An append whose first byte completes a lead byte cut short at the end joins two characters:
// a position remembered from before must not be used inside the joined one.
TEST(Str, PositionsStayRightAfterAnAppendCompletesACutShortLeadByte) {
    // The explicit 3 is a length in bytes. The text is a, a cut-short CF and b.
    str s("a\xCF"
          "b",
          3);
    s.Erase(2, 1); // remembers the position of character 2, the end
    // 9D completes CF, so the text becomes a, U+03DD, c. A byte position remembered for character
    // 2 would now point into the middle of U+03DD.
    s.Insert(2, "\x9D"
                "c");
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.CharAt(2), unsigned('c'));
    EXPECT_EQ(s.Find("c"), 2);
    // CF 9D decodes as (0x0F << 6) | 0x1D = 0x3DD.
    EXPECT_EQ(s.CharAt(1), 0x3DDu);

    str appended("\xE2\x82", 2);       // room to grow in place
    EXPECT_EQ(appended.CharAt(1), 0u); // a cut-short lead byte and a stray continuation byte
    // AC completes E2 82 to the euro sign, so character 1 moves on to the exclamation mark.
    appended += str("\xAC!");
    EXPECT_EQ(appended.CharAt(1), unsigned('!'));
}

TEST(Str, Utf8EncodeRefusesNonCharacters) {
    char out[4];
    // The values sit at the edges of the encoded lengths: 0x7FF is the last with two bytes, 0x800
    // the first with three and 0x10000 the first with four. A return of 0 means the code point was
    // refused.
    struct Case {
        unsigned cp;
        int bytes;
    } cases[] = {{0x41, 1},     {0x7FF, 2},  {0x800, 3},  {0xD800, 3}, {0xFFFD, 3},  {0x10000, 4},
                 {0x10FFFF, 4}, {0xFEFF, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0x110000, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Encode(c.cp, out), c.bytes) << std::hex << c.cp;
        // Nothing usable is in the buffer after a refusal, so the round trip is checked for
        // accepted values alone.
        if (c.bytes) {
            std::string text(out, c.bytes);
            EXPECT_EQ(Utf8Decode(text.c_str()), c.cp) << std::hex << c.cp;
        }
    }
    EXPECT_EQ(Utf8Decode("\xC3"), 0u);         // truncated
    EXPECT_EQ(Utf8Decode("\xE2\x28\xA1"), 0u); // bad continuation
    EXPECT_EQ(Utf8Decode("\xA9"), 0u);         // lone continuation

    // Constructing from a refused code point gives a null string, not an empty one.
    EXPECT_TRUE(str(0x110000u).IsNull());
    EXPECT_TRUE(str(0xFEFFu).IsNull());
    EXPECT_EQ(S(str(0x20ACu)), "\xE2\x82\xAC");

    str s("ab");
    // Appending a refused code point or 0 adds no bytes and must leave the character count alone.
    s += 0xFEFFu;
    s += 0u;
    EXPECT_EQ(S(s), "ab");
    EXPECT_EQ(s.Length(), 2);
    s += 0x1D11Eu;
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.ByteLength(), 6);
}

TEST(Str, SubstrEraseInsert) {
    str hello("hello");
    EXPECT_EQ(S(hello.Substr(1, 100)), "ello");
    // A negative start counts from the end and a count of -1 means the rest of the text: three
    // from the end gives "llo".
    EXPECT_EQ(S(hello.Substr(-3, -1)), "llo");
    EXPECT_EQ(S(hello.Substr(1, 2)), "el");
    // A start at the end of the text gives a null result, whose CStr() is still a valid empty
    // text.
    EXPECT_TRUE(hello.Substr(5, 1).IsNull());
    EXPECT_STREQ(hello.Substr(5, 1).CStr(), "");
    EXPECT_EQ(S(str(kMixed).Substr(1, 2)), "\xC3\xA9\xE2\x82\xAC");

    // A start beyond the end erases nothing. One too far below zero is clamped to 0, so -9 with
    // count 2 removes "he".
    struct EraseCase {
        int start, count;
        const char* result;
    } erases[] = {{1, -1, "h"},    {9, 1, "hello"}, {1, 2, "hlo"},
                  {-2, 1, "helo"}, {-9, 2, "llo"},  {0, 0, "hello"}};
    for (const EraseCase& c : erases) {
        str s("hello");
        s.Erase(c.start, c.count);
        EXPECT_EQ(S(s), c.result) << c.start << "," << c.count;
        EXPECT_EQ(s.Length(), static_cast<int>(strlen(c.result)));
    }

    // An index past the end appends, while -1 names the last character and inserts before it,
    // giving "cabd".
    struct InsertCase {
        int index;
        const char* result;
    } inserts[] = {{0, "abcd"}, {9, "cdab"}, {1, "cabd"}, {-1, "cabd"}};
    for (const InsertCase& c : inserts) {
        str s("cd");
        s.Insert(c.index, "ab");
        EXPECT_EQ(S(s), c.result) << c.index;
        EXPECT_EQ(s.Length(), 4);
    }
}

TEST(Str, EditsKeepTheCacheAndCountsRight) {
    str s(kMixed);
    EXPECT_EQ(s.CharAt(3), 0x1D11Eu); // cache at index 3
    // Two bytes are inserted ahead of the remembered position, so index 3 now names é, and the
    // stale byte offset would point elsewhere.
    s.Insert(1, "xy");                // edit below the cached index
    EXPECT_EQ(S(s), std::string("axy\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"));
    EXPECT_EQ(s.CharAt(3), 0xE9u);
    EXPECT_EQ(s.CharAt(5), 0x1D11Eu);
    s.Erase(0, 3);
    EXPECT_EQ(s.CharAt(2), 0x1D11Eu);
    EXPECT_EQ(s.Length(), 3);
    // One character of three bytes becomes three characters of one byte: the byte length stays the
    // same while the count rises from 3 to 5.
    s.Replace("\xE2\x82\xAC", "EUR");
    EXPECT_EQ(s.CharAt(1), 'E');
    EXPECT_EQ(s.CharAt(4), 0x1D11Eu);
    EXPECT_EQ(s.Length(), 5);
}

TEST(Str, CopiesShareUntilWritten) {
    str a("shared");
    str b = a;
    // Equal data pointers show that the copy shares the buffer.
    EXPECT_EQ(a.CStr(), b.CStr());
    // The write has to split b off first, or a would change too.
    b += "!";
    EXPECT_EQ(S(a), "shared");
    EXPECT_EQ(S(b), "shared!");
    str c = a;
    c.ToLower();
    c.Insert(0, "x");
    EXPECT_EQ(S(a), "shared");

    str self("ab");
    // Source and destination are the same string, so the bytes must survive any move of the buffer
    // during the append.
    self += self;
    EXPECT_EQ(S(self), "abab");
    self.Insert(2, self);
    EXPECT_EQ(S(self), "abababab");
    // The source pointer lies inside the string's own buffer. Bytes 1 and 2 of "abababab" are
    // "ba", which must be read before that buffer can be released.
    self.Append(self.CStr() + 1, 2);
    EXPECT_EQ(S(self), "ababababba");
    // Assigning from a pointer into the string itself keeps the tail from byte 8 on.
    self = self.CStr() + 8;
    EXPECT_EQ(S(self), "ba");
}

// Assigning between values that already share one buffer must neither free it early nor leak a
// share (the sanitizers watch both).
TEST(Str, AssignmentBetweenSharersKeepsTheBufferAlive) {
    str a("one buffer");
    str b = a;
    str c = a;
    // b and c share one buffer at this point, so b must drop one share and take over the other
    // without the count reaching zero.
    b = std::move(c);
    EXPECT_EQ(S(b), "one buffer");
    a = b;
    b = a;
    a = std::move(b);
    EXPECT_EQ(S(a), "one buffer");
    // The reference turns the next two lines into a self-assignment by copy and one by move; both
    // have to keep the text.
    str& alias = a;
    a = alias;
    a = std::move(alias);
    EXPECT_EQ(S(a), "one buffer");
}

TEST(Str, ConcatenationAndAppend) {
    EXPECT_EQ(S(str("ab") + str("cd")), "abcd");
    EXPECT_EQ(S(str() + str()), "");
    EXPECT_EQ(S(str("a") + 0xE9u), "a\xC3\xA9");
    EXPECT_EQ((str(kMixed) + str(kMixed)).Length(), 8);
    str s;
    // Adding a null string to a null string must not turn it into an empty one.
    s += str();
    EXPECT_TRUE(s.IsNull());
    // The length argument is in bytes and limits how much is taken.
    s.Append("xyz", 2);
    EXPECT_EQ(S(s), "xy");
    // The zero byte ends the text although the length says 3, so one byte is added and the total
    // becomes 3.
    s.Append("q\0r", 3);
    EXPECT_EQ(S(s), "xyq");
    EXPECT_EQ(s.ByteLength(), 3);
    str big;
    for (int i = 0; i < 1000; ++i)
        big += 'x';
    EXPECT_EQ(big.Length(), 1000);
    EXPECT_EQ(big.ByteLength(), 1000);
}

// Building a long text by appends moves it a logarithmic number of times (each move is a new
// data pointer), whichever writer appends; copies taken along the way keep their own text.
TEST(Str, AppendsGrowTheCapacityGeometrically) {
    constexpr int kAppends = 100000;
    struct Writer {
        const char* name;
        // Each writer adds exactly two bytes per call, which the byte counts below depend on.
        // U+00E9 takes two bytes in UTF-8.
        void (*append)(str&);
    } writers[] = {
        {"code point", [](str& s) { s += 0xE9u; }},
        {"bytes", [](str& s) { s.Append("ab", 2); }},
        {"str", [](str& s) { s += str("ab"); }},
        {"insert before the last", [](str& s) { s.Insert(-1, str("ab")); }},
    };
    for (const Writer& writer : writers) {
        str s;
        str snapshot;
        int moves = 0;
        const char* data = s.CStr();
        for (int i = 0; i < kAppends; ++i) {
            writer.append(s);
            // A changed data pointer is counted as a move of the buffer.
            if (s.CStr() != data) ++moves;
            data = s.CStr();
            // The snapshot follows append number 50001, so it holds 100002 bytes, which is
            // kAppends + 2. Sharing the buffer forces the next append to make a copy.
            if (i == kAppends / 2) snapshot = s;
        }
        EXPECT_EQ(s.ByteLength(), 2 * kAppends) << writer.name;
        EXPECT_EQ(snapshot.ByteLength(), kAppends + 2) << writer.name;
        // 16 bytes grown by half each time reach 200 kB in 24 moves; the copy-on-write after the
        // snapshot adds one.
        EXPECT_LE(moves, 30) << writer.name;
    }
}

TEST(Str, FindWithFlags) {
    const str s("hello lo");
    // In "hello lo" the needle "lo" occurs at 3 and 6. kIndexAfterMatch adds its length, 3 + 2 =
    // 5. kAnchored accepts a match at the start index alone. A forward search from 9, past the
    // end, finds nothing, while a backward one still finds 6. A start of -2 counts from the end
    // and becomes 6. An empty needle matches at the start index.
    struct Case {
        const char* needle;
        str::TFlags flags;
        int start;
        int expected;
    } cases[] = {
        {"lo", 0, str::kDefaultStart, 3},
        {"lo", str::kBackwards, str::kDefaultStart, 6},
        {"lo", str::kIndexAfterMatch, str::kDefaultStart, 5},
        {"lo", str::kAnchored, 0, -1},
        {"lo", str::kAnchored, 3, 3},
        {"lo", 0, 9, -1},
        {"lo", str::kBackwards, 9, 6},
        {"lo", str::kBackwards, 5, 3},
        {"lo", 0, -2, 6},
        {"lo", 0, 4, 6},
        {"", 0, 2, 2},
        {"xyz", 0, str::kDefaultStart, -1},
        {"hello lo!", 0, str::kDefaultStart, -1},
        {"HELLO", str::kIgnoreCase, str::kDefaultStart, 0},
        {"HELLO", 0, str::kDefaultStart, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.needle, c.flags, c.start), c.expected)
            << c.needle << " flags " << c.flags << " from " << c.start;
    EXPECT_EQ(str("\xC3\xA9").Find("\xC3\x89", str::kIgnoreCase), -1); // non-ASCII compares exactly
    EXPECT_EQ(str(kMixed).Find("\xF0\x9D\x84\x9E"), 3);
    // In a null string even the empty needle is not found.
    EXPECT_EQ(str().Find(""), -1);

    EXPECT_EQ(s.FindChar('l'), 2);
    EXPECT_EQ(s.FindChar('L', str::kIgnoreCase | str::kBackwards), 6);
    // The first o is at 4, so the index after the match is 5.
    EXPECT_EQ(s.FindChar('o', str::kIndexAfterMatch), 5);
    EXPECT_EQ(s.FindChar('h', str::kAnchored, 1), -1);
    EXPECT_EQ(str(kMixed).FindChar(0x20AC), 2);
}

TEST(Str, FindSets) {
    // The digits and the dot are not in the set, so the first hit is f at index 4.
    EXPECT_EQ(str("%5.2f x").FindFirstOf("cdieEfgGosuxXpn", 0), 4);
    // No character belongs to an empty set, so the start index itself is the answer unless it is
    // already at the end.
    EXPECT_EQ(str("abc").FindFirstNotOf("", 2), 2);
    EXPECT_EQ(str("abc").FindFirstOf("", 0), -1);
    EXPECT_EQ(str("abc").FindFirstNotOf("", 3), -1);
    EXPECT_EQ(str("  \tx y").FindFirstNotOf(" \t"), 3);
    // The set is read as whole characters and the answer is a character index: the euro sign is
    // character 2 but starts at byte 3.
    EXPECT_EQ(str(kMixed).FindFirstOf("\xE2\x82\xAC"
                                      "b"),
              2);
    EXPECT_EQ(str("aaa").FindFirstNotOf("a"), -1);
}

TEST(Str, Replace) {
    // Inserted text is not searched again; otherwise replacing % by %% would never end. Without
    // kAll one match is replaced, the last one with kBackwards. Direction decides how overlapping
    // matches are grouped: "aaa" with "aa" to "b" gives "ba" forwards and "ab" backwards. An empty
    // search text changes nothing.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        str::TFlags flags;
        const char* expected;
    } cases[] = {
        {"50%", "%", "%%", str::kAll, "50%%"},
        {"a%b%", "%", "%%", 0, "a%%b%"},
        {"aaa", "a", "aa", str::kAll, "aaaaaa"},
        {"one two one", "one", "1", str::kAll, "1 two 1"},
        {"one two one", "one", "1", str::kBackwards, "one two 1"},
        {"one two one", "one", "", str::kAll | str::kBackwards, " two "},
        {"Abc abc", "ABC", "x", str::kAll | str::kIgnoreCase, "x x"},
        {"x\ny\n\n", "\n", "\r\n", str::kAll, "x\r\ny\r\n\r\n"},
        {"AbAB", "ab", "abc", str::kAll | str::kIgnoreCase, "abcabc"},
        {"aXa", "a", "bb", str::kAll | str::kBackwards, "bbXbb"},
        {"aaa", "aa", "b", str::kAll, "ba"},
        {"aaa", "aa", "b", str::kAll | str::kBackwards, "ab"},
        {"aaaaa", "aa", "aaa", str::kAll | str::kBackwards, "aaaaaaa"},
        {"abc", "", "x", str::kAll, "abc"},
        {"", "a", "x", str::kAll, ""},
        {"a\xC3\xA9"
         "b\xC3\xA9",
         "\xC3\xA9", "e", str::kAll, "aebe"},
    };
    for (const Case& c : cases) {
        str s(c.text);
        s.Replace(c.from, c.to, c.flags);
        EXPECT_EQ(S(s), c.expected) << c.text << " / " << c.from;
        // The cached count after the edit has to match a recount of the expected bytes.
        EXPECT_EQ(s.Length(), Utf8CharCount(c.expected));
    }
    str shared("x%y");
    // The copy shares its buffer with the original, so the escaping has to split it before
    // writing.
    str copy = shared;
    EXPECT_EQ(S(EscapePercentSigns(copy)), "x%%y");
    EXPECT_EQ(S(shared), "x%y");
}

TEST(Str, NumberConversions) {
    // The argument is the character index where parsing starts; -2 counts from the end and reaches
    // the same digits.
    EXPECT_EQ(str("x=42").ToInt(2), 42);
    EXPECT_EQ(str("x=42").ToInt(-2), 42);
    EXPECT_FLOAT_EQ(str("1.5e2").ToFloat(0), 150.0f);
    EXPECT_EQ(str("ff").ToULong(0, 16), 255ul);
    // Text without a number gives 0, as does starting at the end of the text, so 0 alone does not
    // tell whether a number was there.
    EXPECT_EQ(str("abc").ToInt(0), 0);
    EXPECT_EQ(str("12").ToInt(2), 0);
    EXPECT_EQ(str().ToInt(0), 0);
    // A value too large for an int stops at the largest int instead of wrapping.
    EXPECT_EQ(str("99999999999").ToInt(0), 2147483647);
    // The 7 is character 1 but byte 2, so this fails if the start is taken as a byte offset.
    EXPECT_EQ(str("\xC3\xA9"
                  "7")
                  .ToInt(1),
              7);

    EXPECT_EQ(S(str::FromInt(-5)), "-5");
    EXPECT_EQ(S(str::FromUnsigned(4000000000ul)), "4000000000");
    EXPECT_EQ(S(str::FromFloat(1.5f)), "1.500000");
    EXPECT_EQ(S(str::FromBool(false)), "[false]");
    EXPECT_EQ(S(str::FromPointer(nullptr)), "[null]");
    EXPECT_EQ(S(str::FromPointer(reinterpret_cast<void*>(0x7f12345678abull))), "[7f12345678ab]");
}

TEST(Str, CharacterClasses) {
    EXPECT_TRUE(IsSpaceChar(' '));
    EXPECT_TRUE(IsSpaceChar('\t'));
    EXPECT_TRUE(IsSpaceChar(0xFEFF));
    EXPECT_FALSE(IsSpaceChar(0xA0));
    EXPECT_EQ(ToLowerChar('Q'), unsigned('q'));
    // For É the result is 0 and not the character itself, so a caller has to keep the original
    // when it gets 0.
    EXPECT_EQ(ToLowerChar(0xC9), 0u);
    EXPECT_TRUE(IsDigitChar('7'));
    EXPECT_FALSE(IsDigitChar(0x663)); // Arabic-Indic digit
}

TEST(Str, ComparisonOrderAndCase) {
    // Ignoring case, a sorts before b. Compared exactly, lowercase a (0x61) comes after uppercase
    // B (0x42).
    EXPECT_LT(str("apple").Compare("Banana", str::kIgnoreCase), 0);
    EXPECT_GT(str("apple").Compare("Banana"), 0);
    EXPECT_EQ(str("ABC").Compare("abc", str::kIgnoreCase), 0);
    // With signed bytes 0xC3 would be negative and sort before a.
    EXPECT_LT(str("a").Compare("\xC3\xA9"), 0); // bytes compare unsigned
    EXPECT_TRUE(str("b") < str("c"));
    EXPECT_FALSE(str("abc") == str("abd"));
}

namespace {
// Counts the calls, which proves that the comparison really went through the handler.
int gCollateCalls = 0;
// Reversing the usual order gives an answer that the built-in comparison could not produce.
int ReverseCollate(const char* a, const char* b) {
    ++gCollateCalls;
    return -strcmp(a, b);
}
TCollateFunc FindReverse() {
    return &ReverseCollate;
}
TCollateFunc FindNothing() {
    // A finder that returns null means there is no handler, and the built-in order applies again.
    return nullptr;
}
} // namespace

TEST(Str, CollationHandlerTakesOverEveryComparison) {
    SetCollateFinder(&FindReverse);
    EXPECT_GT(str("a").Compare("b"), 0);
    // The handler has no parameter for flags, so it also replaces the comparison that ignores
    // case.
    EXPECT_GT(str("a").Compare("b", str::kIgnoreCase), 0);
    EXPECT_EQ(gCollateCalls, 2);
    SetCollateFinder(&FindNothing);
    EXPECT_LT(str("a").Compare("b"), 0);
    // The finder is global, so leaving it set would affect string comparisons in later tests.
    SetCollateFinder(nullptr);
}

TEST(Str, ReadOnAnotherThreadCopiesASharedBuffer) {
    // Registers the test thread as number 0, so the buffer created next belongs to it.
    SetCurrentEngineThread(0);
    str original(kMixed);
    EXPECT_EQ(original.CharAt(3), 0x1D11Eu); // owner thread moves the cache in place
    const char* originalBytes = original.CStr();
    str handed = original;
    EXPECT_EQ(handed.CStr(), originalBytes);

    // Runs on another thread. Reading character 1 has to move the position cache, which belongs to
    // the owner, so handed takes a private copy of the buffer first.
    auto readElsewhere = [&](int number) {
        SetCurrentEngineThread(number);
        EXPECT_EQ(handed.CharAt(0), 'a'); // index 0 neither copies nor moves the cache
        EXPECT_EQ(handed.CStr(), originalBytes);
        EXPECT_EQ(handed.CharAt(1), 0xE9u);
    };
    std::thread registered(readElsewhere, 1);
    // Joining before the next checks lets this thread read handed without a race.
    registered.join();
    EXPECT_NE(handed.CStr(), originalBytes);
    EXPECT_EQ(original.CStr(), originalBytes);
    EXPECT_EQ(original.CharAt(2), 0x20ACu);

    // A thread the engine never registered is never an owner, not even of a buffer made by
    // another unregistered thread.
    str fromUnregistered;
    // This thread sets no number, so the buffer it makes has no engine thread as owner.
    std::thread maker([&] { fromUnregistered = str(kMixed); });
    maker.join();
    str second = fromUnregistered;
    std::thread reader([&] {
        EXPECT_EQ(CurrentEngineThread(), kNotEngineThread);
        EXPECT_EQ(second.CharAt(2), 0x20ACu);
    });
    reader.join();
    // The read by the second unregistered thread must have copied, although maker and reader carry
    // the same number.
    EXPECT_NE(second.CStr(), fromUnregistered.CStr());
    // Leaves the test thread unregistered again, the state in which a new thread starts.
    SetCurrentEngineThread(kNotEngineThread);
}

TEST(Str, ConcurrentCopiesAndReadsOfOneBuffer) {
    // Many threads copy, read and drop copies of one shared buffer; sanitizers catch misuse.
    const str shared(std::string(2000, 'x').append(kMixed).c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The shared
        // string outlives them, as they are joined below.
        threads.emplace_back([&shared, t] {
            // Odd threads register and even ones do not, so both kinds read the same buffer at
            // once.
            if (t % 2) SetCurrentEngineThread(t);
            for (int i = 0; i < 200; ++i) {
                str copy = shared;
                // These indices lie behind 2000 plain characters, so the reads have to look up a
                // position far from the start and not just index 0.
                EXPECT_EQ(copy.CharAt(2000 + (i % 4)), str(kMixed).CharAt(i % 4));
                EXPECT_EQ(copy.Length(), 2004);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
}
