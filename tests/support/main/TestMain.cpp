#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Gives the cases of each test source file their own data and runtime folders,
// $TS_TEST_HOME/<program>_<file>/{data,run}: one program holds the tests of several files, ctest
// runs its cases side by side, and cases of different files must not meet in one folder. The
// folder is set before the suite's and the case's fixtures are made.
class TFileHomes : public testing::EmptyTestEventListener {
public:
    TFileHomes(std::string home, std::string program)
        : m_home(std::move(home)), m_program(std::move(program)) {}

    void OnTestSuiteStart(const testing::TestSuite& suite) override {
        if (suite.total_test_count() > 0) Enter(*suite.GetTestInfo(0));
    }
    void OnTestStart(const testing::TestInfo& test) override { Enter(test); }

private:
    void Enter(const testing::TestInfo& test) {
        const fs::path folder = fs::path(m_home) / (m_program + "_" + fs::path(test.file()).stem().string());
        fs::create_directories(folder / "data");
        fs::create_directories(folder / "run");
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    }

    std::string m_home;
    std::string m_program;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The folders and files the tests make get the same modes whatever the user's umask: the
    // library loader refuses a path that others can write to.
    umask(022);
    const char* home = std::getenv("TS_TEST_HOME");
    const char* program = std::getenv("TS_TEST_PROGRAM");
    if (home && *home && program && *program)
        testing::UnitTest::GetInstance()->listeners().Append(new TFileHomes(home, program));
    return RUN_ALL_TESTS();
}
