// What the ThreadSanitizer suppressions leave visible: a race on our own memory that passes
// through OpenAL Soft is reported, while the library's hand-offs to its own mixer thread are not.
// Meaningful only in a ThreadSanitizer build; skipped otherwise.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

[[maybe_unused]] size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ThreadSanitizerTest, ARaceOnOurSamplesHandedToOpenAlIsReportedAndTheLibrarysOwnAreNot) {
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not a ThreadSanitizer build";
#else
    // The probe inherits the tests' environment: the suppressions file and OpenAL's null device.
    FILE* probe = popen(TS_BINARY_DIR "/tests/openal_race_probe 2>&1", "r");
    ASSERT_NE(probe, nullptr);
    std::string output;
    char chunk[4096];
    for (size_t read; (read = fread(chunk, 1, sizeof chunk, probe)) > 0;)
        output.append(chunk, read);
    const int status = pclose(probe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 66) << output;
    EXPECT_EQ(Count(output, "WARNING: ThreadSanitizer:"), 1u) << output;
    EXPECT_NE(output.find("WriteSamplesUnlocked"), std::string::npos) << output;
    EXPECT_NE(output.find("TOpenAlVoice::Write"), std::string::npos)
        << "the other access: the voice hands them on\n"
        << output;
#endif
}

} // namespace
