#pragma once

// A fixture whose "user:" folder is a fresh folder of its own, removed again with the fixture.

#include "EntityTestSupport.h"

#include "core/files/FilePaths.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace TS50::test {

class UserFolderTest : public EntityTest {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        ClearFileIndex(); // paths resolved for an earlier test's folder
    }
    void TearDown() override {
        EntityTest::TearDown();
        SetFolderRoots("", "", "");
        ClearFileIndex();
    }

    void WriteUserFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / "user" / name, std::ios::binary) << bytes;
    }
    std::string ReadUserFile(const std::string& name) {
        return support::TTestFolder::ReadText(folder / "user" / name);
    }
    bool UserFileExists(const std::string& name) { return std::filesystem::exists(folder / "user" / name); }

    support::TTestFolder folder{"framework"};
};

} // namespace TS50::test
