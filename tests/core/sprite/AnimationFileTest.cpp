// Animation files and animated textures: the XML attribute rules, the binary versions, timelines
// and their durations, finding and loading by name, and drawing frames (seen through a test host
// that records the quads).
#include "tests/core/render/TextureTestSupport.h"

#include "core/files/FilePaths.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/sprite/TAnimationAnmReader.h"
#include "core/sprite/TAnimationXmlReader.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/system/TLoadPreparer.h"
#include "core/system/TLoader.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

using namespace TS50;
using namespace TS50::testing;

namespace {

// Bytes of a binary animation file.
struct AnmWriter {
    // The file grows here front to back with nothing patched afterwards, so the order of the calls
    // is the layout of the file, and size() at any moment is the offset of the next field.
    std::string bytes;
    // Exactly four bytes are taken and no terminator is written, so a tag must have at least four
    // characters.
    void Tag(const char* tag) { bytes.append(tag, 4); }
    // The bytes go out lowest first whatever the byte order of the machine: 64 becomes 40 00 00 00
    // in hex. The shift is done on the unsigned value, so a negative number such as -1 gives four
    // FF bytes without sign trouble.
    void Int(int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    }
    // The bit pattern is copied, not the value converted, and then written as an integer, so
    // floats share the byte order above. For example 0.5f has the bits 3F000000 in hex and is
    // stored as 00 00 00 3F.
    void Float(float value) {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        Int(bits);
    }
    // The length comes first and counts bytes, with no terminator after the text. An empty string
    // is therefore four zero bytes, and a damaged length makes the reader look beyond the end of
    // the file, which the damage test relies on.
    void String(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        bytes += text;
    }
};

// A file of the given version with two frames (the second with an anchor and a transform); the
// offset after the frames is kept in framesEnd.
std::string AnmFile(int version, bool script, size_t* framesEnd = nullptr) {
    // The fields are written in the order the reader takes them. The values differ from one field
    // to the next wherever the tests look, so a reader that slips by one field gives a wrong
    // number instead of passing by chance.
    AnmWriter w;
    w.Tag("ANIM");
    w.Int(0);
    w.Int(version);
    w.String("walker");
    w.String("drawn by hand");
    w.Tag("IMGN");
    // These are the image's registration point (3, 4) and its size 64 x 32, as the checks on
    // imageRegX and imageHeight show.
    for (int v : {3, 4, 64, 32})
        w.Int(v);
    // Only version 1 has four floats at this place. No check looks at them, but a reader that
    // doesn't step over them would take their bytes for the length of the image name.
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            w.Float(9.0f);
    w.String("sheet.png");
    w.String("");
    w.Tag("FRMS");
    w.Int(2);
    for (int f = 0; f < 2; ++f) {
        // For the second frame this gives 2, 3, 32, 0, 32, 31. The heights 32 and 31 differ so
        // that maxHeight can be seen to come from the taller first frame and not from the last one
        // read.
        for (int v : {1 + f, 2 + f, 32 * f, 0, 32, 32 - f}) // regX, regY, x, y, w, h
            w.Int(v);
        // Opacity is stored from version 2 on. The two older versions have no such field, and
        // their frames must come out with 1.0.
        if (version > 1) w.Float(f == 0 ? 0.5f : 1.0f);
        // A first number of -10000000 marks a frame without a transform. The other five numbers
        // are still written, so the transform takes 24 bytes in both cases. The second frame has
        // the real transform 2 0 0 2 7 8.
        for (float v : {f == 0 ? -10000000.0f : 2.0f, 0.0f, 0.0f, 2.0f, 7.0f, 8.0f})
            w.Float(v);
        w.String(f == 0 ? "stand" : "step");
        // This is the anchor count, and the frame's index serves as its value: the first frame has
        // no anchor, the second has one, stored as x, y and then the name.
        w.Int(f);
        if (f == 1) {
            w.Int(11);
            w.Int(12);
            w.String("hand");
        }
    }
    // Taken before the script is added, so it is the same offset with and without one: the
    // shortest length at which the file is complete.
    if (framesEnd) *framesEnd = w.bytes.size();
    if (script) {
        w.Tag("SCRP");
        w.String("print('old')");
    }
    return w.bytes;
}

// Each test gets its own texture manager, recording host and log from the base fixture, and writes
// its files into the test folder's "user" directory, which animation names reach through the
// "user:" prefix.
class AnimationFileTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        ClearFileIndex(); // paths resolved for an earlier test's folder
        // Read once per process: set before the first animation loads.
        SetSetting("animreadoldscript", "1");
        // WriteText opens its file with a stream, and a stream doesn't create missing directories,
        // so the folder has to exist before any test writes into it.
        std::filesystem::create_directories(folder.Path() / "user" / "anims");
    }

    // Binary mode matters for the .anm files, whose bytes must not go through line-end
    // translation. The stream is a temporary that is closed at the end of the statement, so the
    // file is complete when the function returns and a loader thread can open it.
    void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(folder.Path() / "user" / name, std::ios::binary) << text;
    }

    // A texture whose record is filled by the XML reader from the text.
    static std::shared_ptr<TAnimatedTexture> ReadXmlText(const std::string& text, bool* ok = nullptr) {
        // No file of this name is needed, as the reader works on the text in memory. The name
        // shows up in the log lines that the tests for refused files look for.
        auto texture = std::make_shared<TAnimatedTexture>("user:anims/test.xml");
        const bool read = TAnimationXmlReader(*texture, true).Read(text.data(), text.size());
        if (ok) *ok = read;
        return texture;
    }

    // A 64 x 32 sheet "user:anims/sheet.png" of two 32 x 32 frames and an animation file over it.
    void WriteWalker(const std::string& name, const std::string& extra = "") {
        // The second frame gives no registration point, so it takes (4, 6) from the first. The
        // drawing test counts on that. The extra text goes in after the frame list, still inside
        // the root element.
        WritePng("anims/sheet.png", 64, 32, Picture(64, 32));
        WriteText("anims/" + name, "<sequence name='walker'><img name='sheet.png'/><framelist>"
                                   "<frame x='0' y='0' w='32' h='32' regx='4' regy='6'/>"
                                   "<frame x='32' y='0' w='32' h='32' alpha='0.5' xform='2 0 0 2 10 0'/>"
                                   "</framelist>" +
                                       extra + "</sequence>");
    }
};

