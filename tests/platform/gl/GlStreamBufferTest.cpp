// The buffer draws' data is appended to, mapped for good or written by sub-data uploads.
#include "platform/gl/TGlStreamBuffer.h"
#include "tests/support/TGlTestWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace TS50;

namespace {

class GlStreamBufferTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(support::TGlTestWindow::Open("stream buffer test", 16, 16), nullptr);
        const char* missing = nullptr;
        ASSERT_TRUE(gl.Load(&missing)) << missing;
        getBufferSubData =
            reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glGetBufferSubData"));
        ASSERT_NE(getBufferSubData, nullptr);
        if (GetParam() && !gl.BufferStorage) GTEST_SKIP() << "the context cannot map a buffer for good";
    }

    std::vector<uint8_t> Read(uint32_t name, size_t offset, size_t bytes) {
        std::vector<uint8_t> out(bytes);
        gl.BindBuffer(GL_ARRAY_BUFFER, name);
        getBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                         out.data());
        return out;
    }

    TGlFunctions gl;
    PFNGLGETBUFFERSUBDATAPROC getBufferSubData = nullptr;
};

} // namespace

// Writes that go on in a segment, cross into the next, run past the end and outgrow the buffer: each
// lands whole at an aligned offset, and none overwrites one written since the buffer last started
// again at its beginning.
TEST_P(GlStreamBufferTest, WritesLandWholeAndAlignedWithoutOverwritingTheRecentOnes) {
    TGlStreamBuffer stream(gl, GL_ARRAY_BUFFER, 64, GetParam());
    EXPECT_EQ(stream.IsPersistent(), GetParam());
    const struct {
        size_t bytes;
        size_t align;
    } writes[] = {{6, 1}, {5, 4},  {16, 8},  {3, 2},   {24, 6}, {20, 4},
                  {7, 1}, {40, 8}, {100, 4}, {30, 28}, {90, 2}};
    struct Written {
        size_t offset;
        size_t bytes;
    };
    std::vector<Written> sinceStart;
    uint32_t generation = stream.Generation();
    uint8_t next = 1;
    for (const auto& w : writes) {
        std::vector<uint8_t> data(w.bytes);
        std::iota(data.begin(), data.end(), next);
        next = static_cast<uint8_t>(next + 37);
        const size_t offset = stream.Write(data.data(), w.bytes, w.align);
        SCOPED_TRACE(testing::Message() << w.bytes << " bytes at " << offset);
        EXPECT_EQ(offset % w.align, 0u);
        EXPECT_LE(offset + w.bytes, stream.Capacity());
        EXPECT_EQ(Read(stream.Name(), offset, w.bytes), data);
        if (stream.Generation() != generation || (offset == 0 && !sinceStart.empty()))
            sinceStart.clear(); // a new buffer, or the old one started again
        for (const Written& before : sinceStart)
            EXPECT_TRUE(offset >= before.offset + before.bytes || offset + w.bytes <= before.offset)
                << "overlaps " << before.bytes << " bytes at " << before.offset;
        sinceStart.push_back({offset, w.bytes});
        generation = stream.Generation();
    }
    EXPECT_GE(stream.Capacity(), 100u);
    stream.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Kinds, GlStreamBufferTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Mapped") : std::string("Uploaded");
                         });
