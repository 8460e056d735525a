// Skeletal animation, skeletons, skinned meshes and skinned models: sampling and its timing, the
// blend of weighted instances, world matrices in the column convention, CPU skinning, what the
// builders refuse, drawing through the renderer, saving, and the "bend" scene of the z3dwrite tool
// read back from its file.
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/model/MessageConversion.h"
#include "core/model/SubAssetKey.h"
#include "core/model/T3dEffect.h"
#include "core/model/TContainerFile.h"
#include "core/model/TInkingEffect.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TModelLink.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/TToonShadingEffect.h"
#include "core/model/proto/z3dfile.pb.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/TClock.h"
#include "core/system/TThread.h"
#include "tests/support/RendererTest.h"
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/wait.h>

using namespace TS50;

namespace {

// TS_BINARY_DIR has to be a string literal defined by the build, and z3dwrite must be built before
// these tests run, since RunTool starts it as a separate process.
const std::string kTool = std::string(TS_BINARY_DIR) + "/bin/z3dwrite";

// Uses EXPECT, so a mismatch is recorded and the caller goes on. A tolerance of 0 asks for exact
// equality, which the save and load tests use. Failures are reported at these lines rather than at
// the call, so loops over cases need SCOPED_TRACE to tell which case failed.
void ExpectNear(const TVec3& actual, const TVec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Element by element with a fixed tolerance. A failure prints its row and column, which tells a
// wrong translation (column 3 in the column convention) from a wrong rotation.
void ExpectNear(const TMat4& actual, const TMat4& expected) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual[row][column], expected[row][column], 1e-5f) << row << "," << column;
}

// A translation in the column convention.
TMat4 Moved(float x, float y, float z) {
    // A new TMat4 is the identity, so only the last column has to be filled in. The renderer's
    // matrices keep the translation in row 3 instead, which is why the model tests transpose this
    // result before multiplying it with a world matrix.
    TMat4 m;
    m[0][3] = x, m[1][3] = y, m[2][3] = z;
    return m;
}

TQuat AboutZ(float degrees) {
    // A quaternion holds half the angle, so degrees times pi / 360 goes straight to half the turn
    // in radians. For 90 degrees that is 0.785, giving z = w = 0.7071.
    const float half = degrees * 3.14159265f / 360.0f;
    return TQuat(0, 0, std::sin(half), std::cos(half));
}

// A channel whose key k has the translation (k, 0, 0), no rotation and scale 1.
TBoneChannel Keys(const char* node, int count) {
    TBoneChannel channel;
    channel.nodeName = node;
    for (int k = 0; k < count; ++k) {
        channel.rotations.push_back(TQuat(0, 0, 0, 1));
        // With x equal to the key's index, a sampled x reads directly as a position in keys: 1.5
        // means halfway between key 1 and key 2. The three lists grow together, so the channel
        // meets the rule that no list may be shorter than the rotations.
        channel.translations.push_back(TVec3(static_cast<float>(k), 0, 0));
        channel.scales.push_back(TVec3(1, 1, 1));
    }
    return channel;
}

// One key for a node: a pose held at every time.
std::shared_ptr<TSkeletalAnimation> Pose(const char* node, const TQuat& rotation, const TVec3& translation,
                                         const TVec3& scale = TVec3(1, 1, 1)) {
    // The channel is addressed by node name, not by joint name; skeletons in these tests that give
    // the two different values must be posed through the node name.
    TBoneChannel channel;
    channel.nodeName = node;
    channel.rotations = {rotation};
    channel.translations = {translation};
    channel.scales = {scale};
    return TSkeletalAnimation::Create("pose", {channel}, 1.0f);
}

// An instance on a clock that stands still, at a time and a weight.
std::shared_ptr<TAnimationInstance> Play(const std::shared_ptr<TAnimation>& animation, float seconds,
                                         float weight = 1.0f) {
    // Each instance gets a clock of its own that nothing here advances, so the time set below is
    // still the time when a skeleton or a model samples it.
    auto instance = std::make_shared<TAnimationInstance>(animation, TClock::Create());
    instance->SetTime(seconds);
    instance->SetWeight(weight);
    return instance;
}

// Right only for column convention matrices such as a bone's world transform. A matrix taken from
// the renderer has its translation in row 3 and would give zeros here.
TVec3 TranslationOf(const TMat4& columnMatrix) {
    return TVec3(columnMatrix[0][3], columnMatrix[1][3], columnMatrix[2][3]);
}

// A mesh that notes the renderer's world matrix whenever it is drawn.
class TProbeMesh : public TMesh {
public:
    explicit TProbeMesh(const str& name) : TMesh(name) {}
    // Takes a copy at the moment of drawing, because the renderer's matrix changes with the next
    // entry and is put back after the model. There must be a renderer instance when this runs.
    void Draw() override { worlds.push_back(TRenderer::PeekInstance()->CopyWorldMatrix()); }
    // No indices and no vertices: the probe stands in a model's mesh list like a real mesh but has
    // no geometry to offer.
    const uint16_t* GetIndices() const override { return nullptr; }
    int GetIndexCount() const override { return 0; }
    const TLitVertex* GetLitVertices() const override { return nullptr; }
    const TColorVertex* GetColoredVertices() const override { return nullptr; }
    int GetVertexCount() const override { return 0; }

    // One matrix per Draw call, in drawing order. A probe shared by several entries or models
    // collects them all in this one list, so tests index it by the order of the draws.
    std::vector<TMat4> worlds;
};

// The recording renderer with an asset manager that knows containers, and a user folder.
class SkeletalTest : public support::RendererTest {
protected:
    // The base set-up comes first, as the rest builds on it. TearDown goes the other way round:
    // the manager is released, the file index cleared, and the base torn down last.
    void SetUp() override {
        support::RendererTest::SetUp();
        RegisterCurrentThread();
        folder.MountEngineFolders();
        // Cleared here and again in TearDown, so that files indexed in one test's folder are not
        // looked up by the next test, whose folder differs.
        ClearFileIndex();
        manager = std::make_unique<TAssetManager>();
        TModelLink::RegisterAssetTypes(*manager);
        // RunTool writes its files into this folder through a plain path, and the tests load them
        // back as "user:models/...". The shell command does not create the folder, so it has to
        // exist beforehand.
        std::filesystem::create_directories(folder / "user" / "models");
    }
    void TearDown() override {
        manager.reset();
        ClearFileIndex();
        support::RendererTest::TearDown();
    }