// The root element is left open on purpose, so a caller can add timelines or a script before
// closing it. Every caller has to append the closing tag itself.
std::string Frames(const std::string& frames) {
    return "<sequence><img name='sheet.png'/><framelist>" + frames + "</framelist>";
}

} // namespace

TEST_F(AnimationFileTest, XmlFramesFollowTheAttributeRules) {
    const struct Case {
        const char* what;
        std::string xml;
        std::function<void(const TAnimatedTextureData&)> check;
    } cases[] = {
        {"registration point and transform carry from the frame before",
         Frames("<frame w='5' h='6'/><frame regx='3' regy='4' xform='1 0 0 1 5'/><frame/><frame regx='8'/>") +
             "</sequence>",
         [](const TAnimatedTextureData& d) {
             // The first frame has no frame before it to take anything from, so missing attributes
             // mean registration point 0 and no transform.
             EXPECT_EQ(d.frames[0].regX, 0);
             EXPECT_FALSE(d.frames[0].HasTransform());
             EXPECT_EQ(d.frames[1].regY, 4);
             // The attribute holds only five numbers, "1 0 0 1 5", and the sixth becomes 0. The
             // frame checked here has no attributes at all, so the completed transform reaches it
             // by being carried over.
             const float expected[6] = {1, 0, 0, 1, 5, 0};
             for (int i = 0; i < 6; ++i)
                 EXPECT_EQ(d.frames[2].transform[i], expected[i]) << i;
             EXPECT_EQ(d.frames[2].regX, 3);
             EXPECT_EQ(d.frames[2].regY, 4);
             EXPECT_EQ(d.frames[3].regX, 8);
             // The registration point is carried as a pair, only when both attributes are missing.
             // This frame gives regx='8' alone, so regy falls back to 0 and not to the 4 of the
             // frame before.
             EXPECT_EQ(d.frames[3].regY, 0) << "regy alone is not carried";
         }},
        {"alpha, sizes, names and anchors",
         Frames("<frame name='a' x=' 7px' y='-2' w='30' h='9' alpha=''><anchor name='hand' x='1' y='2'/>"
                "<anchor name='foot' x='3' y='4'/></frame><frame w='12' h='40' alpha='0.25'/>") +
             "</sequence>",
         [](const TAnimatedTextureData& d) {
             EXPECT_EQ(d.frames[0].name, str("a"));
             // A frame's number may have blanks before it and other text after it: " 7px" reads as
             // 7. An alpha that is present but empty counts as not given and leaves the frame
             // opaque.
             EXPECT_EQ(d.frames[0].x, 7);
             EXPECT_EQ(d.frames[0].y, -2);
             EXPECT_EQ(d.frames[0].alpha, 1.0f);
             EXPECT_EQ(d.frames[1].alpha, 0.25f);
             ASSERT_EQ(d.frames[0].anchors.size(), 2u);
             EXPECT_EQ(d.frames[0].anchors[1].name, str("foot"));
             EXPECT_EQ(d.frames[0].anchors[1].y, 4);
             // The largest width and height are found separately. The frames are 30 x 9 and 12 x
             // 40, so the result is 30 x 40, a size that neither frame has.
             EXPECT_EQ(d.maxWidth, 30);
             EXPECT_EQ(d.maxHeight, 40);
         }},
        {"any root name; the image description",
         "<anim name='n' source='s'><img name='x.png?mipmap' mask='m.png' regx='1' regy='2' w='64' h='abc'/>"
         "<framelist><frame/></framelist></anim>",
         [](const TAnimatedTextureData& d) {
             EXPECT_EQ(d.name, str("n"));
             EXPECT_EQ(d.source, str("s"));
             EXPECT_EQ(d.image, str("x.png?mipmap"));
             EXPECT_EQ(d.mask, str("m.png"));
             EXPECT_EQ(d.imageRegY, 2);
             EXPECT_EQ(d.imageWidth, 64);
             EXPECT_EQ(d.imageHeight, 0) << "not a valid integer";
         }},
        {"without timelines: 'main' at 50 ms, one key frame per frame",
         Frames("<frame/><frame/><frame/>") + "</sequence>",
         [](const TAnimatedTextureData& d) {
             ASSERT_EQ(d.animations.size(), 1u);
             const auto& main = *d.animations.at("main");
             EXPECT_EQ(main.GetFrameTime(), 50);
             ASSERT_EQ(main.GetKeyFrames().size(), 3u);
             EXPECT_EQ(main.GetKeyFrames()[2].frame, 2);
             EXPECT_EQ(main.GetKeyFrames()[2].kind, T2dKeyFrame::kFrame);
             // The key frames made by default keep "no time of their own" instead of a copied 50,
             // and the frame time is put in when the duration is worked out: 3 x 50 ms = 0.15 s.
             EXPECT_EQ(main.GetKeyFrames()[2].time, T2dKeyFrame::kTimeDefault);
             EXPECT_FLOAT_EQ(main.GetDuration(), 0.15f);
         }},
        {"old script text", Frames("<frame/>") + "<script>print(1)</script></sequence>",
         [](const TAnimatedTextureData& d) { EXPECT_EQ(d.script, str("print(1)")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        auto texture = ReadXmlText(c.xml, &ok);
        ASSERT_TRUE(ok);
        // An ASSERT that fails inside a check leaves only that function, so the remaining cases
        // still run. The trace above tells which case a failure belongs to.
        c.check(texture->GetRecord());
    }
}

TEST_F(AnimationFileTest, XmlKeyFramesFollowTheAttributeRules) {
    // The frame list has a single frame although the key frames name frames 2 and 3: the reader
    // keeps such numbers and doesn't compare them with the number of frames.
    const std::string xml = Frames("<frame/>") +
                            "<timeline name='walk' frametime='80'>"
                            "<keyframe frame='3' name='start'/>"                        // 0
                            "<keyframe frame='0' time='pause'/>"                        // 1
                            "<keyframe frame='2' lua='x=1' time='0'/>"                  // 2
                            "<keyframe frame='2' jumpto='start'/>"                      // 3
                            "<keyframe jumpto='7' name=''/>"                            // 4
                            "<keyframe jumpto='nowhere'/>"                              // 5
                            "<keyframe switchtotimeline='a.xml&lt;run&gt;' lua='y=2'/>" // 6
                            "<keyframe comment='note' time='120'/>"                     // 7
                            "<keyframe time='40'/>"                                     // 8
                            "</timeline>"
                            "<timeline frametime='10'><keyframe frame='1'/></timeline>"
                            "<timeline name='main' frametime='20'><keyframe frame='1'/></timeline>"
                            "</sequence>";
    auto texture = ReadXmlText(xml);
    const TAnimatedTextureData& data = texture->GetRecord();
    // Three timelines leave two entries. The one without a name is filed as "main" with 10 ms, and
    // the later one that is really called "main" then takes its place with 20 ms.
    ASSERT_EQ(data.animations.size(), 2u);
    EXPECT_EQ(data.animations.at("main")->GetFrameTime(), 20) << "a later timeline of one name replaces";

    const TKeyFramedAnimation& walk = *data.animations.at("walk");
    EXPECT_EQ(walk.GetTexture(), texture);
    // Frame numbers count from 1 in the file and from 0 in the record, so '3' becomes 2 and '0'
    // becomes -1. A time of -2 means none was given and -1 is a pause. When one element has
    // several attributes, a switch wins over Lua text, and Lua text or a jump wins over the frame.
    // A jump by name is stored as "index;name", a jump by number as the bare number.
    const struct {
        int time, frame, kind;
        const char* text;
    } expected[] = {
        {-2, 2, T2dKeyFrame::kFrame, ""},
        {-1, -1, T2dKeyFrame::kFrame, ""},
        {0, 1, T2dKeyFrame::kLua, "x=1"},
        {-2, 0, T2dKeyFrame::kJump, "0;start"},
        {-2, 0, T2dKeyFrame::kJump, "7"},
        {-2, 0, T2dKeyFrame::kJump, "0;nowhere"},
        {-2, 0, T2dKeyFrame::kSwitch, "a.xml<run>"},
        {120, 0, T2dKeyFrame::kComment, "note"},
        {40, 0, T2dKeyFrame::kTimeOnly, ""},
    };
    ASSERT_EQ(walk.GetKeyFrames().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const T2dKeyFrame& k = walk.GetKeyFrames()[i];
        EXPECT_EQ(k.time, expected[i].time);
        EXPECT_EQ(k.frame, expected[i].frame);
        EXPECT_EQ(k.kind, expected[i].kind);
        EXPECT_EQ(k.text, str(expected[i].text));
    }
    // A jump to an unknown name doesn't refuse the file. It is stored with target 0, as
    // "0;nowhere", and the log line is the only sign that the target is not the one written.
    EXPECT_NE(LogText().find("Frame name not found: nowhere"), std::string::npos);
    EXPECT_EQ(walk.FindKeyFrame("start"), 0);
    EXPECT_EQ(walk.FindKeyFrame(""), 1) << "the first key frame without a name";

    // Durations: frame and time-only key frames count (no time: the frame time; a pause: 0).
    EXPECT_EQ(walk.GetKeyFrameDuration(walk.GetKeyFrames()[0], -2), 80);
    // The second argument stands in for the key frame's own time: 30 is used as given, while -2
    // falls back to the time stored in the key frame, and from there to the frame time if that is
    // -2 as well.
    EXPECT_EQ(walk.GetKeyFrameDuration(walk.GetKeyFrames()[0], 30), 30);
    EXPECT_EQ(walk.GetKeyFrameDuration(walk.GetKeyFrames()[1], -2), 0);
    EXPECT_EQ(walk.GetKeyFrameDuration(walk.GetKeyFrames()[2], -2), 0);
    // The 80 ms come from the first key frame, which has no time and so takes the frame time, and
    // the 40 ms from the last one. The comment's 120 ms, the pause and the Lua, jump and switch
    // entries add nothing.
    EXPECT_FLOAT_EQ(walk.GetDuration(), 0.08f + 0.04f);
    // Only key frames without a time of their own follow a new frame time: the first goes from 80
    // to 100 ms, the last keeps its 40. It also shows that the duration is not a value fixed when
    // the file was read.
    const_cast<TKeyFramedAnimation&>(walk).SetFrameTime(100);
    EXPECT_FLOAT_EQ(walk.GetDuration(), 0.1f + 0.04f);
}

TEST_F(AnimationFileTest, JumpsByNameFindTheFirstKeyFrameOfTheNameAndMissingNamesAreLoggedOnce) {
    std::string keys = "<keyframe name='a'/><keyframe name='b'/><keyframe name='a'/><keyframe jumpto='a'/>"
                       "<keyframe jumpto='b'/><keyframe jumpto='A'/>";
    // The 500 jumps use just two missing names, gone0 and gone1, in turn. Together with the three
    // named key frames and the three jumps before them this makes the 506 key frames checked
    // below.
    for (int i = 0; i < 500; ++i)
        keys += "<keyframe jumpto='gone" + std::to_string(i % 2) + "'/>";
    auto texture = ReadXmlText(Frames("<frame/>") + "<timeline name='t'>" + keys + "</timeline></sequence>");
    const TKeyFramedAnimation& t = *texture->GetRecord().animations.at("t");
    ASSERT_EQ(t.GetKeyFrames().size(), 506u);
    EXPECT_EQ(t.GetKeyFrames()[3].text, str("0;a"));
    EXPECT_EQ(t.GetKeyFrames()[4].text, str("1;b"));
    EXPECT_EQ(t.GetKeyFrames()[5].text, str("0;A")) << "names are matched as written";
    EXPECT_EQ(t.GetKeyFrames()[505].text, str("0;gone1"));
    const std::string log = LogText();
    // The line names the first missing target and counts the other failed jumps, not the different
    // names: 501 jumps fail, one to "A" and 500 to the two "gone" names.
    EXPECT_NE(log.find("Frame name not found: A (and 500 more)"), std::string::npos) << log;
    // The second search starts one character after the first hit, so finding nothing means that
    // the whole log has just one such line.
    EXPECT_EQ(log.find("Frame name not found", log.find("Frame name not found") + 1), std::string::npos);
}

TEST_F(AnimationFileTest, XmlWithoutItsRequiredPartsIsRefusedAndLogged) {
    // The cases follow the order in which the parts are required: root element, img, framelist,
    // frames. XML that breaks off counts as having no root element, even if its opening tag is
    // there, and an anchor directly inside the frame list doesn't count as a frame.
    const struct {
        std::string xml;
        const char* message;
    } cases[] = {
        {"", "does not contain a sequence node"},
        {"<sequence><img", "does not contain a sequence node"},
        {"<sequence><framelist><frame/></framelist></sequence>", "does not contain an img node"},
        {"<sequence><img name='a.png'/></sequence>", "does not contain a framelist node"},
        {"<sequence><img name='a.png'/><framelist><anchor/></framelist></sequence>",
         "does not contain any frames!"},
    };
    for (const auto& c : cases) {
        bool ok = true;
        auto texture = ReadXmlText(c.xml, &ok);
        EXPECT_FALSE(ok) << c.xml;
        EXPECT_TRUE(texture->GetRecord().animations.empty());
        EXPECT_NE(LogText().find(std::string("Animation user:anims/test.xml ") + c.message),
                  std::string::npos)
            << c.xml;
    }
}

TEST_F(AnimationFileTest, BinaryVersionsZeroOneAndTwo) {
    // One set of checks serves all three versions, with and without a script. What differs between
    // versions is the opacity, and any misread field in the middle would shift everything after
    // it, so the later strings and anchors check the layout too.
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        for (bool script : {false, true}) {
            const std::string bytes = AnmFile(version, script);
            auto texture = std::make_shared<TAnimatedTexture>("user:anims/old.anm");
            ASSERT_TRUE(TAnimationAnmReader(*texture).Read(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                           bytes.size()));
            const TAnimatedTextureData& d = texture->GetRecord();
            EXPECT_EQ(d.name, str("walker"));
            EXPECT_EQ(d.source, str("drawn by hand"));
            EXPECT_EQ(d.imageRegX, 3);
            EXPECT_EQ(d.imageHeight, 32);
            EXPECT_EQ(d.image, str("sheet.png"));
            ASSERT_EQ(d.GetFrameCount(), 2);
            EXPECT_EQ(d.frames[1].regX, 2);
            EXPECT_EQ(d.frames[1].x, 32);
            EXPECT_EQ(d.frames[1].h, 31);
            EXPECT_EQ(d.frames[0].alpha, version > 1 ? 0.5f : 1.0f);
            EXPECT_FALSE(d.frames[0].HasTransform());
            EXPECT_EQ(d.frames[1].transform[5], 8.0f);
            EXPECT_EQ(d.frames[1].name, str("step"));
            ASSERT_EQ(d.frames[1].anchors.size(), 1u);
            EXPECT_EQ(d.frames[1].anchors[0].name, str("hand"));
            EXPECT_EQ(d.frames[1].anchors[0].y, 12);
            EXPECT_EQ(d.maxHeight, 32);
            // A file with an old script gets no default timeline. Without one the record gets
            // "main" with a key frame for each of the two frames, just as XML without timelines
            // does.
            if (script) {
                EXPECT_EQ(d.script, str("print('old')"));
                EXPECT_TRUE(d.animations.empty());
            } else {
                ASSERT_EQ(d.animations.count("main"), 1u);
                EXPECT_EQ(d.animations.at("main")->GetKeyFrames().size(), 2u);
            }
        }
    }
}

TEST_F(AnimationFileTest, DamagedBinaryFilesAreRefusedWithALogLineAndChangeNothing) {
    size_t framesEnd = 0;
    const std::string whole = AnmFile(2, true, &framesEnd);
    auto texture = std::make_shared<TAnimatedTexture>("user:anims/old.anm");
    // The name acts as a marker. The file's own name is "walker", so a reader that wrote into the
    // record before it had accepted the whole file would be caught by the name check after a
    // refusal.
    texture->GetRecord().name = "before";
    // Every length short of the whole file is tried. Cuts up to three bytes into the script tag
    // are accepted as files without a script. From framesEnd + 4 on the tag is complete, so its
    // text must be complete too and a cut is refused again.
    for (size_t length = 0; length < whole.size(); ++length) {
        // A file may end right after its frames (or in the middle of the optional script tag).
        const bool valid = length >= framesEnd && length < framesEnd + 4;
        const std::string cut = whole.substr(0, length);
        const bool read =
            TAnimationAnmReader(*texture).Read(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
        EXPECT_EQ(read, valid) << length;
        if (!read) {
            EXPECT_EQ(texture->GetRecord().name, str("before")) << length;
        }
        // A successful read has put "walker" into the record, so the marker must be set again
        // before the next length is tried.
        texture->GetRecord().name = "before";
    }

    // Counts far beyond the bytes left are refused before anything is made of them.
    auto withCount = [&](size_t at, int32_t count) {
        // The patch works on a copy, so each call starts from an intact file with one wrong number
        // in it. The four bytes are written lowest first, matching AnmWriter::Int.
        std::string bytes = whole;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
        return TAnimationAnmReader(*texture).Read(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  bytes.size());
    };
    // The count comes directly after the four letters of the tag. The same reasoning gives the
    // other offsets: a string's length is the four bytes before its text, and the second frame's
    // anchor count follows its name "step".
    const size_t frameCountAt = whole.find("FRMS") + 4;
    EXPECT_FALSE(withCount(frameCountAt, 0x7FFFFFFF));
    EXPECT_FALSE(withCount(frameCountAt, -1));
    EXPECT_FALSE(withCount(whole.find("walker") - 4, 0x7FFFFFF0)); // a string length
    const size_t anchorCountAt = whole.find("step") + 4;
    // An anchor takes at least 12 bytes, two numbers and a length. 0x40000000 x 12 is 0x300000000,
    // whose lower 32 bits are 0, so a size worked out in 32 bits would seem to fit into the file.
    // The count must be refused all the same.
    EXPECT_FALSE(withCount(anchorCountAt, 0x40000000));
    EXPECT_FALSE(withCount(0, 0x4d494e42)); // "BNIM": not the tag
    EXPECT_NE(LogText().find("Animation user:anims/old.anm is damaged (frame count beyond the file)"),
              std::string::npos);
    EXPECT_NE(LogText().find("(anchor count beyond the file)"), std::string::npos);
}

TEST_F(AnimationFileTest, NamesResolveToXmlFilesAndOptionsShapeTheLoad) {
    WriteWalker("walk.xml");
    // A name may leave out the extension and use other letter case; the answer is in lower case
    // with ".xml" added. Options after the question mark are kept as they are, and a slash inside
    // them doesn't count as part of the folder.
    EXPECT_EQ(ResolveAnimationFile("user:Anims/Walk"), str("user:anims/walk.xml"));
    EXPECT_EQ(ResolveAnimationFile("user:anims/walk.xml?alpha"), str("user:anims/walk.xml?alpha"));
    EXPECT_TRUE(ResolveAnimationFile("user:anims/gone").IsEmpty());
    EXPECT_EQ(GetAssetFolder("user:anims/walk.xml?x/y"), str("user:anims/"));
    EXPECT_EQ(GetAssetFolder("walk.xml"), str(""));

    // A name that leads to no file, or a mask option naming a file that doesn't exist, gives a
    // null pointer at once, and nothing stays registered under that name.
    EXPECT_FALSE(TAnimatedTexture::Get("user:anims/gone"));
    EXPECT_FALSE(TAnimatedTexture::Get("user:anims/walk.xml?mask=user:anims/nomask.png"));
    EXPECT_FALSE(manager->FindAsset("user:anims/walk.xml?mask=user:anims/nomask.png"));

    // "proxyload": registered, loaded only when a frame is needed.
    auto lazy = TAnimatedTexture::Get("user:anims/walk.xml?proxyload,norotate");
    ASSERT_TRUE(lazy);
    EXPECT_EQ(TAnimatedTexture::Get("user:anims/walk.xml?proxyload,norotate"), lazy);
    EXPECT_EQ(lazy->GetLoadState(), kNotLoaded);
    EXPECT_TRUE(lazy->IsNoRotate());
    // Asking for the number of frames is what makes the postponed load run, so the check for
    // kNotLoaded has to come before this line and the one for kLoaded after it.
    EXPECT_EQ(lazy->GetFrameCount(), 2);
    EXPECT_EQ(lazy->GetLoadState(), kLoaded);
    EXPECT_TRUE(lazy->GetRecord().frameTextures.empty()) << "an atlas binds the frames of a proxy load";

    // The sheet takes the sheet name's own options and the animation's.
    WriteText(
        "anims/opts.xml",
        "<sequence><img name='sheet.png?mipmap'/><framelist><frame w='32' h='32'/></framelist></sequence>");
    auto withOptions = TAnimatedTexture::Get("user:anims/opts.xml?alpha", true);
    ASSERT_EQ(withOptions->GetLoadState(), kLoaded);
    ASSERT_TRUE(withOptions->GetSheet());
    // The sheet is looked up in the animation file's own folder. Its name is put together from
    // "noqueue", the sheet's own option "mipmap" and, after a second question mark, the
    // animation's option "alpha". This string is the key under which a sheet is shared or
    // replaced.
    EXPECT_EQ(withOptions->GetSheet()->GetSourceName(), str("user:anims/sheet.png?noqueue,mipmap?alpha"));
    EXPECT_TRUE(TTexture::Find("user:anims/opts.xml[0]"));

    // A missing sheet fails the load.
    WriteText("anims/nosheet.xml",
              "<sequence><img name='none.png'/><framelist><frame/></framelist></sequence>");
    // Unlike a missing animation file, a missing sheet still gives a texture object. The failure
    // can only be seen in its load state.
    EXPECT_EQ(TAnimatedTexture::Get("user:anims/nosheet", true)->GetLoadState(), kLoadFailed);

    // The binary reader, when its file answers a name.
    const std::string anm = AnmFile(2, false);
    WriteText("anims/old.anm", anm);
    // Names resolve to .xml files, so this empty file is what makes "user:anims/old.anm" a known
    // name. The name "walker" found below can only have come from the binary file beside it.
    WriteText("anims/old.anm.xml", "");
    auto old = TAnimatedTexture::Get("user:anims/old.anm", true);
    ASSERT_EQ(old->GetLoadState(), kLoaded);
    EXPECT_EQ(old->GetRecord().name, str("walker"));
}

TEST_F(AnimationFileTest, FramesDrawFromTheirRegistrationPointWithTheirTransformAndOpacity) {
    WriteWalker("walk.xml");
    auto texture = TAnimatedTexture::Get("user:anims/walk.xml", true);
    ASSERT_EQ(texture->GetLoadState(), kLoaded);
    host->in2d = true;
    const TDrawState at(TVec2(100, 100), 0.5f, 1.0f, 0);

    texture->Draw(at);
    ASSERT_EQ(host->quads.size(), 1u);
    // The top-left corner is (100 - 4, 100 - 6) = (96, 94), and the opposite one lies 32 further
    // on each axis, at (128, 126).
    EXPECT_EQ(host->quads[0].corners[0], TVec2(96, 94)) << "the registration point (4, 6) is the pivot";
    EXPECT_EQ(host->quads[0].corners[2], TVec2(128, 126));
    EXPECT_EQ(host->quads[0].state.sourceRect, TRect(0, 0, 32, 32));
    EXPECT_EQ(texture->GetWidth(), 32);

    // Frame 2: its registration point (carried), its transform first, its opacity multiplied in.
    texture->SetFrame(1);
    texture->Draw(at);
    ASSERT_EQ(host->quads.size(), 2u);
    // The registration point is taken off first and the frame's transform is applied to the
    // result: x = 2 x (0 - 4) + 10 = 2 and y = 2 x (0 - 6) = -12, giving (102, 88). The other
    // order would put the corner at (106, 94). The opacity is 0.5 x 0.5 = 0.25.
    EXPECT_EQ(host->quads[1].corners[0], TVec2(100 - 8 + 10, 100 - 12));
    EXPECT_FLOAT_EQ(host->quads[1].state.alpha, 0.25f);
    EXPECT_EQ(host->quads[1].state.sourceRect, TRect(32, 0, 64, 32));

    // A caller's own pivot stays.
    TDrawState pivot = at;
    // With this flag the state's own pivot is used and the frame's registration point is left out,
    // so the corner lands on the position itself.
    pivot.flags |= TDrawState::kOriginAtPivot;
    texture->SetFrame(0);
    texture->Draw(pivot);
    EXPECT_EQ(host->quads.back().corners[0], TVec2(100, 100));

    // No frame draws nothing; indexes past the frames change nothing and read nothing.
    const size_t before = host->quads.size();
    // The two kinds of invalid index differ: 2 is past the end and ignored, so frame 0 stays
    // current, while -1 is accepted and means that no frame is shown.
    texture->SetFrame(2);
    EXPECT_EQ(texture->GetCurrentFrame(), 0);
    texture->SetFrame(-1);
    texture->Draw(at);
    EXPECT_EQ(host->quads.size(), before);
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_FALSE(texture->GetCurrentFrameTexture());
    // Starting from -1 shows that a call which fails still sets the outputs to 0 and doesn't leave
    // the caller's old values in place.
    int x = -1, y = -1;
    EXPECT_FALSE(texture->GetFrameRegPoint(2, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(texture->GetFrameRegPoint(1, x, y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(texture->GetFrameRect(5), TRect());
    EXPECT_EQ(texture->GetFrameRect(1), TRect(32, 0, 64, 32));

    // DrawAt builds the state itself.
    texture->SetFrame(0);
    // The scale of 2 applies to the registration point as well, so the corner lies 2 x 4 and 2 x 6
    // away from the position, at (42, 48).
    texture->DrawAt(50, 60, 1.0f, 2.0f, 0.0f, 0);
    EXPECT_EQ(host->quads.back().corners[0], TVec2(50 - 8, 60 - 12));
}

TEST_F(AnimationFileTest, AnimationsLoadOnTheLoaderThreadWhileTheMainThreadUsesThem) {
    WritePng("anims/sheet.png", 64, 32, Picture(64, 32));
    for (int i = 0; i < 8; ++i)
        WriteText("anims/walk" + std::to_string(i) + ".xml",
                  "<sequence><img name='sheet.png'/><framelist><frame w='32' h='32' regx='4'/>"
                  "<frame x='32' w='32' h='32'/></framelist></sequence>");
    manager->Service(); // the loader thread
    std::vector<std::shared_ptr<TAnimatedTexture>> textures;
    for (int i = 0; i < 8; ++i)
        textures.push_back(TAnimatedTexture::Get(str::Printf("user:anims/walk%d.xml", i)));
    // Each accessor waits for its texture's load, which may be running at that moment.
    host->in2d = true;
    for (const auto& texture : textures) {
        // This is the call that waits, so the state can be checked right after it without polling.
        // Using each texture before looking at the next one lets later loads still be running on
        // the loader thread.
        ASSERT_EQ(texture->GetFrameCount(), 2);
        EXPECT_EQ(texture->GetLoadState(), kLoaded);
        texture->SetFrame(1);
        texture->Draw(TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0));
        ASSERT_TRUE(texture->FindAnimation("main"));
        EXPECT_EQ(texture->FindAnimation("main")->GetTexture(), texture);
    }
    EXPECT_EQ(host->quads.size(), textures.size());
    textures.clear();
    manager->Service(); // drops what the loader finished with, on this thread
}

// Animations asked for ahead decode their sheets on the loader's helpers while the loader thread
// is held. Asked for again with loadNow, in the opposite order, each is loaded when Get returns and
// shows its own sheet's pixels; two animations over one sheet share it.
TEST_F(AnimationFileTest, AnimationsAskedForAheadDecodeTheirSheetsBesideEachOther) {
    if (TLoadPreparer::DefaultHelperCount() == 0) GTEST_SKIP() << "one processor: no helpers";
    constexpr int kSheets = 5;
    // Every sheet gets an alpha of its own, 0x20, 0x40 and so on up to 0xA0, so a sheet handed to
    // the wrong animation shows up when the pixels are compared.
    auto sheetAlpha = [](int i) { return 0x20u + 0x20u * static_cast<uint32_t>(i); };
    auto animation = [](int sheet) {
        return "<sequence><img name='sheet" + std::to_string(sheet) +
               ".png'/><framelist><frame w='32' h='32'/><frame x='32' w='32' h='32'/></framelist></sequence>";
    };
    std::vector<str> names;
    for (int i = 0; i < kSheets; ++i) {
        WritePng("anims/sheet" + std::to_string(i) + ".png", 64, 32, Picture(64, 32, sheetAlpha(i)));
        WriteText("anims/walk" + std::to_string(i) + ".xml", animation(i));
        names.push_back(str::Printf("user:anims/walk%d.xml", i));
    }
    WriteText("anims/twin.xml", animation(0));
    names.push_back("user:anims/twin.xml");
    manager->Service(); // the loader thread
    TLoader* loader = TLoader::PeekInstance();
    ASSERT_NE(loader, nullptr);

    // Holding this lock keeps the loader thread from finishing any load, while the helpers can
    // still decode. Whatever is counted as prepared below was therefore done ahead of the loads.
    loader->GetWorkLock().Lock(-1);
    std::vector<std::shared_ptr<TAnimatedTexture>> asked;
    for (const str& name : names)
        asked.push_back(TAnimatedTexture::Get(name, false));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two prepared loads are enough to go on, and the time limit turns a helper that never
    // delivers into a failed check instead of a test that hangs.
    while (loader->GetPreparedAheadCount() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(loader->GetPreparedAheadCount(), 2u);
    for (const auto& texture : asked)
        EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    // The states are checked before this point because the loader thread may finish any of the
    // loads as soon as the lock is free.
    loader->GetWorkLock().Unlock();

    // The index is tested and then lowered, so the body sees 5 down to 0 and the unsigned counter
    // never wraps inside it. Index 5 is the twin, which is drawn from sheet 0 and so is compared
    // with that sheet's alpha.
    for (size_t k = names.size(); k-- > 0;) {
        SCOPED_TRACE(names[k].CStr());
        const auto texture = TAnimatedTexture::Get(names[k], true);
        ASSERT_EQ(texture, asked[k]);
        EXPECT_EQ(texture->GetLoadState(), kLoaded);
        const std::shared_ptr<TTexture> sheet = texture->GetSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(ReadPixels(*sheet), Picture(64, 32, sheetAlpha(k < kSheets ? static_cast<int>(k) : 0)));
    }
    EXPECT_EQ(asked[0]->GetSheet(), asked[kSheets]->GetSheet());
    asked.clear();
    manager->Service(); // drops what the loader finished with, on this thread
}

// At start-up the library's animations are prepared ahead while the window and the device are made
// (the loader held by the display mode change): their sheets decode on the helpers, nothing is
// queued and the hold stays. Their next Get queues (or, with loadNow, makes) the load.
TEST_F(AnimationFileTest, AnimationsPreparedAheadWaitForTheirNextRequestAndThenLoad) {
    if (TLoadPreparer::DefaultHelperCount() == 0) GTEST_SKIP() << "one processor: no helpers";
    constexpr int kSheets = 3;
    std::vector<str> names;
    for (int i = 0; i < kSheets; ++i) {
        WritePng("anims/sheet" + std::to_string(i) + ".png", 64, 32, Picture(64, 32, 0x40u + 0x40u * i));
        WriteText("anims/walk" + std::to_string(i) + ".xml",
                  "<sequence><img name='sheet" + std::to_string(i) +
                      ".png'/><framelist><frame w='32' h='32'/></framelist></sequence>");
        names.push_back(str::Printf("user:anims/walk%d.xml", i));
    }
    manager->Service(); // the loader thread
    TLoader* loader = TLoader::PeekInstance();
    ASSERT_NE(loader, nullptr);
    loader->Pause();

    std::vector<std::shared_ptr<TAnimatedTexture>> prepared;
    for (const str& name : names)
        prepared.push_back(TAnimatedTexture::PrepareAhead(name));
    // A file that doesn't exist gives a null pointer here too, so a caller that prepares a list of
    // names has to allow for empty entries.
    EXPECT_FALSE(TAnimatedTexture::PrepareAhead("user:anims/none.xml"));
    EXPECT_EQ(TAnimatedTexture::PrepareAhead(names[0]), prepared[0]) << "registered once";
    // The condition is evaluated once more after the loop, so the result is right even if it
    // became true just as the time ran out.
    const auto until = [](const auto& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    ASSERT_TRUE(until([&] { return loader->GetPreparedAheadCount() >= 2; }));
    EXPECT_EQ(loader->GetQueueLength(), 0u);
    EXPECT_TRUE(loader->IsPaused());
    for (const auto& texture : prepared)
        EXPECT_EQ(texture->GetLoadState(), kNotLoaded);

    ASSERT_EQ(TAnimatedTexture::Get(names[0], false), prepared[0]);
    // The test calls nothing to end the hold, so this wait succeeds only if an ordinary request is
    // enough to have the load run. The other two animations go through loadNow, so both ways are
    // covered.
    ASSERT_TRUE(until([&] { return prepared[0]->GetLoadState() == kLoaded; }));
    for (int i = 1; i < kSheets; ++i)
        ASSERT_EQ(TAnimatedTexture::Get(names[i], true), prepared[i]);
    for (int i = 0; i < kSheets; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prepared[i]->GetLoadState(), kLoaded);
        ASSERT_TRUE(prepared[i]->GetSheet());
        EXPECT_EQ(ReadPixels(*prepared[i]->GetSheet()), Picture(64, 32, 0x40u + 0x40u * i));
    }
    prepared.clear();
    manager->Service(); // drops what the loader finished with, on this thread
}

// The sheet names an animation file gives, read without a texture and without a log line.
TEST_F(AnimationFileTest, SheetNamesAreReadQuietlyFromTheImageElement) {
    const struct {
        std::string xml;
        bool found;
        const char* image;
        const char* mask;
    } cases[] = {
        {"<sequence><img name='a.png' mask='m.png'/><framelist/></sequence>", true, "a.png", "m.png"},
        {"<sequence><img name='a.png'/></sequence>", true, "a.png", ""},
        {"<sequence><img/></sequence>", true, "", ""},
        {"<sequence><framelist><frame/></framelist></sequence>", false, "", ""},
        {"<sequence><img", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // Both strings start with other text so that the case of an img element without attributes
        // proves something: it counts as found, and the names must be overwritten with empty ones.
        str image = "old", mask = "old";
        EXPECT_EQ(TAnimationXmlReader::ReadSheetNames(c.xml.data(), c.xml.size(), "user:anims/test.xml",
                                                      image, mask),
                  c.found)
            << c.xml;
        if (c.found) {
            EXPECT_EQ(image, str(c.image)) << c.xml;
            EXPECT_EQ(mask, str(c.mask)) << c.xml;
        }
    }
    EXPECT_EQ(LogText().find("Animation"), std::string::npos);
}

// The atlas packs animations through copies with "proxyload" that answer the animations' short
// names; its build binds each copy's frames to the packed images on the loader thread. The main
// thread reading those frames meanwhile waits for the build instead of reading a list being
// rebuilt.
TEST_F(AnimationFileTest, FramesOfAnAtlasPackedAnimationWaitForTheBuildThatBindsThem) {
    constexpr int kAnimations = 6, kFrames = 48;
    WritePng("anims/strip.png", 4 * kFrames, 4, Picture(4 * kFrames, 4));
    std::string frames;
    // The strip is 4 x 48 = 192 pixels wide, and frame k starts at x = 4k. Many small frames give
    // the build a long list to bind, which leaves more time for a read to fall into the middle of
    // it.
    for (int k = 0; k < kFrames; ++k)
        frames += "<frame x='" + std::to_string(4 * k) + "' w='4' h='4'/>";
    for (int i = 0; i < kAnimations; ++i)
        WriteText("anims/packed" + std::to_string(i) + ".xml",
                  "<sequence><img name='strip.png'/><framelist>" + frames + "</framelist></sequence>");
    manager->Service(); // the loader thread
    // The atlas finds animations by name through this link, so it must be bound before the first
    // AddFile and stay bound until the last round is over.
    TAnimatedTextureLink::BindDefault();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto atlas = TTextureAtlas::Create("");
        std::vector<std::shared_ptr<TAnimatedTexture>> packed;
        for (int i = 0; i < kAnimations; ++i) {
            const str name = str::Printf("user:anims/packed%d.xml", i);
            atlas->AddFile(name);
            // AddFile has already registered the copy under the animation's short name, so it can
            // be fetched before the build starts. The frames are then read through the very
            // objects the loader thread is working on.
            packed.push_back(TAnimatedTexture::FindRegistered(name));
            ASSERT_TRUE(packed.back());
        }
        atlas->Close(false); // built on the loader thread
        host->in2d = true;
        // Frames read and drawn while the build runs: each read waits for it, so none is empty.
        int emptyReads = 0;
        // The loop body runs at least once, so the frames are read even if the build is finished
        // before the first look at its state.
        do {
            for (const auto& texture : packed) {
                for (int k = 0; k < kFrames; ++k) {
                    texture->SetFrame(k);
                    if (std::shared_ptr<TTexture> frame = texture->GetCurrentFrameTexture())
                        frame->Draw(TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0));
                    else
                        ++emptyReads;
                }
            }
        } while (atlas->GetLoadState() == kNotLoaded);
        EXPECT_EQ(emptyReads, 0);
        const auto& pages = atlas->GetData().pages;
        ASSERT_FALSE(pages.empty());
        for (const auto& texture : packed) {
            for (int k = 0; k < kFrames; ++k) {
                texture->SetFrame(k);
                auto proxy = std::dynamic_pointer_cast<TProxyTexture>(texture->GetCurrentFrameTexture());
                ASSERT_TRUE(proxy) << "frame " << k;
                // A frame counts as packed only if its proxy points at one of this atlas's own
                // pages. A proxy onto the original strip would draw the same picture and still be
                // wrong here.
                EXPECT_TRUE(std::find(pages.begin(), pages.end(), proxy->GetSource()) != pages.end())
                    << "drawn from an atlas page";
            }
        }
        packed.clear();
        atlas.reset();
        manager->Service(); // drops what the loader finished with, on this thread
    }
    TAnimatedTextureLink::UnbindDefault();
}

// While the loader thread loads animations over one shared sheet, the main thread asks about
// their pixels and restores the device again and again (a display-mode change): every answer
// comes after the load, and no animation is lost because a restore sent its sheet back to "not
// loaded" in the middle of its load.
TEST_F(AnimationFileTest, SheetQuestionsAndDeviceRestoresDuringLoadsLoseNothing) {
    constexpr int kAnimations = 8;
    WritePng("anims/glass.png", 256, 64, Picture(256, 64, 0x80)); // half transparent
    manager->Service();                                           // the loader thread
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::shared_ptr<TAnimatedTexture>> textures;
        for (int i = 0; i < kAnimations; ++i) {
            // The round is part of the name, so each round loads animations that were not asked
            // for before, while all of them go on sharing the one sheet.
            const std::string file = "anims/glass" + std::to_string(round) + "_" + std::to_string(i) + ".xml";
            WriteText(file, "<sequence><img name='glass.png'/><framelist><frame w='32' h='32'/>"
                            "<frame x='32' w='32' h='32'/></framelist></sequence>");
            textures.push_back(TAnimatedTexture::Get(str(("user:" + file).c_str())));
            ASSERT_TRUE(textures.back());
        }
        // Asked at once, as a picture window asks after finding its texture: the answer waits.
        EXPECT_TRUE(textures[0]->HasAlpha());
        auto loading = [&] {
            return std::any_of(textures.begin(), textures.end(),
                               [](const auto& texture) { return texture->GetLoadState() == kNotLoaded; });
        };
        // The loop also ends when a load has failed, since that state is not kNotLoaded either.
        // The checks for kLoaded after it are what reveal an animation that was lost to a restore.
        while (loading()) {
            manager->ReleaseAll();
            manager->RestoreAll();
            for (const auto& texture : textures)
                EXPECT_FALSE(texture->IsRenderTarget());
        }
        for (const auto& texture : textures) {
            EXPECT_EQ(texture->GetLoadState(), kLoaded);
            EXPECT_TRUE(texture->HasAlpha());
            EXPECT_FALSE(texture->IsSlow());
        }
        textures.clear();
        manager->Service();
    }
}

// A sheet whose first load lets the main thread restore the device before it ends: the restore
// asks for a new load, so the finished one leaves the sheet "not loaded".
class TRestoredSheet : public TSurfaceTexture {
public:
    // The object is made by hand and not through a lookup by name, so the source name has to be
    // set here for the base class to know which file to read.
    explicit TRestoredSheet(const str& file) { GetData().sourceName = file; }
    bool DoLoad() override {
        const bool loaded = TSurfaceTexture::DoLoad();
        // Only the first load stops here. It reports that the pixels are read, then waits until
        // the test has restored the device, so the restore falls before the end of the load every
        // time. Later loads must pass straight through, because a promise can be fulfilled only
        // once.
        if (++loads == 1) {
            loading.set_value();
            restored.get_future().wait();
        }
        return loaded;
    }
    // The count is raised on the thread that loads and read by the test on the main thread, so it
    // has to be atomic.
    std::atomic<int> loads{0};
    std::promise<void> loading;
    std::promise<void> restored;
};

TEST_F(AnimationFileTest, AnAnimationWhoseSheetARestoreSentBackLoadsItAgain) {
    WritePng("anims/sheet.png", 64, 32, Picture(64, 32));
    WriteText("anims/restored.xml",
              "<sequence><img name='sheet.png'/><framelist><frame w='32' h='32'/></framelist></sequence>");
    manager->Service(); // the loader thread
    // The sheet the animation asks for, registered under the name it asks by.
    auto sheet = std::make_shared<TRestoredSheet>("user:anims/sheet.png");
    // This must happen before the animation is asked for. The name has to match the one its load
    // puts together, "?noqueue" included, or the animation would get an ordinary sheet and the
    // wait further down would never end.
    manager->RegisterAsset("user:anims/sheet.png?noqueue", sheet, false);
    auto texture = TAnimatedTexture::Get("user:anims/restored.xml");
    ASSERT_TRUE(texture);
    // From here the order is fixed: the first load has read its pixels, the device is restored,
    // and only then may the load return. If the load ran on this thread it would wait for a signal
    // that only this thread gives.
    sheet->loading.get_future().wait();
    manager->RestoreAll(); // a display-mode change while the loader loads the sheet
    sheet->restored.set_value();
    EXPECT_EQ(texture->GetFrameCount(), 1);
    EXPECT_EQ(texture->GetLoadState(), kLoaded);
    EXPECT_EQ(texture->GetSheet(), sheet);
    // One load was sent back by the restore and one was made again by the animation. A count of 1
    // would mean that the restore had not touched the sheet.
    EXPECT_EQ(sheet->loads.load(), 2);
    texture.reset();
    manager->Service();
}
