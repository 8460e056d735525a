#include "platform/posix/TProcessLauncher.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <thread>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// The engine's threads block the termination signals (one thread waits for them); a program
// started from one of them must not inherit that block, or SIGTERM would not end it.
TEST(ProcessLauncherTest, StartedProgramsDoNotInheritBlockedTerminationSignals) {
    support::TTestFolder folder{"launcher"};
    const fs::path out = folder / "mask";
    sigset_t termination, previous;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGINT);
    pthread_sigmask(SIG_BLOCK, &termination, &previous);
    // The child writes its own blocked-signal mask (exec: the shell's children get theirs reset),
    // then renames the file so that it appears whole.
    const bool started = TProcessLauncher::Start(
        "sh",
        {"-c", "(exec sed -n 's/^SigBlk:\\t*//p' /proc/self/status > \"$0.part\") && mv \"$0.part\" \"$0\"",
         out.string()});
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(started);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string mask = support::TTestFolder::ReadText(out);
    ASSERT_FALSE(mask.empty()) << "the started program wrote nothing";
    const unsigned long long blocked = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(blocked & (1ull << (SIGTERM - 1)), 0u) << mask;
    EXPECT_EQ(blocked & (1ull << (SIGINT - 1)), 0u) << mask;
}

} // namespace
} // namespace TS50