    // Answers the tool's exit code, so 0 means the file was written. A run ended by a signal, or
    // one that could not be started at all, gives -1.
    int RunTool(const std::string& scene, const std::string& name) {
        const std::string path = (folder / "user" / "models" / name).string();
        // The quotes keep a path with spaces in one piece. The tool's error output is dropped, so
        // a failing run shows itself only by its exit code.
        const int status = std::system((kTool + " " + scene + " '" + path + "' 2>/dev/null").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::unique_ptr<TAssetManager> manager;
};

using AnimationTest = SkeletalTest;
using SkeletonTest = SkeletalTest;
using SkinTest = SkeletalTest;
using ModelTest = SkeletalTest;

// A skin of one lit vertex per entry of `influences` (vertex i at (i, 0, 0), normal +z) over the
// bones of a skeleton of `bones` bones named j0, j1, ... (bind matrices the identity).
std::shared_ptr<TSkinMesh> SkinOver(int bones, std::vector<TSkinVertex> influences) {
    std::vector<TLitVertex> vertices;
    for (size_t i = 0; i < influences.size(); ++i)
        vertices.push_back(TLitVertex{static_cast<float>(i), 0, 0, 0, 0, 1, 0.25f, 0.75f});
    // One index is enough however many vertices there are: skinning runs over the vertices and
    // their influence records, not over the indices.
    auto source = TMeshImpl::Create("source", std::move(vertices), {0}, Gfx::PT_POINTLIST);
    // These names are what ties the skin to a skeleton: SkeletonMoving names its joints j0, j1,
    // ... in the same way. A bone whose name finds no joint would stay in its bind pose.
    std::vector<str> names;
    for (int b = 0; b < bones; ++b)
        names.push_back(str::Printf("j%d", b));
    return TSkinMesh::Create("skin", source, std::move(influences), std::vector<TMat4>(bones), names);
}

// A flat skeleton of roots j0, j1, ..., bone b moved by moves[b].
std::shared_ptr<TSkeleton> SkeletonMoving(const std::vector<TVec3>& moves) {
    // With every bone a root, no parent adds to a bone's world matrix, and with the identity bind
    // matrices of SkinOver a vertex of full weight on bone b moves by exactly moves[b]. The node
    // names differ from the joint names, so a lookup by the wrong one of the two cannot succeed by
    // accident.
    std::vector<TBone> bones;
    for (size_t b = 0; b < moves.size(); ++b)
        bones.emplace_back(str::Printf("j%zu", b), str::Printf("n%zu", b), -1,
                           Moved(moves[b].x, moves[b].y, moves[b].z));
    return TSkeleton::Create("flat", std::move(bones));
}

// Takes at most TSkinVertex::kInfluences pairs, as each pair fills the next slot. The order is
// kept, which matters because a zero weight ends the influences.
TSkinVertex Influences(std::initializer_list<std::pair<uint16_t, float>> list) {
    TSkinVertex v;
    int i = 0;
    for (const auto& [index, weight] : list) {
        v.indices[i] = index;
        v.weights[i] = weight;
        ++i;
    }
    // The unused weights have to be cleared by hand, since a default record carries the weight 1
    // in its first slot. Their indices stay at kNoBone.
    for (; i < TSkinVertex::kInfluences; ++i)
        v.weights[i] = 0;
    return v;
}

} // namespace

// --- Skeletal animation ------------------------------------------------------------------------------

TEST_F(AnimationTest, SampleSpreadsTheKeysEvenlyAndHoldsTheLastOne) {
    // Duration 2 s, 4 keys: 2 keys a second.
    std::shared_ptr<TSkeletalAnimation> walk = TSkeletalAnimation::Create("walk", {Keys("leg", 4)}, 2.0f);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetKeyCount(), 4u);
    // The rate is keys over duration, 4 / 2 = 2, and not the gaps between keys over duration. The
    // last key is therefore reached at 1.5 s and held for the remaining half second.
    EXPECT_FLOAT_EQ(walk->GetFrameRate(), 2.0f);
    // The position in keys is time times rate: 0.75 s gives 1.5, and 1.25 s gives 2.5. At 1.6 s it
    // would be 3.2, past the last key, so key 3 is held, as it is at 2 s and at 5 s. A negative
    // time answers with the first key, and a time that is not a number with the last.
    const struct {
        float time;
        float x; // translation k at key k
    } cases[] = {{0.0f, 0.0f},  {0.5f, 1.0f},  {0.75f, 1.5f},
                 {1.25f, 2.5f}, {1.6f, 3.0f},  {2.0f, 3.0f},
                 {5.0f, 3.0f},  {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 3.0f}};
    for (const auto& c : cases) {
        TQuat rotation;
        TVec3 translation, scale;
        ASSERT_TRUE(walk->Sample("leg", c.time, rotation, translation, scale)) << c.time;
        EXPECT_NEAR(translation.x, c.x, 1e-6f) << c.time;
        EXPECT_EQ(scale.x, 1.0f);
    }
    // A node without a channel: false, the outputs untouched.
    TQuat rotation(1, 2, 3, 4);
    TVec3 translation(5, 6, 7), scale(8, 9, 10);
    EXPECT_FALSE(walk->Sample("arm", 1.0f, rotation, translation, scale));
    EXPECT_EQ(rotation.x, 1.0f);
    ExpectNear(translation, TVec3(5, 6, 7));
}

TEST_F(AnimationTest, TheRateComesFromTheFirstChannelWithMoreThanOneKey) {
    // One key, then ten: both run at 10 keys over 2 s; the single key is held throughout.
    std::shared_ptr<TSkeletalAnimation> wave =
        TSkeletalAnimation::Create("wave", {Keys("still", 1), Keys("busy", 10), Keys("slow", 3)}, 2.0f);
    ASSERT_TRUE(wave);
    // The channel "still" is passed over for having one key, and "busy" gives 10 / 2 = 5. The
    // third channel has no say: by its own 3 keys the rate would be 1.5.
    EXPECT_FLOAT_EQ(wave->GetFrameRate(), 5.0f);
    TQuat rotation;
    TVec3 translation, scale;
    ASSERT_TRUE(wave->Sample("still", 1.3f, rotation, translation, scale));
    EXPECT_EQ(translation.x, 0.0f);
    ASSERT_TRUE(wave->Sample("busy", 0.5f, rotation, translation, scale));
    // 0.5 s at 5 keys a second is position 2.5, halfway between keys 2 and 3.
    EXPECT_NEAR(translation.x, 2.5f, 1e-5f);
    // A channel with fewer keys reaches and holds its last one earlier.
    ASSERT_TRUE(wave->Sample("slow", 0.5f, rotation, translation, scale));
    // The same position 2.5 lies beyond this channel's last index, 2, so that key is answered
    // without blending.
    EXPECT_EQ(translation.x, 2.0f);
    // Single keys everywhere: every time answers key 0, whatever the duration.
    std::shared_ptr<TSkeletalAnimation> pose = TSkeletalAnimation::Create("pose", {Keys("still", 1)}, 0.0f);
    // A duration of 0 is accepted here because a lone key needs no rate; with two keys the same
    // duration is refused.
    ASSERT_TRUE(pose);
    EXPECT_TRUE(pose->Sample("still", 3.0f, rotation, translation, scale));
}

TEST_F(AnimationTest, RotationsTakeTheShorterArcAndNearKeysBlendLinearly) {
    // A quarter turn, despite the name: z = w = 0.7071. Halfway from the identity to it is
    // AboutZ(45).
    const TQuat half = AboutZ(90);
    const struct {
        const char* name;
        TQuat a, b;
        TQuat expected; // at f = 0.5
    } cases[] = {
        {"slerp", TQuat(0, 0, 0, 1), half, AboutZ(45)},
        // q and -q are the same orientation: no turn the long way round.
        {"opposite signs", TQuat(0, 0, 0, 1), TQuat(-half.x, -half.y, -half.z, -half.w), AboutZ(45)},
        // A dot product of 0.995: linear, then normalised.
        {"nearly equal", TQuat(0, 0, 0, 1), TQuat(0, 0, std::sqrt(1 - 0.995f * 0.995f), 0.995f),
         TQuat(0, 0, std::sqrt(1 - 0.995f * 0.995f) / 2, 1.995f / 2)},
    };
    for (const auto& c : cases) {
        TBoneChannel channel = Keys("neck", 2);
        // Only the rotations are replaced, still two of them, so the counts agree with the
        // translations and scales that Keys made.
        channel.rotations = {c.a, c.b};
        std::shared_ptr<TSkeletalAnimation> nod = TSkeletalAnimation::Create("nod", {channel}, 1.0f);
        TQuat rotation;
        TVec3 translation, scale;
        // Two keys over 1 s make 2 keys a second, so 0.25 s falls at position 0.5, the f that the
        // expected values are given for.
        ASSERT_TRUE(nod->Sample("neck", 0.25f, rotation, translation, scale));
        TVec4 expected(c.expected.x, c.expected.y, c.expected.z, c.expected.w);
        // Needed for the third case, whose expected value is the plain average of the two keys,
        // with w = (1 + 0.995) / 2 = 0.9975, and a little shorter than 1. The other two are of
        // unit length already and do not change.
        expected.Normalize();
        // The components are compared as they are, so the sign counts too: for the key with the
        // opposite sign the result has to come out on the first key's side, and minus AboutZ(45),
        // though the same orientation, would fail.
        EXPECT_NEAR(rotation.z, expected.z, 1e-5f) << c.name;
        EXPECT_NEAR(rotation.w, expected.w, 1e-5f) << c.name;
    }
}

// Animations that Sample could not answer without reading past its keys, or without turning a
// number that is not finite into a key index, are refused when built.
TEST_F(AnimationTest, ChannelsShortOfKeysAndUnusableDurationsAreRefusedWithALogLine) {
    // Each list gets a count of its own, so a case can break one rule at a time while the rest of
    // the message stays sound.
    auto message = [](float duration, int rotations, int translations, int scales) {
        TsProtoBuf::SkeletalAnimation m;
        m.set_name("run");
        m.set_duration(duration);
        auto* channel = m.add_channels();
        channel->set_bone_name("leg");
        for (int i = 0; i < rotations; ++i)
            ToMessage(TQuat(0, 0, 0, 1), *channel->add_rotations());
        for (int i = 0; i < translations; ++i)
            ToMessage(TVec3(), *channel->add_translations());
        for (int i = 0; i < scales; ++i)
            ToMessage(TVec3(1, 1, 1), *channel->add_scales());
        return m;
    };
    // Every ordered comparison with a NaN is false, so a check that only asked whether the
    // duration is zero or less would let it through. The infinite duration passes such a check as
    // well, hence a case for each.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The rotations set a channel's key count. The other lists may be longer, as 2 rotations with
    // 3 translations and 4 scales build, but not shorter. A duration matters once a channel has
    // more than one key: 0 builds with one key and is refused with two.
    const struct {
        const char* name;
        TsProtoBuf::SkeletalAnimation message;
        const char* logged; // empty: built
    } cases[] = {
        {"complete", message(1, 3, 3, 3), ""},
        {"more translations and scales", message(1, 2, 3, 4), ""},
        {"one key without duration", message(0, 1, 1, 1), ""},
        {"fewer translations", message(1, 3, 2, 3), "channel leg has 3 rotations but 2 translations"},
        {"fewer scales", message(1, 3, 3, 0), "channel leg has 3 rotations but 3 translations and 0 scales"},
        {"zero duration", message(0, 2, 2, 2), "its keys need a positive duration, not 0"},
        {"negative duration", message(-1, 2, 2, 2), "not -1"},
        {"duration not a number", message(nan, 2, 2, 2), "its keys need a positive duration"},
        {"endless duration", message(infinity, 2, 2, 2), "its keys need a positive duration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing through the test. Remembering its length and cutting there leaves
        // just the lines that this case wrote.
        const size_t before = traceLog.Size();
        std::shared_ptr<TAnimation> built = CreateSkeletalAnimationFromMessage("anims", c.message);
        const std::string logged = traceLog.Text().substr(before);
        if (*c.logged == '\0') {
            EXPECT_TRUE(built);
            EXPECT_EQ(logged, "");
            // Key and name combine to "anims<run>". The three cases that build share this key, so
            // the lookup has to answer with the object just made and not with one from an earlier
            // case.
            EXPECT_EQ(manager->FindAsset("anims<run>"), built);
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(logged.find("TSkeletalAnimation : Animation run refused: "), std::string::npos)
                << logged;
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
    }
}

TEST_F(AnimationTest, SavedAnimationsReadBackKeyForKey) {
    TBoneChannel arm = Keys("arm", 3);
    // Keys 1 and 2 are made unlike their neighbours, so a key that is lost, repeated or put in
    // another place shows up in the comparison below.
    arm.rotations[1] = AboutZ(30);
    arm.scales[2] = TVec3(2, 1, 0.5f);
    std::shared_ptr<TSkeletalAnimation> wave =
        TSkeletalAnimation::Create("wave", {Keys("leg", 2), arm, Keys("leg", 4)}, 1.5f);
    TsProtoBuf::SkeletalAnimation saved;
    wave->SaveToMessage(saved);
    TsProtoBuf::SkeletalAnimation parsed;
    // Goes through the serialized bytes instead of handing the message on, so the values are
    // checked after the same encoding that a file holds.
    ASSERT_TRUE(parsed.ParseFromString(saved.SerializeAsString()));
    EXPECT_EQ(parsed.name(), "wave"); // the plain name
    std::shared_ptr<TAnimation> again = CreateSkeletalAnimationFromMessage("more/anims", parsed);
    // The class test has to hold before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(again && again->IsA(&TSkeletalAnimation::ClassId));
    EXPECT_EQ(manager->FindAsset("more/anims<wave>"), again);
    const auto& loaded = static_cast<TSkeletalAnimation&>(*again);
    EXPECT_EQ(loaded.GetDuration(), 1.5f);
    // Two of the three channels are named "leg". Both have to survive in their places, which is
    // why the comparison goes by index and not by name.
    ASSERT_EQ(loaded.GetChannels().size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        const TBoneChannel& a = wave->GetChannels()[c];
        const TBoneChannel& b = loaded.GetChannels()[c];
        EXPECT_EQ(a.nodeName, b.nodeName);
        ASSERT_EQ(a.KeyCount(), b.KeyCount());
        for (size_t k = 0; k < a.KeyCount(); ++k) {
            EXPECT_EQ(a.rotations[k].z, b.rotations[k].z);
            // Tolerance 0: floats are stored unchanged, so anything but an equal value means a
            // conversion went wrong.
            ExpectNear(a.translations[k], b.translations[k], 0);
            ExpectNear(a.scales[k], b.scales[k], 0);
        }
    }
    // Found as a 3D animation through the cast the skeleton uses.
    EXPECT_EQ(DynamicCastTo3dAnimation(again), again);
}

// An animation that only holds another: its class test answers for the one it holds.
class THolder : public TAnimation {
public:
    // The held asset may be null; the test of the cast uses that for a holder of nothing.
    explicit THolder(std::shared_ptr<TAsset> held) : TAnimation("holder"), m_held(std::move(held)) {}
    // This is the link that a class test follows: a THolder passes IsA for whatever class the
    // asset returned here belongs to.
    std::shared_ptr<TAsset> GetSubAsset() const override { return m_held; }
    float GetDuration() const override { return 1.0f; }

private:
    std::shared_ptr<TAsset> m_held;
};

TEST_F(AnimationTest, TheCastTakesAnObjectOnlyWhenItIsA3dAnimation) {
    std::shared_ptr<TSkeletalAnimation> walk = TSkeletalAnimation::Create("walk", {Keys("leg", 2)}, 1.0f);
    auto holder = std::make_shared<THolder>(walk);
    // The holder says it is one, through what it holds; the cast answers with what it holds.
    EXPECT_TRUE(holder->IsA(&T3dAnimation::ClassId));
    // Shows why IsA alone does not justify a static cast. The holder passes the test without
    // deriving from T3dAnimation, so casting the holder itself would treat it as an object it is
    // not.
    EXPECT_EQ(DynamicCastTo3dAnimation(holder), walk);
    EXPECT_EQ(DynamicCastTo3dAnimation(std::make_shared<THolder>(nullptr)), nullptr);
    EXPECT_EQ(DynamicCastTo3dAnimation(nullptr), nullptr);
}

// --- Skeletons -----------------------------------------------------------------------------------------

TEST_F(SkeletonTest, ANewSkeletonStandsInItsBindPose) {
    // A quarter turn together with a move of 2 along y, so that a product taken in the wrong order
    // puts the wrist somewhere else.
    TMat4 turned = AboutZ(90).ToMatrix();
    turned[0][3] = 0, turned[1][3] = 2;
    std::shared_ptr<TSkeleton> arm =
        TSkeleton::Create("arm", {TBone("shoulder", "s", -1, Moved(1, 0, 0)), TBone("elbow", "e", 0, turned),
                                  TBone("wrist", "w", 1, Moved(0, 3, 0))});
    ASSERT_TRUE(arm);
    const std::vector<TBone>& bones = arm->GetBones();
    // No animation has been applied and no update called: Create has already worked out the world
    // matrices. Each is the parent's world times the bone's own matrix, multiplied from the root
    // outwards.
    ExpectNear(bones[0].GetWorldTransform(), Moved(1, 0, 0));
    ExpectNear(bones[1].GetWorldTransform(), Moved(1, 0, 0) * turned);
    ExpectNear(bones[2].GetWorldTransform(), Moved(1, 0, 0) * turned * Moved(0, 3, 0));
    // The wrist's origin: 2 up, then 3 along the elbow's turned y axis (column convention).
    ExpectNear(TranslationOf(bones[2].GetWorldTransform()), TVec3(1 + 3, 2, 0));
}

TEST_F(SkeletonTest, ParentsOutOfOrderRefuseTheSkeletonAndItsModel) {
    // The second bone has index 1. Its parent must come before it, which leaves 0, or be -1 for a
    // root. 1 would make it its own parent, 2 lies past the end, and -2 is negative without being
    // the root mark. Parents first means that one pass in order finds each parent's world matrix
    // ready.
    const struct {
        int parent; // of the second bone
        bool built;
    } cases[] = {{-1, true}, {0, true}, {1, false}, {2, false}, {-2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        TsProtoBuf::Model model;
        model.set_name("puppet");
        TsProtoBuf::Skeleton* skeleton = model.mutable_skeleton();
        skeleton->set_name("rig");
        auto* root = skeleton->add_bone();
        // The -1 has to be written out: an absent parent index reads as 0, which would make this
        // first bone its own parent.
        root->set_name("root"), root->set_node_id("root"), root->set_parent_index(-1);
        auto* second = skeleton->add_bone();
        second->set_name("arm"), second->set_node_id("arm"), second->set_parent_index(c.parent);
        const size_t before = traceLog.Size();
        EXPECT_EQ(static_cast<bool>(CreateSkeletonFromMessage("", *skeleton)), c.built);
        // The same skeleton inside a model takes the whole model down with it; a model is not
        // built without its skeleton. This adds the TSkinnedModel line to the log that is looked
        // for below.
        EXPECT_EQ(static_cast<bool>(CreateModelFromMessage("m", model)), c.built);
        const std::string logged = traceLog.Text().substr(before);
        if (c.built) {
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_NE(logged.find(
                          str::Printf("Skeleton rig refused: bone 1 (arm) has the parent index %d", c.parent)
                              .CStr()),
                      std::string::npos)
                << logged;
            EXPECT_NE(logged.find("TSkinnedModel : Model puppet refused"), std::string::npos) << logged;
        }
    }
}

TEST_F(SkeletonTest, InstancesBlendByWeightAndUnmovedBonesReturnToTheirBindPose) {
    std::shared_ptr<TSkeleton> rig = TSkeleton::Create(
        "rig", {TBone("root", "root", -1, Moved(0, 5, 0)), TBone("tail", "tail", 0, Moved(0, 1, 0))});
    const TQuat none(0, 0, 0, 1);
    // Weights 1 and 3 over translations 0 and 4: 3; a third instance of weight 0 is never counted.
    rig->ApplyAnimations({Play(Pose("root", none, TVec3(0, 0, 0)), 0, 1.0f),
                          Play(Pose("root", none, TVec3(4, 0, 0)), 0, 3.0f),
                          Play(Pose("root", none, TVec3(100, 0, 0)), 0, 0.0f)});
    // The order is apply, update, then look: applying sets the bones' local poses, and this call
    // carries them down the hierarchy into the world matrices.
    rig->UpdateWorldTransforms();
    // The blend is (1 * 0 + 3 * 4) / (1 + 3) = 3. It replaces the bind matrix instead of adding to
    // it, so y is 0 and not the 5 of the bind pose.
    ExpectNear(rig->GetBones()[0].GetTranslation(), TVec3(3, 0, 0));
    ExpectNear(TranslationOf(rig->GetBones()[0].GetWorldTransform()), TVec3(3, 0, 0));
    // The tail, which no instance moves, hangs from the posed root in its bind pose.
    EXPECT_FALSE(rig->GetBones()[1].IsAnimated());
    // The posed root at (3, 0, 0) plus the tail's own offset of (0, 1, 0).
    ExpectNear(TranslationOf(rig->GetBones()[1].GetWorldTransform()), TVec3(3, 1, 0));

    // q and -q at equal weights sum to zero: the zero quaternion, whose matrix is the identity.
    const TQuat q = AboutZ(60);
    rig->ApplyAnimations(
        {Play(Pose("root", q, TVec3()), 0), Play(Pose("root", TQuat(-q.x, -q.y, -q.z, -q.w), TVec3()), 0)});
    rig->UpdateWorldTransforms();
    // Exactly zero, because equal weights make the two w cancel. Dividing the sum by its length of
    // zero would show here as a NaN.
    EXPECT_EQ(rig->GetBones()[0].GetRotation().w, 0.0f);
    ExpectNear(rig->GetBones()[0].GetWorldTransform(), TMat4());

    // No instance at all: every bone back to its bind pose.
    rig->ApplyAnimations({});
    rig->UpdateWorldTransforms();
    // The pose of the earlier calls leaves nothing behind: an empty list clears it, and the 5
    // along y is back.
    ExpectNear(rig->GetBones()[0].GetWorldTransform(), Moved(0, 5, 0));
}

TEST_F(SkeletonTest, ARootKeepsItsSizeWhileItsChildrenScale) {
    std::shared_ptr<TSkeleton> rig =
        TSkeleton::Create("rig", {TBone("root", "root", -1, TMat4()), TBone("tail", "tail", 0, TMat4())});
    TBoneChannel root = Keys("root", 1), tail = Keys("tail", 1);
    // Both bones ask for the same doubling, so the difference in the results comes from their
    // places in the hierarchy alone.
    root.scales[0] = tail.scales[0] = TVec3(2, 2, 2);
    tail.translations[0] = TVec3(0, 1, 0);
    rig->ApplyAnimations({Play(TSkeletalAnimation::Create("grow", {root, tail}, 1.0f), 0)});
    rig->UpdateWorldTransforms();
    // The root's scale is dropped, and so it does not reach the tail either: with it the tail
    // would sit at y = 2 and be four times its size.
    ExpectNear(rig->GetBones()[0].GetWorldTransform(), TMat4());
    TMat4 doubled = Moved(0, 1, 0);
    // The scale applies before the translation, so the tail grows around its own origin, which
    // stays at y = 1.
    doubled[0][0] = doubled[1][1] = doubled[2][2] = 2;
    ExpectNear(rig->GetBones()[1].GetWorldTransform(), doubled);
}

TEST_F(SkeletonTest, SavedSkeletonsWriteTheirBindPoseAndReadBackAlike) {
    TMat4 turned = AboutZ(40).ToMatrix();
    turned[0][3] = 1, turned[1][3] = 2, turned[2][3] = 3;
    std::shared_ptr<TSkeleton> rig =
        TSkeleton::Create("rig", {TBone("root", "n-root", -1, TMat4()), TBone("a", "n-a", 0, turned),
                                  TBone("b", "n-b", 1, Moved(0, 1, 0))});
    // A pose is not saved.
    rig->ApplyAnimations({Play(Pose("n-a", AboutZ(10), TVec3(9, 9, 9)), 0)});
    TsProtoBuf::Skeleton saved;
    rig->SaveToMessage(saved);
    ASSERT_EQ(saved.bone_size(), 3);
    // The root's -1 differs from the default, so it must be present in the message. Bone 1 can
    // leave its 0 out and still read back the same.
    EXPECT_TRUE(saved.bone(0).has_parent_index());
    EXPECT_EQ(saved.bone(0).parent_index(), -1);
    EXPECT_FALSE(saved.bone(1).has_parent_index()); // 0 is the field's default
    EXPECT_EQ(saved.bone(2).parent_index(), 1);
    std::shared_ptr<TSkeleton> again = CreateSkeletonFromMessage("", saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetName(), str("rig"));
    for (size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(again->GetBones()[b].GetJointName(), rig->GetBones()[b].GetJointName());
        EXPECT_EQ(again->GetBones()[b].GetNodeName(), rig->GetBones()[b].GetNodeName());
        EXPECT_EQ(again->GetBones()[b].GetParentIndex(), rig->GetBones()[b].GetParentIndex());
        // The original is still posed while the copy read back has never been, so this also shows
        // that GetLocalMatrix answers with the bind matrix and not with the pose.
        ExpectNear(again->GetBones()[b].GetLocalMatrix(), rig->GetBones()[b].GetLocalMatrix());
    }
    // A bone without a rotation has the identity for its rotation part.
    TsProtoBuf::Skeleton_Bone bare;
    bare.set_name("x"), bare.set_node_id("x");
    ToMessage(TVec3(4, 5, 6), *bare.mutable_translation());
    ExpectNear(CreateBoneFromMessage(bare).GetLocalMatrix(), Moved(4, 5, 6));
    // An absent parent index means the first bone, not a root.
    EXPECT_EQ(CreateBoneFromMessage(bare).GetParentIndex(), 0);
}

TEST_F(SkeletonTest, OfTwoBonesWithOneNameTheLaterIsFound) {
    std::shared_ptr<TSkeleton> rig = TSkeleton::Create(
        "rig", {TBone("twin", "node", -1, TMat4()), TBone("twin", "node", -1, Moved(1, 0, 0))});
    EXPECT_EQ(rig->FindJoint("twin"), 1);
    EXPECT_EQ(rig->FindNode("node"), 1);
    // Joint names and node names are looked up apart: "node" exists as a node name, yet as a joint
    // it is unknown and gives -1.
    EXPECT_EQ(rig->FindJoint("node"), -1);
}

// --- Skinned meshes ------------------------------------------------------------------------------------

TEST_F(SkinTest, VerticesFollowTheirWeightedBonesAndWeightsAreNotRenormalised) {
    // Bones 3 and 7 of eight move; vertex i sits at (i, 0, 0).
    std::vector<TVec3> moves(8);
    moves[3] = TVec3(0, 4, 0);
    moves[7] = TVec3(0, 0, 8);
    // Each bone carries the vertex to its own place, and the places are summed by weight. Vertex
    // 0: 0.75 * 4 = 3 along y and 0.25 * 8 = 2 along z. Vertex 1: half of (1, 4, 0), since the
    // zero weight cuts off the third influence. Vertex 2: its bones stand still, but 0.4 + 0.4
    // leaves 0.8 * 2 = 1.6, pulled towards the origin. Vertex 3 has no bone and stays.
    const struct {
        const char* name;
        TSkinVertex influences;
        TVec3 expected; // of vertex i, at (i, 0, 0)
    } cases[] = {
        {"two influences", Influences({{3, 0.75f}, {7, 0.25f}}), TVec3(0, 3, 2)},
        // The influences end at the first zero weight.
        {"a zero weight ends them", Influences({{3, 0.5f}, {7, 0}, {7, 0.5f}}), TVec3(0.5f, 2, 0)},
        {"weights summing to 0.8", Influences({{0, 0.4f}, {1, 0.4f}}), TVec3(1.6f, 0, 0)},
        // The default record: no influence, the bind pose.
        {"no influence", TSkinVertex(), TVec3(3, 0, 0)},
    };
    std::vector<TSkinVertex> influences;
    for (const auto& c : cases)
        influences.push_back(c.influences);
    std::shared_ptr<TSkinMesh> skin = SkinOver(8, influences);
    ASSERT_TRUE(skin);
    std::shared_ptr<TSkeleton> flat = SkeletonMoving(moves);
    // Writes the skinned vertices that GetLitVertices answers with below. The skeleton's world
    // matrices are those of its creation, so no update is needed first.
    skin->ApplySkeleton(*flat);
    const TLitVertex* skinned = skin->GetLitVertices();
    ASSERT_NE(skinned, nullptr);
    // Positions shrink where the weights total less than 1, but normals do not: they are expected
    // at unit length even for the vertices whose weights in use add up to 0.5 or 0.8.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectNear(TVec3(skinned[i].x, skinned[i].y, skinned[i].z), cases[i].expected);
        // Moving leaves normals and texture coordinates as they were.
        ExpectNear(TVec3(skinned[i].nx, skinned[i].ny, skinned[i].nz), TVec3(0, 0, 1));
        EXPECT_EQ(skinned[i].u, 0.25f);
    }

    // Saving writes the influences up to the first zero weight, and none for the default record.
    TsProtoBuf::Skin saved;
    skin->SaveToSkinMessage(saved);
    // One record per vertex, the empty one included, because records belong to vertices by their
    // position in the list.
    ASSERT_EQ(saved.vertex_skin_data_size(), 4);
    EXPECT_EQ(saved.vertex_skin_data(0).bone_indices_size(), 2);
    EXPECT_EQ(saved.vertex_skin_data(0).bone_indices(1), 7u);
    EXPECT_EQ(saved.vertex_skin_data(0).weights(1), 0.25f);
    // The half weight on bone 7 behind the zero is not written. It had no effect on the vertex, so
    // the skin read back moves in the same way.
    EXPECT_EQ(saved.vertex_skin_data(1).bone_indices_size(), 1);
    EXPECT_EQ(saved.vertex_skin_data(3).bone_indices_size(), 0);
    std::shared_ptr<TMesh> again = CreateSkinMeshFromMessage("again", saved);
    ASSERT_TRUE(again);
    const auto& reread = static_cast<TSkinMesh&>(*again).GetSkinVertices();
    EXPECT_EQ(reread[0].indices[1], 7);
    // Slots that the file does not fill read back as no bone with weight 0, just as Influences
    // leaves them.
    EXPECT_EQ(reread[0].indices[2], TSkinVertex::kNoBone);
    EXPECT_EQ(reread[0].weights[2], 0.0f);
    // An empty record comes back as the default one: no bone, and the weight 1 in the first slot.
    // That weight keeps the vertex where it is instead of scaling it to the origin.
    EXPECT_EQ(reread[3].indices[0], TSkinVertex::kNoBone);
    EXPECT_EQ(reread[3].weights[0], 1.0f);
}

TEST_F(SkinTest, NormalsTurnWithTheirBonesAndColouredSkinsMoveOnlyTheirPositions) {
    TMat4 turned = AboutZ(90).ToMatrix();
    // With an identity bind matrix for "j0" in the skins below, the bone's world matrix is the
    // whole movement, and the expected values can be worked out from "turned" directly.
    std::shared_ptr<TSkeleton> rig = TSkeleton::Create("rig", {TBone("j0", "n0", -1, turned)});
    // A normal along z stays; one along x turns as the bone does, and stays of unit length.
    auto source =
        TMeshImpl::Create("pair", {TLitVertex{0, 0, 0, 0, 0, 1, 0, 0}, TLitVertex{0, 0, 0, 3, 0, 0, 0, 0}},
                          {0, 1}, Gfx::PT_LINELIST);
    std::shared_ptr<TSkinMesh> lit = TSkinMesh::Create(
        "pairSkin", source, {Influences({{0, 1.0f}}), Influences({{0, 1.0f}})}, {TMat4()}, {"j0"});
    ASSERT_TRUE(lit);
    lit->ApplySkeleton(*rig);
    const TLitVertex* normals = lit->GetLitVertices();
    ExpectNear(TVec3(normals[0].nx, normals[0].ny, normals[0].nz), TVec3(0, 0, 1));
    // The source normal is (3, 0, 0), so a result of length 1 shows that it is normalised after
    // the turn. TransformPoint serves for a direction here because "turned" holds no translation.
    ExpectNear(TVec3(normals[1].nx, normals[1].ny, normals[1].nz), TransformPoint(turned, TVec3(1, 0, 0)));

    std::vector<TColorVertex> colored = {{1, 0, 0, 0xFF336699u, 0.5f, 0.25f}};
    auto dotSource = TMeshImpl::Create("dots", std::move(colored), {0}, Gfx::PT_POINTLIST);
    std::shared_ptr<TSkinMesh> dots =
        TSkinMesh::Create("dotSkin", dotSource, {Influences({{0, 1.0f}})}, {TMat4()}, {"j0"});
    ASSERT_TRUE(dots);
    // A skin offers the kind of vertex its source has, so a coloured one has no lit vertices.
    // Callers have to test for null.
    EXPECT_EQ(dots->GetLitVertices(), nullptr);
    dots->ApplySkeleton(*rig);
    const TColorVertex& moved = dots->GetColoredVertices()[0];
    ExpectNear(TVec3(moved.x, moved.y, moved.z), TransformPoint(turned, TVec3(1, 0, 0)));
    EXPECT_EQ(moved.color, 0xFF336699u);
    EXPECT_EQ(moved.u, 0.5f);
    EXPECT_EQ(moved.v, 0.25f);
    // The source mesh is never changed.
    EXPECT_EQ(dotSource->GetColoredVertices()[0].x, 1.0f);
}

// The palette of a skin is looked up by the skeleton's name; what the skeleton lacks stays still.
TEST_F(SkinTest, BonesTheSkeletonLacksKeepTheirBindPoseWithALogLine) {
    // One vertex hangs on j0 and the other on j1. The skeleton below has just j0, so the first
    // must move and the second must not.
    std::shared_ptr<TSkinMesh> skin = SkinOver(2, {Influences({{0, 1.0f}}), Influences({{1, 1.0f}})});
    std::shared_ptr<TSkeleton> oneBone = TSkeleton::Create("rig", {TBone("j0", "n0", -1, Moved(0, 1, 0))});
    skin->ApplySkeleton(*oneBone);
    EXPECT_EQ(skin->GetLitVertices()[0].y, 1.0f);
    // A missing bone counts as standing still with its full weight. Were it left out of the sum,
    // the vertex would collapse to the origin.
    EXPECT_EQ(skin->GetLitVertices()[1].y, 0.0f);
    EXPECT_EQ(traceLog.Count("TSkinMesh : Skin skin: skeleton rig has no bone j1; it keeps its bind pose"),
              1u);
    skin->ApplySkeleton(*oneBone);
    EXPECT_EQ(traceLog.Count("has no bone"), 1u); // once per skeleton name

    // A later skeleton of the same name with fewer bones than the slots remembered: nothing is read
    // beyond its bones.
    std::shared_ptr<TSkinMesh> wide = SkinOver(2, {Influences({{1, 1.0f}})});
    std::shared_ptr<TSkeleton> two =
        TSkeleton::Create("same", {TBone("j0", "n0", -1, TMat4()), TBone("j1", "n1", -1, Moved(0, 0, 2))});
    std::shared_ptr<TSkeleton> one = TSkeleton::Create("same", {TBone("j0", "n0", -1, TMat4())});
    // This call finds j1 at slot 1 and remembers the slots under the name "same". The second
    // skeleton answers to that name but has a single bone, so the remembered slot 1 must be
    // checked against its bone count before use.
    wide->ApplySkeleton(*two);
    EXPECT_EQ(wide->GetLitVertices()[0].z, 2.0f);
    wide->ApplySkeleton(*one);
    // Back at 0 and not still at 2: each application starts from the source's vertices, so a pose
    // does not pile up on the one before.
    EXPECT_EQ(wide->GetLitVertices()[0].z, 0.0f);
}

// Skins that skinning would read or write outside of are refused, each with its reason; nothing of
// a refused skin is registered, its mesh included.
TEST_F(SkinTest, SkinsThatDoNotHoldTogetherAreRefusedWithALogLine) {
    // The inner lists give the bone indices of one vertex each, so their number can differ from
    // the vertex count. Every weight is 0.2, which is fine, as the weights need not add up to 1.
    auto skinMessage = [](int vertices, std::vector<std::vector<uint32_t>> indices, int names, int binds) {
        TsProtoBuf::Skin skin;
        skin.set_name("s");
        TsProtoBuf::Mesh* mesh = skin.mutable_mesh();
        mesh->set_name("inner");
        for (int i = 0; i < vertices; ++i)
            ToMessage(TVec3(static_cast<float>(i), 0, 0), *mesh->add_vertices()->mutable_position());
        for (const auto& vertex : indices) {
            auto* data = skin.add_vertex_skin_data();
            for (const uint32_t index : vertex) {
                data->add_bone_indices(index);
                data->add_weights(0.2f);
            }
        }
        for (int i = 0; i < names; ++i)
            skin.add_bone_names(str::Printf("b%d", i).CStr());
        for (int i = 0; i < binds; ++i)
            ToMessage(TMat4(), *skin.add_bind_matrices());
        return skin;
    };
    // Starts from a sound message and takes one weight away, leaving two indices with a single
    // weight.
    TsProtoBuf::Skin fewerWeights = skinMessage(1, {{0, 1}}, 2, 2);
    fewerWeights.mutable_vertex_skin_data(0)->mutable_weights()->RemoveLast();
    TsProtoBuf::Skin unknownType = skinMessage(1, {{0}}, 1, 1);
    unknownType.mutable_mesh()->set_vertex_type(TsProtoBuf::VERTEX_RESERVED_3);
    // Each refused case breaks one rule. Vertices, influences and bones are counted from 0 in the
    // reasons: in "influence 1 of vertex 1 names bone 2 of 2" the second vertex asks for a third
    // bone where two exist. Records and vertices must match exactly, so too many records are
    // refused as well as too few.
    const struct {
        const char* name;
        TsProtoBuf::Skin skin;
        const char* reason; // empty: built
    } cases[] = {
        {"sound", skinMessage(2, {{0, 1}, {1}}, 2, 2), ""},
        {"a vertex without influences", skinMessage(2, {{}, {1}}, 2, 2), ""},
        {"five influences", skinMessage(1, {{0, 1, 0, 1, 0}}, 2, 2),
         "vertex 0 has 5 influences, more than 4"},
        {"fewer weights", fewerWeights, "vertex 0 has 2 bone indices but 1 weights"},
        {"fewer records than vertices", skinMessage(3, {{0}, {0}}, 1, 1),
         "it has 2 influence records for 3 vertices"},
        {"more records than vertices", skinMessage(1, {{0}, {0}}, 1, 1),
         "it has 2 influence records for 1 vertices"},
        {"more bind matrices", skinMessage(1, {{0}}, 1, 2), "it has 1 bone names but 2 bind matrices"},
        {"a bone beyond the names", skinMessage(2, {{0}, {0, 2}}, 2, 2),
         "influence 1 of vertex 1 names bone 2 of 2"},
        {"a mesh that builds nothing", unknownType, "its mesh builds nothing"},
        {"a mesh without vertices", skinMessage(0, {}, 1, 1), "its mesh builds nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = traceLog.Size();
        // A folder of its own for each case, since the skins and their meshes are all named alike.
        // With a shared folder an object of the first, sound case could answer the lookups that
        // must find nothing.
        const std::string folderName = std::string("case/") + c.name;
        std::shared_ptr<TMesh> built = CreateSkinMeshFromMessage(folderName.c_str(), c.skin);
        const std::string logged = traceLog.Text().substr(before);
        if (*c.reason == '\0') {
            ASSERT_TRUE(built);
            EXPECT_TRUE(built->IsA(&TSkinMesh::ClassId));
            EXPECT_EQ(manager->FindAsset(MakeSubAssetKey(folderName.c_str(), "s")), built);
            EXPECT_EQ(manager->FindAsset(MakeSubAssetKey(folderName.c_str(), "inner")),
                      static_cast<TSkinMesh&>(*built).GetSource());
            continue;
        }
        EXPECT_FALSE(built);
        EXPECT_NE(logged.find(std::string("TSkinMesh : Skin s refused: ") + c.reason), std::string::npos)
            << logged;
        EXPECT_EQ(manager->FindAsset(MakeSubAssetKey(folderName.c_str(), "s")), nullptr);
        EXPECT_EQ(manager->FindAsset(MakeSubAssetKey(folderName.c_str(), "inner")), nullptr);
    }
    // The constructor's own checks, for skins made in code.
    auto source = TMeshImpl::Create("pair", {TLitVertex{}, TLitVertex{}}, {0, 1}, Gfx::PT_LINELIST);
    // In turn: no source, one record for two vertices, and bone 1 where only bone 0 exists. The
    // last line repeats the third with the index put right and is built, so that index alone was
    // the reason.
    EXPECT_FALSE(TSkinMesh::Create("x", nullptr, {}, {}, {}));
    EXPECT_FALSE(TSkinMesh::Create("x", source, {TSkinVertex()}, {}, {}));
    EXPECT_FALSE(TSkinMesh::Create("x", source, {TSkinVertex(), Influences({{1, 1.0f}})}, {TMat4()}, {"a"}));
    EXPECT_TRUE(TSkinMesh::Create("x", source, {TSkinVertex(), Influences({{0, 1.0f}})}, {TMat4()}, {"a"}));
}

TEST_F(SkinTest, ASkinDrawsItsSourceUntilASkeletonPosesIt) {
    auto triangle =
        TMeshImpl::Create("tri",
                          {TLitVertex{0, 0, 1, 0, 0, -1, 0, 0}, TLitVertex{1, 0, 1, 0, 0, -1, 0, 0},
                           TLitVertex{0, 1, 1, 0, 0, -1, 0, 0}},
                          {0, 1, 2}, Gfx::PT_TRIANGLELIST);
    // The first two vertices hang fully on j0 and the third on no bone; the test looks at the
    // first one.
    std::shared_ptr<TSkinMesh> skin =
        TSkinMesh::Create("tri", triangle, {Influences({{0, 1.0f}}), Influences({{0, 1.0f}}), TSkinVertex()},
                          {TMat4()}, {"j0"});
    // Drawing needs both calls in this order, and they are closed in reverse at the end. The
    // effect has to be set before the skin draws.
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    auto effect = std::make_shared<TEffect>();
    effect->Set3dDefaults();
    renderer->SetEffect(effect);
    // Draws the skin once and reads the first vertex as the device received it, which tests what
    // is really drawn and not just what the skin answers when asked.
    auto xOfFirstVertex = [&]() {
        device->ClearCalls();
        skin->Draw();
        // Draws are collected in the cache. Without the flush the recorded calls would be looked
        // at before the vertices have been passed on.
        renderer->GetDrawCache().Flush();
        const std::vector<TGfxCall> draws = Draws();
        EXPECT_EQ(draws.size(), 1u);
        TLitVertex first{};
        // The recorded data is raw bytes that begin with the first vertex. The count above is an
        // EXPECT, which does not stop the test, so an empty list has to be guarded against here.
        if (!draws.empty()) std::memcpy(&first, draws[0].data.data(), sizeof(first));
        return first.x;
    };
    EXPECT_EQ(xOfFirstVertex(), 0.0f);
    // The skeleton is a temporary, gone when this line ends. The skin still draws the pose
    // afterwards because it keeps the moved vertices and not the skeleton.
    skin->ApplySkeleton(*SkeletonMoving({TVec3(5, 0, 0)}));
    EXPECT_EQ(xOfFirstVertex(), 5.0f);
    renderer->End3d();
    renderer->EndDraw();
}

// --- Models --------------------------------------------------------------------------------------------

TEST_F(ModelTest, AModelKeepsTheEntriesWhoseMeshesItsFileRegistered) {
    TsProtoBuf::Mesh mesh;
    TMeshImpl::Create("hull", {TLitVertex{}}, {0}, Gfx::PT_POINTLIST)->SaveToMessage(mesh);
    // Registers the mesh under "ships/sloop" before the model is made. The model finds its meshes
    // by that key and their names, so the order matters, and both must use the same key.
    std::shared_ptr<TMesh> hull = CreateMeshFromMessage("ships/sloop", mesh);
    TsProtoBuf::Model message;
    message.set_name("sloop");
    // A name is enough: a skeleton without bones still builds, while a model without a skeleton
    // does not.
    message.mutable_skeleton()->set_name("rig");
    auto* first = message.add_mesh_data();
    first->set_mesh_name("hull");
    first->set_bone_name("mast");
    T3dEffect().SaveToMessage(*first->mutable_effect());
    message.add_mesh_data()->set_mesh_name("sail"); // nothing of that name
    auto* third = message.add_mesh_data();
    third->set_mesh_name("hull");
    third->set_flag(true);

    std::shared_ptr<TModel> model = CreateModelFromMessage("ships/sloop", message);
    ASSERT_TRUE(model && model->IsA(&TSkinnedModel::ClassId) && model->IsA(&TModelImpl::ClassId));
    EXPECT_EQ(manager->FindAsset("ships/sloop<sloop>"), model);
    EXPECT_EQ(model->GetLoadState(), kLoaded);
    TModel::TMeshDataList& list = model->GetMeshDataList();
    // Three entries in the message, two in the model: "sail" is dropped and the others keep their
    // order. The model itself is still built.
    ASSERT_EQ(list.Size(), 2);
    const TModel::TModelMeshData& entry = *list.Begin();
    EXPECT_EQ(entry.mesh, hull);
    EXPECT_EQ(entry.boneName, str("mast"));
    EXPECT_FALSE(entry.flag);
    ASSERT_TRUE(entry.effect);
    EXPECT_STREQ(entry.effect->GetClassName(), "T3dEffect");
    // The first entry of a name, or none.
    EXPECT_EQ(model->FindMeshData("hull"), &*list.Begin());
    EXPECT_EQ(model->FindMeshData("sail"), nullptr);
    // An absent transform is the zero matrix; the identity transform is always the identity.
    EXPECT_EQ(model->GetTransform()[3][3], 0.0f);
    ExpectNear(model->GetIdentityTransform(1, 2), TMat4());
    // Without a skeleton nothing is built.
    message.clear_skeleton();
    EXPECT_FALSE(CreateModelFromMessage("ships/sloop", message));
    EXPECT_FALSE(CreateStaticModelFromMessage("ships/sloop", message));
}

TEST_F(ModelTest, ModelsOfOneSkeletonPoseApartAndHangMeshesFromTheirBones) {
    std::shared_ptr<TSkeleton> rig = TSkeleton::Create(
        "rig", {TBone("root", "root", -1, Moved(0, 0, 0)), TBone("hand", "hand", 0, Moved(2, 0, 0))});
    // One probe serves all three entries of both models, so its list collects six matrices: 0 to 2
    // from the left model and 3 to 5 from the right.
    auto probe = std::make_shared<TProbeMesh>("probe");
    TModel::TMeshDataList list;
    TModel::TModelMeshData held(probe);
    held.boneName = "hand";
    list.PushBack(held);
    TModel::TModelMeshData loose(probe);
    loose.boneName = "no such bone";
    list.PushBack(loose);
    list.PushBack(TModel::TModelMeshData(probe));
    // Both models are given the same skeleton and list. The checks at the end show that each poses
    // a skeleton of its own, so neither disturbs the other or the one handed in.
    TSkinnedModel left("left", rig, list, TMat4());
    TSkinnedModel right("right", rig, list, TMat4());

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    TMat4 before;
    // Row convention: the translation is in row 3. The value differs from the model's own world
    // below, so a matrix that was not put back would be noticed.
    before[3][0] = 7; // what the caller had set
    renderer->SetWorldMatrix(before);
    TMat4 world;
    world[3][1] = 10;
    // The entries change the renderer's world matrix one after another, and Draw has to restore
    // the caller's matrix when it is done.
    left.Draw(left.GetMeshDataList(), {Play(Pose("hand", TQuat(0, 0, 0, 1), TVec3(0, 3, 0)), 0)}, world);
    ExpectNear(renderer->CopyWorldMatrix(), before);
    right.Draw(right.GetMeshDataList(), {}, world);
    renderer->End3d();
    renderer->EndDraw();

    ASSERT_EQ(probe->worlds.size(), 6u);
    // Hung from the posed hand: the bone's world, transposed into the row convention, then the model's.
    ExpectNear(probe->worlds[0], Moved(0, 3, 0).Transpose() * world);
    // An unknown bone, and none, draw in the model's frame.
    ExpectNear(probe->worlds[1], world);
    ExpectNear(probe->worlds[2], world);
    // The other model, drawn without animations, keeps its hand where the skeleton put it.
    ExpectNear(probe->worlds[3], Moved(2, 0, 0).Transpose() * world);
    EXPECT_TRUE(left.GetSkeleton()->GetBones()[1].IsAnimated());
    EXPECT_FALSE(right.GetSkeleton()->GetBones()[1].IsAnimated());
    EXPECT_FALSE(rig->GetBones()[1].IsAnimated());
}

TEST_F(ModelTest, ASavedModelWritesItsSkeletonTransformAndEntries) {
    const TZ3dScene scene = MakeZ3dScene("bend");
    TModel& inked = *scene.models[0];
    TsProtoBuf::Model saved;
    inked.SaveToMessage(saved);
    EXPECT_EQ(saved.name(), "inked");
    EXPECT_EQ(saved.skeleton().bone_size(), 2);
    EXPECT_EQ(saved.skeleton().bone(1).node_id(), "shin");
    // The skeleton is written in its bind pose, the shin 1 above its parent. Tolerance 0 asks for
    // the exact value.
    EXPECT_NEAR(saved.skeleton().bone(1).translation().y(), 1.0f, 0);
    // Worth a check because a transform missing from the message reads back as the zero matrix and
    // not as the identity.
    EXPECT_EQ(saved.transform().row4().w(), 1.0f);
    ASSERT_EQ(saved.mesh_data_size(), 2);
    EXPECT_EQ(saved.mesh_data(0).mesh_name(), "limbSkin");
    EXPECT_TRUE(saved.mesh_data(0).flag());
    // The effect is written with the pass that follows it, so the chain is nested inside the one
    // entry.
    EXPECT_TRUE(saved.mesh_data(0).effect().has_next_pass());
    EXPECT_EQ(saved.mesh_data(1).mesh_name(), "stud");
    EXPECT_EQ(saved.mesh_data(1).bone_name(), "shin");
    EXPECT_FALSE(saved.mesh_data(1).flag());
}

// The tool's "bend" file: every kind of object, read back through the asset manager.
TEST_F(ModelTest, TheBendSceneReadsBackAsTheObjectsBuiltInCode) {
    ASSERT_EQ(RunTool("bend", "limb.z3d"), 0);
    // The same scene built in this process serves as the reference that the objects from the file
    // are compared with.
    const TZ3dScene scene = MakeZ3dScene("bend");
    // With true the file is loaded by the time the call returns, as the state checked next shows;
    // the test with the loader thread passes false to queue its files instead.
    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/limb.z3d", true);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetLoadState(), kLoaded) << LogText();
    EXPECT_EQ(LogText(), "");

    ASSERT_EQ(container->GetAnimations().Size(), 1);
    std::shared_ptr<TAnimation> bend = container->FindAnimation("bend");
    ASSERT_TRUE(bend && bend->IsA(&TSkeletalAnimation::ClassId));
    EXPECT_EQ(manager->FindAsset("user:models/limb<bend>"), bend);
    EXPECT_EQ(bend->GetDuration(), 1.0f);

    // Plain meshes first, then skins; the skin's own mesh is registered, not collected.
    TContainerFile::TMeshList& meshes = container->GetMeshes();
    ASSERT_EQ(meshes.Size(), 2);
    EXPECT_EQ((*meshes.Begin())->GetName(), str("stud"));
    std::shared_ptr<TMesh> skin = container->FindMesh("limbSkin");
    ASSERT_TRUE(skin && skin->IsA(&TSkinMesh::ClassId));
    EXPECT_EQ(manager->FindAsset("user:models/limb<limbSkin>"), skin);
    // The skin's own mesh can be reached through the asset manager and through the skin, though
    // the container does not list it.
    EXPECT_EQ(manager->FindAsset("user:models/limb<tube>"), static_cast<TSkinMesh&>(*skin).GetSource());
    EXPECT_EQ(container->FindMesh("tube"), nullptr);
    const TSkinMesh& original = *scene.skins[0];
    const TSkinMesh& loaded = static_cast<TSkinMesh&>(*skin);
    // The sizes must agree before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(loaded.GetSkinVertices().size(), original.GetSkinVertices().size());
    for (size_t v = 0; v < loaded.GetSkinVertices().size(); ++v)
        for (int i = 0; i < TSkinVertex::kInfluences; ++i) {
            EXPECT_EQ(loaded.GetSkinVertices()[v].indices[i], original.GetSkinVertices()[v].indices[i]);
            // Compared exactly: the weights are stored as floats, and a rounded one would already
            // be a change to the skin.
            EXPECT_EQ(loaded.GetSkinVertices()[v].weights[i], original.GetSkinVertices()[v].weights[i]);
        }
    EXPECT_EQ(loaded.GetBoneNames(), original.GetBoneNames());
    ExpectNear(loaded.GetPalette()[1].bind, original.GetPalette()[1].bind);

    ASSERT_EQ(container->GetModels().Size(), 2);
    for (const char* name : {"inked", "toon"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<TModel> model = container->FindModel(name);
        ASSERT_TRUE(model && model->IsA(&TSkinnedModel::ClassId));
        EXPECT_EQ(manager->FindAsset(MakeSubAssetKey("user:models/limb", name)), model);
        ASSERT_EQ(model->GetMeshDataList().Size(), 2);
        // Both models refer to the one skin that was loaded, not to copies. Posing either of them
        // therefore rewrites the same vertices.
        EXPECT_EQ(model->FindMeshData("limbSkin")->mesh, skin);
        EXPECT_EQ(model->FindMeshData("stud")->boneName, str("shin"));
        EXPECT_EQ(static_cast<TSkinnedModel&>(*model).GetSkeleton()->GetBones().size(), 2u);
    }
    const std::shared_ptr<TEffect> lit = container->FindModel("inked")->FindMeshData("limbSkin")->effect;
    ASSERT_TRUE(lit && lit->IsA(&T3dEffect::GetTypeTag));
    // The order in the condition matters: the next pass is tested for null before it is asked for
    // its class.
    ASSERT_TRUE(lit->GetNextPass() && lit->GetNextPass()->IsA(&TInkingEffect::GetTypeTag));
    EXPECT_TRUE(
        container->FindModel("toon")->FindMeshData("stud")->effect->IsA(&TToonShadingEffect::GetTypeTag));

    // Posed by the file's animation at its end, the tip of the tube has turned with the shin.
    std::shared_ptr<TModel> inked = container->FindModel("inked");
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    // Drawing with an animation instance is what poses the skeleton and skins the mesh. Time 1 is
    // the animation's full duration, where the last key is held.
    inked->Draw(inked->GetMeshDataList(), {Play(bend, 1.0f)}, TMat4());
    renderer->End3d();
    renderer->EndDraw();
    // The skinned vertices stay in the shared mesh after the draw, so the pose can be read here
    // although the frame is over.
    const TLitVertex* tube = skin->GetLitVertices();
    // The rings take the indices 0 to 39 and the bottom centre 40, so this is 41. It depends on
    // the order in which the tube's vertices are built and has to follow any change there.
    const int tip = 5 * 8 + 1; // the top cap's centre, after the rings and the bottom cap's centre
    ExpectNear(TVec3(tube[tip].x, tube[tip].y, tube[tip].z), TVec3(1, 1, 0), 1e-4f);
}

// The loader thread builds skins, animations, models and their effects while this thread poses and
// draws a model of an earlier file.
TEST_F(ModelTest, BendFilesLoadOnTheLoaderThreadWhileAModelDraws) {
    ASSERT_EQ(RunTool("bend", "first.z3d"), 0);
    // Loaded in full on this thread, so the drawing loop has a finished model before anything is
    // queued.
    std::shared_ptr<TContainerFile> first = TContainerFile::Load("user:models/first.z3d", true);
    ASSERT_TRUE(first && first->GetLoadState() == kLoaded);
    std::shared_ptr<TModel> drawn = first->FindModel("inked");
    std::shared_ptr<TAnimation> bend = first->FindAnimation("bend");
    ASSERT_TRUE(drawn && bend);
    manager->Service(); // the loader thread

    std::vector<std::shared_ptr<TContainerFile>> queued;
    for (int round = 0; round < 6; ++round) {
        // A file name of its own for each round, so that every load has to build its objects and
        // none can be answered by an earlier container.
        ASSERT_EQ(RunTool("bend", "queued" + std::to_string(round) + ".z3d"), 0);
        // With false the call does not wait for the file. The containers are kept in the list, so
        // they stay alive until they are checked below.
        queued.push_back(TContainerFile::Load(str::Printf("user:models/queued%d.z3d", round), false));
    }
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    // The times run from 0 to 0.95 s, giving each frame another pose, so the skin's vertices are
    // rewritten in every frame while the queued files are being built.
    for (int frame = 0; frame < 20; ++frame)
        drawn->Draw(drawn->GetMeshDataList(), {Play(bend, frame / 20.0f)}, TMat4());
    renderer->End3d();
    renderer->EndDraw();
    for (const auto& container : queued) {
        ASSERT_TRUE(container);
        // Nothing above waits for the loader thread, so asking for the models has to give the
        // complete list by itself. The load state is read after that, when it must say loaded.
        EXPECT_EQ(container->GetModels().Size(), 2);
        EXPECT_EQ(container->GetLoadState(), kLoaded);
        std::shared_ptr<TModel> inked = container->FindModel("inked");
        ASSERT_TRUE(inked);
        const std::shared_ptr<TEffect>& lit = inked->FindMeshData("limbSkin")->effect;
        ASSERT_TRUE(lit && lit->GetNextPass());
        EXPECT_STREQ(lit->GetNextPass()->GetClassName(), "TInkingEffect");
    }
    // Read last, after all the containers are complete, so that it covers what loading and drawing
    // may have logged.
    EXPECT_EQ(LogText(), "");
}
