// The COLLADA importer: the document reader's values, sources and accessors; whole documents
// imported into containers (the hand-written skinned quad of tests/data/model, the "bend" scene
// written as .dae and as .z3d and compared, small documents of each pass's cases); and damaged or
// hostile documents, which must import as far as they hold together, say what they refused, and
// never read outside their data (the sanitizers watch that).
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/model/DaeValues.h"
#include "core/model/T3dEffect.h"
#include "core/model/TContainerFile.h"
#include "core/model/TDaeFile.h"
#include "core/model/TDaeImporter.h"
#include "core/model/TDaeSourceTable.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TModelLink.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/Settings.h"
#include "core/system/TClock.h"
#include "core/system/TThread.h"
#include "core/system/XmlText.h"
#include "tests/core/system/HostileXml.h"
#include "tests/support/FramePng.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tools/daewrite/TDaeWriter.h"
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <tinyxml.h>

using namespace TS50;

namespace {

// The fixture is read from the source tree, whose path the build gives as TS_SOURCE_DIR. Tests
// never load it from there: they read its text and write it, whole or edited, into the user folder
// of their own test.
const std::filesystem::path kFixture =
    std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "model" / "skinned-quad.dae";

// Binary mode keeps the line breaks as they are on disk, which matters because some edits below
// search for text that runs over a "\n". A file that cannot be opened gives an empty string and no
// error here.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tolerance is absolute and holds for each component by itself, so with the default a
// difference of 0.00001 passes whether the expected value is 0 or 100.
void ExpectNear(const TVec3& actual, const TVec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Elements are addressed as [row][column], with a translation in column 3. The message after each
// check gives the row and column, since one failed matrix may report several elements.
void ExpectNear(const TMat4& actual, const TMat4& expected, float tolerance = 1e-5f) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual[row][column], expected[row][column], tolerance) << row << "," << column;
}

// The same rotation (a quaternion and its negation are one).
void ExpectSameRotation(const TQuat& a, const TQuat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations. It is 1 for equal ones and -1 when one is the negation of the other, so its
    // absolute value must be 1. Both arguments must have unit length, or the result says nothing
    // about the angle.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// A default TMat4 has to be the identity here, since only the three translation elements are set.
// The result is what a bind or local matrix without rotation must look like: Moved(0.5f, 0, 0) has
// 0.5 at [0][3].
TMat4 Moved(float x, float y, float z) {
    TMat4 m;
    m[0][3] = x, m[1][3] = y, m[2][3] = z;
    return m;
}

TVec3 PositionOf(const TLitVertex& v) {
    return TVec3(v.x, v.y, v.z);
}

TVec3 NormalOf(const TLitVertex& v) {
    return TVec3(v.nx, v.ny, v.nz);
}

// A float source of rows of the named parameters (type float).
std::string Source(const std::string& id, const std::string& values, int rows, const std::string& params) {
    // One pass over the names makes both the param elements and the stride, so the two agree. For
    // "X Y Z" that is three params and a stride of 3; for "W" it is one param and a stride of 1.
    std::string accessor;
    int stride = 0;
    for (size_t at = 0; at < params.size();) {
        // After the last name find returns npos, which the minimum turns into the end of the text;
        // at then passes the size and the loop stops. For "S T" the ends are 1 and 3, and at goes
        // 0, 2, 4.
        const size_t end = std::min(params.find(' ', at), params.size());
        accessor += "<param name=\"" + params.substr(at, end - at) + "\" type=\"float\"/>";
        ++stride;
        at = end + 1;
    }
    // The array's count is counted from the text, so it is right for whatever values are passed.
    // The accessor's count is the caller's rows and is not checked against it.
    int count = 0;
    // Skipping white space before the end test keeps a blank after the last number from being
    // counted as one more, empty value.
    for (std::istringstream in(values); in >> std::ws && !in.eof();) {
        std::string value;
        in >> value;
        ++count;
    }
    // The ids follow a fixed pattern: the source has the id given and its array the same id with
    // "-a", which the accessor refers to. Callers need only the source's id in their inputs.
    return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(count) +
           "\">" + values + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(rows) + "\" stride=\"" + std::to_string(stride) + "\">" + accessor +
           "</accessor></technique_common></source>";
}

// A geometry whose positions are the source "<id>-p", with more sources and its primitives.
std::string Geometry(const std::string& id, const std::string& positions, int rows, const std::string& more,
                     const std::string& primitives) {
    // Primitives passed in must name their positions as "#<id>-v", the vertices element, and not
    // the source "<id>-p" itself. The extra sources stand before the vertices and the primitives.
    return "<geometry id=\"" + id + "\"><mesh>" + Source(id + "-p", positions, rows, "X Y Z") + more +
           "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
           "-p\"/></vertices>" + primitives + "</mesh></geometry>";
}

// The body must be well formed and without a root of its own. What it leaves out, such as the
// asset or the scene, is absent from the document too; several tests count on that.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">" + body + "</COLLADA>";
}

// A user folder, a trace log and an asset manager that knows containers, as the program wires it.
class DaeImportTest : public ::testing::Test {
protected:
    // The file index and the settings are reached without an object, so what an earlier test left
    // in them would be seen by this one; they are cleared before the manager exists. The container
    // types must be registered before a Load, and the textures folder must exist before a test
    // writes an image into it.
    void SetUp() override {
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearFileIndex();
        ClearSettings();
        manager = std::make_unique<TAssetManager>();
        TModelLink::RegisterAssetTypes(*manager);
        std::filesystem::create_directories(folder / "user" / "models" / "textures");
    }
    // The manager goes first, while the mounted folder and the log still exist: these are members
    // and are destroyed only after TearDown. Then the shared state is cleared again for whichever
    // test runs next.
    void TearDown() override {
        manager.reset();
        ClearSettings();
        ClearFileIndex();
    }

    // Writes text as user:models/<name> and loads it, waiting.
    std::shared_ptr<TContainerFile> Load(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before the next line asks for it. An older file of the same name is overwritten.
        std::ofstream(folder / "user" / "models" / name, std::ios::binary) << text;
        return TContainerFile::Load(str("user:models/") + name.c_str(), true);
    }

    // The text of the whole log since the fixture was made, not only of the last load. A test that
    // must know which load wrote a line has to remember the length before it.
    std::string LogText() const { return log.Text(); }

    // The order of these members matters. The log is opened inside the folder and so must come
    // after it, and in destruction the manager goes first, then the log, then the folder.
    support::TTestFolder folder{"dae"};
    support::TTraceLogCapture log{folder / "log"};
    std::unique_ptr<TAssetManager> manager;
};

// Null for a mesh that is not skinned as well as for a null mesh, so callers can use it both as a
// lookup and as a test.
std::shared_ptr<TSkinMesh> AsSkin(const std::shared_ptr<TMesh>& mesh) {
    return std::dynamic_pointer_cast<TSkinMesh>(mesh);
}

// The influences of a skin vertex as (bone index, weight) pairs, up to the first weight of 0.
std::vector<std::pair<int, float>> InfluencesOf(const TSkinVertex& v) {
    // The loop must also stop at kInfluences, since a vertex with every slot in use has no weight
    // of 0 to end it. A vertex without a bone still gives one pair: its weight is 1 and its index
    // is not that of any bone.
    std::vector<std::pair<int, float>> list;
    for (int i = 0; i < TSkinVertex::kInfluences && v.weights[i] != 0; ++i)
        list.emplace_back(v.indices[i], v.weights[i]);
    return list;
}

} // namespace

// --- Values, sources and accessors -------------------------------------------------------------------

TEST(DaeValues, AnyWhiteSpaceSeparatesNumbersReadAsCReadsThem) {
    // One and two separated by a space, two and three only by a line break: all four are read.
    EXPECT_EQ(ParseIntList("1 2\n3 4"), (std::vector<int32_t>{1, 2, 3, 4}));
    // Tabs, carriage returns and line breaks all separate, in any number, and a leading plus sign
    // is accepted.
    EXPECT_EQ(ParseIntList("  7\t-8\r\n+9  "), (std::vector<int32_t>{7, -8, 9}));
    // A run that only starts as a number gives that start: "12abc" is 12. One that is no number at
    // all gives 0 and still takes its place in the list, so the values after it keep their
    // positions.
    EXPECT_EQ(ParseIntList("12abc x"), (std::vector<int32_t>{12, 0}));
    // Values too large for 32 bits stop at the nearest limit and do not wrap round to some small
    // number that would pass as a valid index.
    EXPECT_EQ(ParseIntList("99999999999 -99999999999"), (std::vector<int32_t>{INT32_MAX, INT32_MIN}));
    EXPECT_TRUE(ParseIntList(nullptr).empty());
    // The last argument scales each value: 15 becomes 30, -2 becomes -4 and 0.25 becomes 0.5. The
    // word that is no number reads as 0. Ten values were allowed, but the text has only four.
    EXPECT_EQ(ParseFloatList("1.5e1\t-2\n.25 abc", 10, 2.0f), (std::vector<float>{30.0f, -4.0f, 0.5f, 0.0f}));
    // At most count values; fewer when the text runs out, nothing read past it.
    EXPECT_EQ(ParseFloatList("1 2 3", 2, 1.0f), (std::vector<float>{1.0f, 2.0f}));
    // The count comes from the document and can be anything, so the size of the result follows the
    // text: two numbers give two values even where a thousand million are announced.
    EXPECT_EQ(ParseFloatList("1 2", 1000000000, 1.0f).size(), 2u);
    // 1e39 is beyond the largest float, about 3.4e38, and reads as infinity, unlike integers,
    // which stop at their limit. Code that uses such values must expect it.
    EXPECT_TRUE(std::isinf(ParseFloatValue("1e39")));
    EXPECT_EQ(ParseIntValue(" 42 "), 42);
}

TEST(DaeValues, NamesAreWholeRunsHoweverLongAndAShortListFails) {
    // A name of 64 characters would show any fixed buffer that cuts names short.
    const std::string longName(64, 'j');
    std::vector<str> names;
    EXPECT_TRUE(ParseNameList(("a\tb\n" + longName).c_str(), 3, names));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(std::string(names[2].CStr()), longName);
    // A list that is too short gives false but keeps the names it found. The size of 2 also shows
    // that the three names of the call before were replaced and not added to.
    EXPECT_FALSE(ParseNameList("a b", 3, names));
    EXPECT_EQ(names.size(), 2u);
}

TEST(DaeValues, MatricesReadRowByRowScalingTheirTranslationAndShortOnesKeepTheIdentity) {
    bool complete = false;
    // The scale touches only the fourth number of each of the first three rows: 10, 20 and 30
    // become 5, 10 and 15. The diagonal 1, 2, 3 and the last row stay as written.
    const TMat4 m = ParseMatrix("1 0 0 10  0 2 0 20  0 0 3 30  0 0 0 1", 0.5f, &complete);
    EXPECT_TRUE(complete);
    ExpectNear(m, TMat4(1, 0, 0, 5, 0, 2, 0, 10, 0, 0, 3, 15, 0, 0, 0, 1));
    // Four numbers fill the first row and the other rows stay those of the identity. The flag was
    // true from the call before, so finding it false shows that it is written on both outcomes.
    const TMat4 shortOne = ParseMatrix("2 0 0 4", 1.0f, &complete);
    EXPECT_FALSE(complete);
    ExpectNear(shortOne, TMat4(2, 0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(DaeValues, ParameterTypesCountTheirComponentsWithoutRegardToCase) {
    // The digits after the type's name give the count: 7 for "float7", 3 x 4 = 12 for "float3x4".
    // A type without digits counts as one component, and so do an unknown and an empty one.
    const std::pair<const char*, int> cases[] = {{"float4x4", 16}, {"FLOAT3", 3}, {"IdRef", 1},
                                                 {"float7", 7},    {"int2x2", 4}, {"float3x4", 12},
                                                 {"unknown", 1},   {"", 1}};
    for (const auto& [type, count] : cases)
        EXPECT_EQ(ComponentCount(type), count) << type;
}

TEST_F(DaeImportTest, AccessorsPlaceTheirNamedParametersAndNeverFetchOutsideTheirData) {
    // Each source is one case for the table: a matrix as a single parameter, an unnamed parameter,
    // a missing stride, a count of 0, arrays shorter or longer than announced, and references that
    // lead nowhere. Their order matters, because "own" relies on the array read just before its
    // accessor.
    TiXmlDocument document;
    document.Parse(R"(<sources>
      <source id="matrices"><float_array id="m" count="32">0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
        16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31</float_array><technique_common>
        <accessor source="#m" count="2" stride="16"><param name="T" type="float4x4"/></accessor></technique_common></source>
      <source id="skipping"><float_array id="s" count="8">0 1 2 3 4 5 6 7</float_array><technique_common>
        <accessor source="#s" count="2" stride="4"><param type="float3"/><param name="W" type="FLOAT"/></accessor>
        </technique_common></source>
      <source id="plain"><float_array id="p" count="3">5 6 7</float_array><technique_common>
        <accessor source="#p" count="3"><param name="V" type="float"/></accessor></technique_common></source>
      <source id="none"><float_array id="n" count="3">5 6 7</float_array><technique_common>
        <accessor source="#n" count="0"><param name="V" type="float"/></accessor></technique_common></source>
      <source id="empty"><float_array id="e" count="0"/><technique_common>
        <accessor source="#e" count="2"><param name="V" type="float"/></accessor></technique_common></source>
      <source id="short"><float_array id="h" count="6">1 2 3</float_array><technique_common>
        <accessor source="#h" count="4" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>
        </accessor></technique_common></source>
      <source id="ints"><int_array id="i" count="3">1 2 3 4 5</int_array></source>
      <source id="few"><int_array id="f" count="8">1 2</int_array></source>
      <source id="own"><float_array id="x" count="2">8 9</float_array><technique_common>
        <accessor source="#own" count="2"><param name="V" type="float"/></accessor></technique_common></source>
      <source id="lost"><technique_common><accessor source="#nothing" count="2"/></technique_common></source>
      <source id="backwards"><float_array id="b" count="2">8 9</float_array><technique_common>
        <accessor source="#b" count="2" stride="-1"><param name="V" type="float"/></accessor></technique_common></source>
      <source id="names"><Name_array id="nm" count="3">a b</Name_array></source>
    </sources>)");
    TDaeSourceTable table("doc");
    // Collecting the results by id lets one comparison cover them all and shows every wrong one at
    // once, where a check per source would hide which ones belong together.
    std::map<std::string, bool> results;
    for (const TiXmlElement* s = document.RootElement()->FirstChildElement("source"); s;
         s = s->NextSiblingElement("source"))
        results[s->Attribute("id")] = table.ReadSource(s);
    // True does not mean complete: "short" and "few" have fewer numbers than they announce and are
    // still usable for what they hold. False is for a source that gives nothing to read from, such
    // as a missing array or a negative stride, and for a list of names that is too short.
    EXPECT_EQ(results, (std::map<std::string, bool>{{"matrices", true},
                                                    {"skipping", true},
                                                    {"plain", true},
                                                    {"none", true},
                                                    {"empty", true},
                                                    {"short", true},
                                                    {"ints", true},
                                                    {"few", true},
                                                    {"own", true},
                                                    {"lost", false},
                                                    {"backwards", false},
                                                    {"names", false}}));

    const TDaeFloatAccessor* matrices = table.FindFloatAccessor("matrices");
    ASSERT_TRUE(matrices);
    // A single param of type float4x4 counts as sixteen parameters, so element 15 of row 1 is
    // number 1 x 16 + 15 = 31 of the array.
    EXPECT_EQ(matrices->ParameterCount(), 16);
    EXPECT_EQ(matrices->GetFloat(1, 15), 31.0f);
    // An unnamed float3 moves the next parameter to position 3.
    const TDaeFloatAccessor* skipping = table.FindFloatAccessor("skipping");
    EXPECT_EQ(skipping->GetPositions(), std::vector<int32_t>{3});
    // Row 1 starts at 1 x 4, and the only named parameter is three further on: number 7. It is
    // still parameter 0 to the caller, since unnamed ones are not counted.
    EXPECT_EQ(skipping->GetFloat(1, 0), 7.0f);
    // An accessor without a stride attribute steps by one number per row.
    EXPECT_EQ(table.FindFloatAccessor("plain")->GetStride(), 1);
    EXPECT_EQ(table.FindFloatAccessor("plain")->GetFloat(2, 0), 7.0f);
    // A count of 0 and an array without numbers both leave an accessor without parameters. It
    // exists, so the lookup is not null, and a fetch from it gives 0.
    EXPECT_EQ(table.FindFloatAccessor("none")->ParameterCount(), 0);
    EXPECT_EQ(table.FindFloatAccessor("none")->GetFloat(0, 0), 0.0f);
    EXPECT_EQ(table.FindFloatAccessor("empty")->ParameterCount(), 0);
    EXPECT_EQ(table.FindFloatAccessor("own")->GetFloat(1, 0), 9.0f); // the array read last
    // The count is an upper limit: the five numbers of "i" are cut to three. It is not a size to
    // fill up to: "f" stays at its two numbers although it announces eight.
    EXPECT_EQ(*table.FindIntArray("i"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(*table.FindIntArray("f"), (std::vector<int32_t>{1, 2}));

    // The short array: its rows are what it holds; beyond them, and beyond the accessor's own
    // parameters and rows, fetches read 0 and are reported once.
    const TDaeFloatAccessor* shortOne = table.FindFloatAccessor("short");
    // Three numbers at a stride of 3 make one row, so the four rows announced shrink to one. Loops
    // over the rows can then trust Rows() without looking at the array.
    EXPECT_EQ(shortOne->Rows(), 1);
    EXPECT_EQ(shortOne->GetFloat(0, 1), 2.0f);
    // These leave by different ways: past the data, before the first row, past the two named
    // parameters, past the announced rows, and a row whose product with the stride no longer fits
    // 32 bits. Parameter 2 of row 0 would lie inside the array, which holds a 3 there, but it
    // belongs to no parameter and must read 0.
    for (const auto& [row, parameter] : {std::pair{1, 0}, {-1, 0}, {0, 2}, {4, 0}, {INT_MAX, 1}})
        EXPECT_EQ(shortOne->GetFloat(row, parameter), 0.0f) << row << "," << parameter;
    // Five fetches went outside and the report is asked for twice, yet one line is expected. A
    // damaged mesh could otherwise fill the log with a line for each corner.
    table.ReportOutside(shortOne);
    table.ReportOutside(shortOne);
    EXPECT_EQ(log.Count("source short is read beyond its rows or its data"), 1u) << LogText();
    for (const char* line :
         {"array h holds 3 numbers where its count says 6", "source short announces 4 rows, but",
          "array f holds 2 integers where its count says 8", "reads an array nothing",
          "source backwards has the count 2, stride -1", "array nm holds 2 names where its count"})
        EXPECT_NE(LogText().find(line), std::string::npos) << line << "\n" << LogText();

    // A source read again is not read twice.
    EXPECT_TRUE(table.ReadSource(document.RootElement()->FirstChildElement("source")));
    // The same pointer as before: reading a source again must not replace its accessor, because
    // callers keep pointers to accessors while the table goes on reading.
    EXPECT_EQ(table.FindFloatAccessor("matrices"), matrices);

    // Matrices: the translation scaled; an element the accessor cannot give keeps the identity's,
    // and rows that overlap make no more matrices than their numbers would.
    std::vector<TMat4> read;
    // Row 1 holds the numbers 16 to 31. With a scale of 2 the fourth of each of the first three
    // rows doubles, 19 to 38, 23 to 46 and 27 to 54, while the last row is left alone.
    EXPECT_TRUE(table.ReadMatrices(*matrices, 2.0f, read));
    ASSERT_EQ(read.size(), 2u);
    ExpectNear(read[1], TMat4(16, 17, 18, 38, 20, 21, 22, 46, 24, 25, 26, 54, 28, 29, 30, 31));
    // This accessor gives one parameter and steps by one number, so its three rows cannot be three
    // matrices. Three numbers are enough for only one, of which just the first element, 5, is
    // given; the rest is the identity.
    EXPECT_TRUE(table.ReadMatrices(*table.FindFloatAccessor("plain"), 2.0f, read));
    ASSERT_EQ(read.size(), 1u);
    ExpectNear(read[0], TMat4(5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST_F(DaeImportTest, NumbersReadTheSameWhateverTheProcessLocale) {
    // A locale whose decimal separator is a comma, made for this test (skipped where the machine has
    // no locale sources to make it from).
    const std::string locales = (folder / "locales").string();
    // The locale is compiled into the test's own folder, so nothing is installed on the machine.
    // Where localedef or its sources are missing the command fails and the test is skipped, not
    // failed.
    const std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(("mkdir -p '" + locales + "' && " + make).c_str()) != 0)
        GTEST_SKIP() << "no locale to make";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // The locale belongs to the whole process and would change how later tests read numbers. A
    // destructor puts it back on every way out, including the skip just below and a failed ASSERT.
    struct TRestore {
        ~TRestore() {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
        }
    } restore;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the made locale does not load";
    // Under this locale the dot ends the number, so the C library reads 1. Without this check the
    // test would pass for nothing if the locale had not taken effect.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0); // the locale is in force

    // A reader that used the process locale would stop at the dots and give 1 and -2 here.
    EXPECT_EQ(ParseFloatList("1.5 -2.25e1", 2, 1.0f), (std::vector<float>{1.5f, -22.5f}));
    std::shared_ptr<TContainerFile> container = Load("quad.dae", ReadFile(kFixture));
    ASSERT_TRUE(container && container->FindMesh("quad-geometry"));
    ExpectNear(PositionOf(container->FindMesh("quad-geometry")->GetLitVertices()[1]), TVec3(0.5f, -0.5f, 0));
}

// --- The skinned quad --------------------------------------------------------------------------------

TEST_F(DaeImportTest, TheSkinnedQuadImportsIntoOneModelWithItsSkinEffectAndAnimation) {
    support::FramePng checker;
    checker.width = checker.height = 2;
    checker.pixels = {0xFF9B1B30u, 0xFFE8B64Cu, 0xFFE8B64Cu, 0xFF9B1B30u};
    // The image must be there before the document is loaded. Otherwise the importer logs a missing
    // file, and the check below for an empty log fails.
    ASSERT_TRUE(checker.Write((folder / "user" / "models" / "textures" / "checker.png").string()));
    std::shared_ptr<TContainerFile> container = Load("quad.dae", ReadFile(kFixture));
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetLoadState(), kLoaded) << LogText();
    // TContainerFile::Load makes the object for the file's kind itself; for a .dae name the caller
    // gets a TDaeFile behind the common type.
    EXPECT_TRUE(container->IsA(&TDaeFile::ClassId));
    EXPECT_STREQ(container->GetClassName(), "TDaeFile");
    EXPECT_EQ(LogText(), "");

    // The geometry: four vertices in centimetres, read in meters; T turned into v.
    ASSERT_EQ(container->GetMeshes().Size(), 2);
    auto quad = std::dynamic_pointer_cast<TMeshImpl>(container->FindMesh("quad-geometry"));
    ASSERT_TRUE(quad);
    // Two triangles have six corners, but the two on the shared edge have equal keys, so four
    // vertices are made and the indices 0 and 2 are used twice.
    ASSERT_EQ(quad->GetVertexCount(), 4);
    EXPECT_EQ(std::vector<uint16_t>(quad->GetIndices(), quad->GetIndices() + quad->GetIndexCount()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const TLitVertex* vertices = quad->GetLitVertices();
    ExpectNear(PositionOf(vertices[1]), TVec3(0.5f, -0.5f, 0));
    ExpectNear(NormalOf(vertices[1]), TVec3(0, 0, -1));
    EXPECT_EQ(vertices[2].u, 1.0f);
    EXPECT_EQ(vertices[2].v, 0.0f);

    // The skin: each vertex's influences, heaviest first and adding up to 1; the bind matrices with
    // their translations in meters.
    std::shared_ptr<TSkinMesh> skin = AsSkin(container->FindMesh("quad-skin"));
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetSource(), quad);
    EXPECT_EQ(skin->GetBoneNames(), (std::vector<str>{"left", "right"}));
    // Vertex 1 has the weights 0.6 for joint 1 and 0.2 for joint 0. They add up to 0.8, so they
    // are divided by it: 0.6 / 0.8 = 0.75 and 0.2 / 0.8 = 0.25. The others have one influence,
    // which is 1 in any case.
    const std::vector<std::vector<std::pair<int, float>>> influences = {
        {{0, 1.0f}}, {{1, 0.75f}, {0, 0.25f}}, {{1, 1.0f}}, {{0, 1.0f}}};
    for (size_t i = 0; i < influences.size(); ++i) {
        const auto read = InfluencesOf(skin->GetSkinVertices()[i]);
        // The sizes must agree before the inner loop, which reads both lists at the same place.
        ASSERT_EQ(read.size(), influences[i].size()) << i;
        for (size_t l = 0; l < read.size(); ++l) {
            EXPECT_EQ(read[l].first, influences[i][l].first) << i;
            EXPECT_NEAR(read[l].second, influences[i][l].second, 1e-6f) << i;
        }
    }
    // A bind matrix undoes the joint's rest position: the left joint stands at x = -0.5, so its
    // matrix moves by +0.5, and the right one the other way round. The palette is in the order of
    // the bone names.
    ExpectNear(skin->GetPalette()[0].bind, Moved(0.5f, 0, 0));
    ExpectNear(skin->GetPalette()[1].bind, Moved(-0.5f, 0, 0));

    // One model, named after the scene, its skeleton rooted where the two "skeleton" elements meet.
    ASSERT_EQ(container->GetModels().Size(), 1);
    auto model = std::dynamic_pointer_cast<TSkinnedModel>(container->FindModel("Scene"));
    ASSERT_TRUE(model && model->GetSkeleton());
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    // The common parent counts as a bone besides the two joints. It has no joint name in the
    // document and gets the placeholder NOT_A_BONE, which the skeleton takes as its own name as
    // well.
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(model->GetSkeleton()->GetName(), "NOT_A_BONE");
    EXPECT_EQ(bones[0].GetNodeName(), "Rig");
    EXPECT_EQ(bones[0].GetJointName(), "NOT_A_BONE");
    EXPECT_EQ(bones[2].GetJointName(), "right");
    EXPECT_EQ(bones[2].GetParentIndex(), 0);
    ExpectNear(bones[2].GetLocalMatrix(), Moved(0.5f, 0, 0));
    ASSERT_EQ(model->GetMeshDataList().Size(), 1);
    const TModel::TModelMeshData& entry = *model->GetMeshDataList().Begin();
    // The model refers to the skinned mesh and not to the plain geometry it was made from. The
    // entry's bone name is the id of the node that holds the instance, also for a skin.
    EXPECT_EQ(entry.mesh, skin);
    EXPECT_EQ(entry.boneName, "QuadMesh");
    auto effect = std::dynamic_pointer_cast<T3dEffect>(entry.effect);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetShadeMode(), T3dEffect::kShadeGouraud);
    EXPECT_EQ(effect->GetCullMode(), TEffect::kCullNone);
    EXPECT_EQ(effect->GetMaterial().diffuse.g, 1.0f);
    EXPECT_EQ(effect->GetMaterial().specular.r, 0.2f);
    EXPECT_EQ(effect->GetMaterial().power, 20.0f);
    ASSERT_TRUE(effect->GetTexture());
    // The Windows path in the document leads to the textures folder beside it.
    EXPECT_EQ(std::string(effect->GetTexture()->GetSourceName().CStr()), "user:models/textures/checker.png");
    EXPECT_EQ(effect->GetFilter(), TBasicEffect::kFilterPoint);
    EXPECT_EQ(effect->GetAddressU(), TBasicEffect::kAddressMirror);
    EXPECT_EQ(effect->GetAddressV(), TBasicEffect::kAddressWrap);

    // The animation: one, named "animation", the right joint's keys decomposed.
    ASSERT_EQ(container->GetAnimations().Size(), 1);
    auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(container->FindAnimation("animation"));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->GetDuration(), 1.0f);
    ASSERT_EQ(animation->GetChannels().size(), 1u);
    // Its two keys are spread over the second: half way between them (at 0.25 s) the right joint has
    // turned by 45 degrees about z, the left one stands in its bind pose.
    auto instance = std::make_shared<TAnimationInstance>(animation, TClock::Create());
    // Half way at 0.25 s means that the second key lies at 0.5 s and not at the end of the
    // duration of 1 s.
    instance->SetTime(0.25f);
    // The pose goes onto a second skeleton made from the model's, so the model's own one is left
    // out of it. The world transforms must be updated after the animations are applied, since they
    // are what the checks below read.
    TSkeleton posed(*model->GetSkeleton());
    posed.ApplyAnimations({instance});
    posed.UpdateWorldTransforms();
    // A turn of 45 degrees about z has the cosine on the diagonal and the sine below it, with its
    // negation above. The joint's own offset of 0.5 along x is not turned, because it comes from
    // the parent's space.
    const float c = std::cos(3.14159265f / 4), s = std::sin(3.14159265f / 4);
    ExpectNear(posed.GetBones()[2].GetWorldTransform(),
               TMat4(c, -s, 0, 0.5f, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    ExpectNear(posed.GetBones()[1].GetWorldTransform(), Moved(-0.5f, 0, 0));

    // Every object is registered under the container's key, and the meshes under their own names.
    EXPECT_EQ(manager->FindAsset("user:models/quad<quad-skin>"), skin);
    // The key is the document's path without its extension, followed by the object's name in angle
    // brackets. Geometry can also be found by its bare name, as the last check shows.
    EXPECT_EQ(manager->FindAsset("user:models/quad<Scene>"), model);
    EXPECT_EQ(manager->FindAsset("user:models/quad<animation>"), animation);
    EXPECT_EQ(manager->FindAsset("quad-geometry"), quad);
}

// --- The two importers on one scene -------------------------------------------------------------------

TEST_F(DaeImportTest, TheBendSceneReadsTheSameFromItsDaeAsFromItsZ3d) {
    // Both files are written from the same scene description, so a difference below comes from the
    // writers or the importers and not from the data. The older format serves as the reference.
    TZ3dWriter z3d;
    MakeZ3dScene("bend").WriteTo(z3d);
    std::shared_ptr<TContainerFile> fromZ3d = Load("bend.z3d", z3d.Serialize());
    TDaeWriter dae;
    dae.AddScene(MakeZ3dScene("bend"));
    std::shared_ptr<TContainerFile> fromDae = Load("bend.dae", dae.GetText());
    ASSERT_TRUE(fromZ3d && fromDae);
    ASSERT_EQ(fromZ3d->GetLoadState(), kLoaded);
    ASSERT_EQ(fromDae->GetLoadState(), kLoaded) << LogText();

    // The same vertices drawn in the same order (the importer numbers them by first use).
    auto sameDrawing = [](const TMesh& a, const TMesh& b) {
        // Vertices are compared in the order in which they are drawn, through the indices, so the
        // two meshes may number them differently. An ASSERT in here leaves only the lambda; the
        // test itself goes on.
        ASSERT_EQ(a.GetIndexCount(), b.GetIndexCount());
        for (int k = 0; k < a.GetIndexCount(); ++k) {
            const TLitVertex& va = a.GetLitVertices()[a.GetIndices()[k]];
            const TLitVertex& vb = b.GetLitVertices()[b.GetIndices()[k]];
            ExpectNear(PositionOf(va), PositionOf(vb), 1e-6f);
            ExpectNear(NormalOf(va), NormalOf(vb), 1e-6f);
            EXPECT_NEAR(va.u, vb.u, 1e-6f);
            EXPECT_NEAR(va.v, vb.v, 1e-6f);
        }
    };
    std::shared_ptr<TSkinMesh> skinZ3d = AsSkin(fromZ3d->FindMesh("limbSkin"));
    std::shared_ptr<TSkinMesh> skinDae = AsSkin(fromDae->FindMesh("limbSkin"));
    // These pointers are dereferenced from the next line on, so a mesh that is missing has to end
    // the test here.
    ASSERT_TRUE(skinZ3d && skinDae && fromDae->FindMesh("stud"));
    sameDrawing(*fromZ3d->FindMesh("stud"), *fromDae->FindMesh("stud"));
    sameDrawing(*skinZ3d->GetSource(), *skinDae->GetSource());
    // The palettes are compared entry by entry, and entry b stands for the same bone in both only
    // because the two name lists are equal.
    EXPECT_EQ(skinZ3d->GetBoneNames(), skinDae->GetBoneNames());
    for (size_t b = 0; b < skinZ3d->GetPalette().size(); ++b)
        ExpectNear(skinDae->GetPalette()[b].bind, skinZ3d->GetPalette()[b].bind);

    auto modelZ3d = std::dynamic_pointer_cast<TSkinnedModel>(fromZ3d->FindModel("inked"));
    auto modelDae = std::dynamic_pointer_cast<TSkinnedModel>(fromDae->FindModel("inked"));
    ASSERT_TRUE(modelZ3d && modelDae && modelDae->GetSkeleton());
    const std::vector<TBone>& bonesZ3d = modelZ3d->GetSkeleton()->GetBones();
    const std::vector<TBone>& bonesDae = modelDae->GetSkeleton()->GetBones();
    ASSERT_EQ(bonesZ3d.size(), bonesDae.size());
    for (size_t b = 0; b < bonesZ3d.size(); ++b) {
        EXPECT_EQ(bonesDae[b].GetJointName(), bonesZ3d[b].GetJointName());
        EXPECT_EQ(bonesDae[b].GetNodeName(), bonesZ3d[b].GetNodeName());
        EXPECT_EQ(bonesDae[b].GetParentIndex(), bonesZ3d[b].GetParentIndex());
        ExpectNear(bonesDae[b].GetLocalMatrix(), bonesZ3d[b].GetLocalMatrix());
    }
    // The stud hangs from the shin in both.
    bool studOnShin = false;
    // The entries may come in any order, so the result is gathered over all of them: one entry
    // with both the stud mesh and the shin as its bone is enough.
    for (auto it = modelDae->GetMeshDataList().Begin(); !(it == modelDae->GetMeshDataList().End()); ++it)
        studOnShin |= it->mesh == fromDae->FindMesh("stud") && it->boneName == "shin";
    EXPECT_TRUE(studOnShin);

    // Posed by each file's animation half way through, both skins deform alike.
    std::shared_ptr<TAnimation> bend = fromZ3d->FindAnimation("bend");
    // The two formats differ in this name: the .z3d animation keeps the one it has in the scene,
    // while the one imported from a document is called "animation" whatever it contains.
    std::shared_ptr<TAnimation> animation = fromDae->FindAnimation("animation");
    ASSERT_TRUE(bend && animation);
    EXPECT_EQ(animation->GetDuration(), bend->GetDuration());
    // Each skin is posed through its own file's skeleton and animation, so this runs the whole
    // path of both importers: keys, joint names, bind matrices and weights.
    for (const auto& [model, played, skin] :
         {std::tuple{modelZ3d, bend, skinZ3d}, std::tuple{modelDae, animation, skinDae}}) {
        auto instance = std::make_shared<TAnimationInstance>(played, TClock::Create());
        instance->SetTime(0.6f);
        model->GetSkeleton()->ApplyAnimations({instance});
        model->GetSkeleton()->UpdateWorldTransforms();
        // This writes the deformed positions and normals that GetLitVertices then returns, so the
        // comparison below sees the posed skins and no longer the bind pose.
        skin->ApplySkeleton(*model->GetSkeleton());
    }
    sameDrawing(*skinZ3d, *skinDae);
}

// --- The passes, case by case -----------------------------------------------------------------------

TEST_F(DaeImportTest, PrimitivesDeIndexByTheirKeysIntoEitherLayout) {
    // Row 0 of the normals points along z and row 1 along y; row 0 of the colours is red and row 1
    // blue. The checks below tell by these values which row an index reached.
    const std::string normals = Source("n", "0 0 1  0 1 0", 2, "X Y Z");
    const std::string colours = Source("c", "1 0 0  0 0 1", 2, "R G B");
    const std::string uvs = Source("t", "0.25 0.25  1 1", 2, "S T");
    const std::string quad = "0 0 0  1 0 0  1 1 0  0 1 0";
    // The vertex is at offset 0 and the second input at offset 1, so each corner takes two numbers
    // of "p". The second source follows from the semantic: "n" for NORMAL and "c" for anything
    // else.
    auto inputs = [](const char* second) {
        return std::string("<input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input semantic=\"") +
               second + "\" source=\"#" + (std::string(second) == "NORMAL" ? "n" : "c") + "\" offset=\"1\"/>";
    };
    const struct {
        const char* name;
        std::string geometry;
        int vertices, indices;
        bool lit;
    } cases[] = {
        // Two triangles sharing an edge, one key per corner: four vertices, six indices.
        {"shared edge",
         Geometry("g", quad, 4, normals,
                  "<triangles count=\"2\">" + inputs("NORMAL") +
                      "<p>0 0 1 0 2 0 0 0 2 0 3 0</p></triangles>"),
         4, 6, true},
        // One position with two normals: two vertices.
        {"split by normals",
         Geometry("g", quad, 4, normals,
                  "<triangles count=\"2\">" + inputs("NORMAL") +
                      "<p>0 0 1 0 2 0 0 1 2 0 3 0</p></triangles>"),
         5, 6, true},
        // A normal and a colour: lit vertices, the colour lost.
        {"normal and colour",
         Geometry("g", quad, 4, normals + colours,
                  "<triangles count=\"1\">" + inputs("NORMAL") +
                      "<input semantic=\"COLOR\" source=\"#c\" offset=\"2\"/><p>0 0 0 1 0 0 2 0 "
                      "0</p></triangles>"),
         3, 3, true},
        {"colour",
         Geometry("g", quad, 4, colours,
                  "<triangles count=\"1\">" + inputs("COLOR") + "<p>0 0 1 0 2 1</p></triangles>"),
         3, 3, false},
        // VERTEX and NORMAL sharing offset 0: a vertex is one index, not two.
        {"shared offsets",
         Geometry("g", quad, 4, normals,
                  "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input "
                  "semantic=\"NORMAL\" source=\"#n\" offset=\"0\"/><p>0 1 1 0 1 1</p></triangles>"),
         2, 6, true},
        // A strip's indices are all in its "p", whatever its count says.
        {"strip",
         Geometry("g", quad, 4, normals,
                  "<tristrips count=\"1\">" + inputs("NORMAL") + "<p>0 0 1 0 3 0 2 0</p></tristrips>"),
         4, 4, true},
        // A NORMAL of set 1 is not read, but its index is in each vertex's group.
        {"normal of set 1",
         Geometry("g", quad, 4, normals,
                  "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input "
                  "semantic=\"NORMAL\" source=\"#n\" offset=\"1\" set=\"1\"/><p>0 9 1 9 2 9</p></triangles>"),
         3, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TContainerFile> container =
            Load("prim.dae", Doc("<library_geometries>" + c.geometry + "</library_geometries>"));
        ASSERT_TRUE(container);
        EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
        std::shared_ptr<TMesh> mesh = container->FindMesh("g");
        ASSERT_TRUE(mesh);
        // In "split by normals" the corners are the pairs (0,0) (1,0) (2,0) (0,1) (2,0) (3,0).
        // Only (2,0) comes twice, which leaves five vertices for six indices; with the same normal
        // throughout, (0,0) would repeat as well and four remain.
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
        // A single strip stays a strip, so its four corners are four indices for two triangles.
        // Several strips in one element become a triangle list, as the next test shows.
        EXPECT_EQ(mesh->GetIndexCount(), c.indices);
        // A colour without a normal is the one case here that gives the coloured layout, and then
        // the lit vertices are null. With both, the normal decides.
        EXPECT_EQ(mesh->GetLitVertices() != nullptr, c.lit);
        EXPECT_EQ(container->GetModels().Size(), 0); // geometry without a scene: meshes, no model
        if (std::string(c.name) == "colour") {
            // The colour is packed with alpha in the top byte, then red, green and blue. The
            // source has only R, G and B, and the alpha that is missing reads as 0, not as opaque.
            EXPECT_EQ(mesh->GetColoredVertices()[0].color, 0x00FF0000u); // red, alpha 0
            EXPECT_EQ(mesh->GetColoredVertices()[2].color, 0x000000FFu);
        }
        // With one number per corner, index 1 selects position 1 and normal 1 together, and that
        // normal is (0, 1, 0). Two numbers per corner would make only half as many corners.
        if (std::string(c.name) == "shared offsets")
            ExpectNear(NormalOf(mesh->GetLitVertices()[1]), TVec3(0, 1, 0));
        // Index 9 is past the two normals and would be reported if it were read. Position 2 being
        // right shows that the unread input still counts in the two numbers each corner takes.
        if (std::string(c.name) == "normal of set 1")
            ExpectNear(PositionOf(mesh->GetLitVertices()[2]), TVec3(1, 1, 0));
        // The container has to go before the manager lets its assets go. The next case uses the
        // same file name and the same mesh name "g", and would otherwise meet the old ones.
        container.reset();
        manager->ReleaseAll();
    }

    // Texture coordinates: the lowest set that has a source, v turned over; positions in the unit.
    const std::string doc = Doc(
        "<asset><unit meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset><library_geometries>" +
        Geometry("g", "100 0 0  0 100 0  0 0 100", 3, normals + uvs,
                 "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input "
                 "semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#t\" "
                 "offset=\"2\" set=\"1\"/><p>0 0 0 1 0 1 2 0 1</p></triangles>") +
        "</library_geometries>");
    // One unit is 0.01 meters, so the position 100 becomes 1. The normal 0 0 1 comes out
    // unchanged, which shows that the scale is not applied to it and that Z_UP turns nothing.
    std::shared_ptr<TContainerFile> container = Load("uv.dae", doc);
    ASSERT_TRUE(container && container->FindMesh("g"));
    const TLitVertex* v = container->FindMesh("g")->GetLitVertices();
    ExpectNear(PositionOf(v[0]), TVec3(1, 0, 0));
    ExpectNear(NormalOf(v[0]), TVec3(0, 0, 1));
    // The first corner uses row 0 of the coordinates, 0.25 and 0.25. The u stays, and v is 1 -
    // 0.25 = 0.75, since the document counts it from the other edge.
    EXPECT_EQ(v[0].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.75f);
    // A name another asset already has is registered with "_" after it, then "__".
    std::shared_ptr<TContainerFile> again = Load("uv2.dae", doc);
    // The first container is still held, so its mesh keeps the name "g" and each later one has to
    // give way. Only the registered name changes; inside its own container each mesh is still
    // found as "g".
    std::shared_ptr<TContainerFile> third = Load("uv3.dae", doc);
    EXPECT_EQ(manager->FindAsset("g"), container->FindMesh("g"));
    EXPECT_EQ(manager->FindAsset("g_"), again->FindMesh("g"));
    EXPECT_EQ(manager->FindAsset("g__"), third->FindMesh("g"));
}

TEST_F(DaeImportTest, EveryStripAndFanOfAnElementIsReadAsOneTriangleList) {
    // Seven positions along x; two strips (or fans) of four and three corners.
    const std::string line = "0 0 0  1 0 0  2 0 0  3 0 0  4 0 0  5 0 0  6 0 0";
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/>";
    const struct {
        const char* element;
        std::vector<int> corners; // the x of each corner, triangle by triangle
    } cases[] = {
        // The second triangle of a strip turns the other way: its first two corners swap.
        {"tristrips", {0, 1, 2, 2, 1, 3, 4, 5, 6}},
        {"trifans", {0, 1, 2, 0, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The last "p" has only two corners, which make no triangle, and the count of 2 does not
        // include it. It must be passed over without failing the element.
        const std::string strips = std::string("<") + c.element + " count=\"2\">" + vertex +
                                   "<p>0 1 2 3</p><p>4 5 6</p><p>6 5</p></" + c.element + ">";
        std::shared_ptr<TContainerFile> container =
            Load("strips.dae",
                 Doc("<library_geometries>" + Geometry("g", line, 7, "", strips) + "</library_geometries>"));
        ASSERT_TRUE(container);
        EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
        auto mesh = std::dynamic_pointer_cast<TMeshImpl>(container->FindMesh("g"));
        ASSERT_TRUE(mesh);
        // One mesh has one primitive type, and separate strips cannot be joined in it as they are,
        // so the importer writes their triangles out one by one.
        EXPECT_EQ(mesh->GetPrimitiveType(), Gfx::PT_TRIANGLELIST);
        // Position n has x = n, so a corner's x tells which position it came from, however the
        // importer numbers its vertices. For the strip 0 1 2 3 the second triangle must read 2 1 3
        // to face the same way as the first.
        std::vector<int> corners;
        for (int i = 0; i < mesh->GetIndexCount(); ++i)
            corners.push_back(static_cast<int>(mesh->GetLitVertices()[mesh->GetIndices()[i]].x));
        EXPECT_EQ(corners, c.corners);
        container.reset();
        manager->ReleaseAll();
    }
}

TEST_F(DaeImportTest, PrimitiveElementsLeftUnreadAreNamedAndAGeometryOfNothingElseFails) {
    const std::string quad = "0 0 0  1 0 0  1 1 0  0 1 0";
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/>";
    // A polylist gives the size of each polygon in "vcount", a polygons element has one "p" per
    // polygon. Both describe the same square, so neither is refused for its data, only for its
    // kind.
    const std::string polylist =
        "<polylist count=\"1\">" + vertex + "<vcount>4</vcount><p>0 1 2 3</p></polylist>";
    const std::string polygons = "<polygons count=\"1\">" + vertex + "<p>0 1 2 3</p></polygons>";
    const std::string triangles = "<triangles count=\"1\">" + vertex + "<p>0 1 2</p></triangles>";
    const struct {
        const char* name;
        std::string primitives;
        int state;
        int meshes;
        std::vector<const char*> logged;
    } cases[] = {
        {"polygons alone",
         polylist + polygons,
         kLoadFailed,
         0,
         {"geometry g: a polylist element is not read", "geometry g: a polygons element is not read",
          "its geometry made no mesh"}},
        {"beside triangles",
         triangles + polygons,
         kLoaded,
         1,
         {"geometry g: a polygons element is not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line about the polygons element is expected in both cases. Searching only what was
        // added since this point keeps the second case from finding the line of the first.
        const size_t logged = LogText().size();
        // The scene places the geometry, so a geometry that made no mesh is also noticed at its
        // instance, which the first case expects in the log.
        std::shared_ptr<TContainerFile> container =
            Load("poly.dae", Doc("<library_geometries>" + Geometry("g", quad, 4, "", c.primitives) +
                                 "</library_geometries><library_visual_scenes><visual_scene id=\"s\"><node "
                                 "id=\"n\"><instance_geometry url=\"#g\"/></node></visual_scene></"
                                 "library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>"));
        ASSERT_TRUE(container);
        // An element that is not read costs only itself: the triangles beside it still make a mesh
        // and the file counts as loaded. It fails when nothing is left.
        EXPECT_EQ(container->GetLoadState(), c.state);
        EXPECT_EQ(container->GetMeshes().Size(), c.meshes);
        const std::string log = LogText().substr(logged);
        for (const char* line : c.logged)
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        container.reset();
        manager->ReleaseAll();
    }
}

TEST_F(DaeImportTest, MaterialsBecome3dEffectsWithTheirSamplersAndImages) {
    auto effect = [](const char* id, const std::string& technique, const std::string& params = "") {
        return std::string("<effect id=\"") + id + "\"><profile_COMMON>" + params + "<technique>" +
               technique + "</technique></profile_COMMON></effect>";
    };
    // A texture is reached in steps: the effect names the sampler, the sampler its surface, the
    // surface an image id, and the image its file. Extra sampler settings such as the wrap mode
    // are passed in as text.
    auto sampler = [](const char* sid, const char* image, const std::string& more) {
        return std::string("<newparam sid=\"") + sid + "-surface\"><surface><init_from>" + image +
               "</init_from></surface></newparam><newparam sid=\"" + sid + "\"><sampler2D><source>" + sid +
               "-surface</source>" + more + "</sampler2D></newparam>";
    };
    // The phong and the blinn effect share this text, so a difference between them could come only
    // from how their element is read.
    const std::string spec =
        "<specular><color>0.5 0.5 0.5 1</color></specular><shininess><float>8</float></shininess>";
    const std::string body =
        "<library_images><image id=\"bare\"><init_from>wood.png</init_from></image>"
        "<image id=\"opts\"><init_from>stone.png?mask=x</init_from></image></library_images>"
        "<library_effects>" +
        effect("flat", "<constant><emission><color>0.1 0.2 0.3 1</color></emission></constant>") +
        effect("shiny", "<phong>" + spec + "</phong>") + effect("soft", "<blinn>" + spec + "</blinn>") +
        effect("both",
               "<phong>" + spec + "</phong><lambert><diffuse><color>1 0 0 1</color></diffuse></lambert>") +
        effect("woody", "<lambert><diffuse><texture texture=\"ws\"/></diffuse></lambert>",
               sampler("ws", "bare", "<wrap_s>MIRROR</wrap_s>")) +
        effect("lost", "<lambert><diffuse><texture texture=\"nowhere\"/></diffuse></lambert>") +
        "</library_effects><library_materials>"
        "<material id=\"m-flat\"><instance_effect url=\"#flat\"/></material>"
        "<material id=\"m-shiny\"><instance_effect url=\"#shiny\"/></material>"
        "<material id=\"m-shiny2\"><instance_effect url=\"#shiny\"/></material>"
        "<material id=\"m-soft\"><instance_effect url=\"#soft\"/></material>"
        "<material id=\"m-both\"><instance_effect url=\"#both\"/></material>"
        "<material id=\"m-woody\"><instance_effect url=\"#woody\"/></material>"
        "<material id=\"m-lost\"><instance_effect url=\"#lost\"/></material>"
        "<material id=\"m-none\"><instance_effect url=\"#unknown\"/></material>"
        "</library_materials><library_geometries>" +
        Geometry("g", "0 0 0  1 0 0  0 1 0", 3, "",
                 "<triangles material=\"sym\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-v\" "
                 "offset=\"0\"/><p>0 1 2</p></triangles>") +
        "</library_geometries><library_visual_scenes><visual_scene id=\"s\">";
    // Each name makes one node "n-<material>" that places the same geometry with that material.
    // The last, empty one leaves out bind_material, so its node binds nothing to the symbol the
    // triangles name.
    const char* materials[] = {"m-flat",  "m-shiny", "m-shiny2", "m-soft", "m-both",
                               "m-woody", "m-lost",  "m-none",   ""};
    std::string nodes;
    for (const char* material : materials)
        nodes +=
            std::string("<node id=\"n-") + material + "\"><instance_geometry url=\"#g\">" +
            (*material ? std::string("<bind_material><technique_common><instance_material symbol=\"sym\" "
                                     "target=\"#") +
                             material + "\"/></technique_common></bind_material>"
                       : std::string()) +
            "</instance_geometry></node>";
    std::shared_ptr<TContainerFile> container =
        Load("fx.dae", Doc(body + nodes +
                           "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
                           "url=\"#s\"/></scene>"));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
    std::shared_ptr<TModel> model = container->FindModel("s");
    ASSERT_TRUE(model);
    std::map<std::string, std::shared_ptr<T3dEffect>> effects;
    // The bone name of an entry is the id of its node, which makes it the key for finding a
    // material's effect again.
    for (auto it = model->GetMeshDataList().Begin(); !(it == model->GetMeshDataList().End()); ++it)
        effects[it->boneName.CStr()] = std::dynamic_pointer_cast<T3dEffect>(it->effect);
    // Nodes without an effect are counted too, with null. Looking up a key that is not there would
    // also give null, so this count makes sure that the null checks below speak of entries that
    // exist.
    ASSERT_EQ(effects.size(), 9u);

    // A constant technique gives flat shading and keeps its emission colour; phong gives the
    // smooth mode.
    EXPECT_EQ(effects["n-m-flat"]->GetShadeMode(), T3dEffect::kShadeFlat);
    EXPECT_EQ(effects["n-m-flat"]->GetMaterial().emissive.b, 0.3f);
    EXPECT_EQ(effects["n-m-shiny"]->GetShadeMode(), T3dEffect::kShadeGouraud);
    EXPECT_EQ(effects["n-m-shiny"]->GetMaterial().specular.g, 0.5f);
    EXPECT_EQ(effects["n-m-soft"]->GetMaterial().power, 8.0f);
    EXPECT_EQ(effects["n-m-shiny"], effects["n-m-shiny2"]);        // two materials, one effect
    // The phong element comes first in the text, but the lambert one is taken: the diffuse colour
    // is its red, and the power is 0 and not the 8 of the phong element.
    EXPECT_EQ(effects["n-m-both"]->GetMaterial().diffuse.r, 1.0f); // lambert before phong
    EXPECT_EQ(effects["n-m-both"]->GetMaterial().power, 0.0f);
    const auto& woody = effects["n-m-woody"];
    ASSERT_TRUE(woody->GetTexture());
    EXPECT_EQ(std::string(woody->GetTexture()->GetSourceName().CStr()), "user:models/textures/wood.png");
    // A sampler that gives no filter gets the linear one, and one that gives no wrap_t repeats
    // along V. Only wrap_s was set, so only U is mirrored.
    EXPECT_EQ(woody->GetFilter(), TBasicEffect::kFilterLinear);
    EXPECT_EQ(woody->GetAddressU(), TBasicEffect::kAddressMirror);
    EXPECT_EQ(woody->GetAddressV(), TBasicEffect::kAddressWrap);
    const auto& lost = effects["n-m-lost"];
    // A name that leads to no sampler leaves the effect without a texture. The filter and the
    // address modes then stay unknown and do not take the defaults a found sampler would get.
    EXPECT_FALSE(lost->GetTexture());
    EXPECT_EQ(lost->GetFilter(), TBasicEffect::kFilterUnknown);
    EXPECT_EQ(lost->GetAddressU(), TBasicEffect::kAddressUnknown);
    // A material whose effect does not exist, and a node that binds no material, both give an
    // entry without an effect. The mesh is still part of the model.
    EXPECT_FALSE(effects["n-m-none"]);
    EXPECT_FALSE(effects["n-"]);
    // A missing file is a texture of the expected path, waiting for it; options are not taken from
    // the document.
    EXPECT_NE(LogText().find("there is no file user:models/textures/wood.png"), std::string::npos)
        << LogText();
    // The search text ends with the line break, so a path that still had "?mask=x" after it would
    // not match. No effect uses this image, yet its file is looked for: images are read on their
    // own.
    EXPECT_NE(LogText().find("there is no file user:models/textures/stone.png\n"), std::string::npos)
        << LogText();
    EXPECT_EQ(manager->FindAsset("user:models/textures/wood.png"), woody->GetTexture());
}

TEST_F(DaeImportTest, SkinsKeepTheirFourHeaviestInfluencesOverSkeletonsRootedWhereTheirJointsMeet) {
    // Five positions; the weights 0.1 .. 0.6 and 0.5 (twice), 0.
    const std::string weights = Source("w", "0.1 0.2 0.3 0.4 0.5 0.6 0", 7, "W");
    const std::string joints = "<source id=\"j\"><Name_array id=\"ja\" count=\"7\">a b c d e f g</Name_array>"
                               "<technique_common><accessor source=\"#ja\" count=\"7\"><param name=\"J\" "
                               "type=\"name\"/></accessor></technique_common></source>";
    // Joint i has an inverse bind matrix that moves by -i along x. Each joint has its own value,
    // so a mixed-up order would show in the palette.
    std::string binds = "<source id=\"b\"><float_array id=\"ba\" count=\"112\">";
    for (int i = 0; i < 7; ++i)
        binds += "1 0 0 " + std::to_string(-i) + " 0 1 0 0 0 0 1 0 0 0 0 1 ";
    binds += "</float_array><technique_common><accessor source=\"#ba\" count=\"7\" stride=\"16\"><param "
             "name=\"M\" "
             "type=\"float4x4\"/></accessor></technique_common></source>";
    // Vertex 0: six influences; 1: joints 2 and 5 at 0.5 each; 2: joint -1; 3: none; 4: weights of 0.
    const std::string skin = "<library_controllers><controller id=\"k\"><skin "
                             "source=\"#g\"><bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 "
                             "200 0 0 0 1</bind_shape_matrix>" +
                             joints + binds + weights +
                             "<joints><input semantic=\"JOINT\" source=\"#j\"/><input "
                             "semantic=\"INV_BIND_MATRIX\" source=\"#b\"/></joints>"
                             "<vertex_weights count=\"5\"><input semantic=\"JOINT\" source=\"#j\" "
                             "offset=\"0\"/><input semantic=\"WEIGHT\" "
                             "source=\"#w\" offset=\"1\"/><vcount>6 2 1 0 1</vcount><v>0 0 1 1 2 2 3 3 4 4 5 "
                             "5  2 4 5 4  -1 5  3 6</v>"
                             "</vertex_weights></skin></controller></library_controllers>";
    // Position 0 is used with two normals: both vertices take its influences.
    const std::string geometry =
        "<library_geometries>" +
        Geometry(
            "g", "0 0 0  1 0 0  0 1 0  1 1 0  2 2 0", 5, Source("n", "0 0 1  0 1 0", 2, "X Y Z"),
            "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input "
            "semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><p>0 0 1 0 2 0 0 1 3 0 4 0</p></triangles>") +
        "</library_geometries>";
    // Two skeleton elements naming siblings: the skeleton is rooted at their parent; a node without
    // "sid" is a bone named NOT_A_BONE, one without "id" is left out with everything below it.
    const std::string scene =
        "<library_visual_scenes><visual_scene id=\"s\"><node id=\"top\"><node id=\"hips\"><matrix>1 0 0 0 0 "
        "1 0 0 0 0 "
        "1 0 0 0 0 1</matrix><node id=\"A\" sid=\"a\"/><node id=\"B\" sid=\"b\"><node sid=\"c\"><node "
        "id=\"D\" "
        "sid=\"d\"/></node></node></node></node>"
        "<node id=\"m1\"><instance_controller url=\"#k\"><skeleton>#A</skeleton><skeleton>#B</skeleton>"
        "</instance_controller></node><node id=\"m2\"><instance_controller url=\"#k\"><skeleton>#A</skeleton>"
        "</instance_controller></node></visual_scene></library_visual_scenes><scene><instance_visual_scene "
        "url=\"#s\"/></scene>";
    std::shared_ptr<TContainerFile> container =
        Load("skin.dae", Doc("<asset><unit meter=\"0.01\"/></asset>" + geometry + skin + scene));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
    std::shared_ptr<TSkinMesh> made = AsSkin(container->FindMesh("k"));
    ASSERT_TRUE(made);
    // The corners use the position and normal pairs (0,0) (1,0) (2,0) (0,1) (3,0) (4,0). That
    // makes six vertices from five positions: vertex 3 is position 0 again, and 4 and 5 are
    // positions 3 and 4.
    ASSERT_EQ(made->GetSkinVertices().size(), 6u);
    const auto six = InfluencesOf(made->GetSkinVertices()[0]);
    ASSERT_EQ(six.size(), 4u);
    // The weights of 0.1 and 0.2 are dropped before the rest is scaled, so the divisor is 0.6 +
    // 0.5 + 0.4 + 0.3 = 1.8 and the heaviest becomes 0.333. Dividing by the sum of all six would
    // leave the vertex short of 1.
    const float sum = 0.6f + 0.5f + 0.4f + 0.3f;
    const std::pair<int, float> heaviest[] = {
        {5, 0.6f / sum}, {4, 0.5f / sum}, {3, 0.4f / sum}, {2, 0.3f / sum}};
    for (size_t l = 0; l < 4; ++l) {
        EXPECT_EQ(six[l].first, heaviest[l].first);
        EXPECT_NEAR(six[l].second, heaviest[l].second, 1e-6f);
    }
    // Vertices 0 and 3 are both made from position 0.
    EXPECT_EQ(InfluencesOf(made->GetSkinVertices()[3]), six);
    // Both weights are 0.5, and of two equal ones the later in the document comes first here. The
    // test fixes this order, which a change to the sorting could turn round unnoticed.
    EXPECT_EQ(InfluencesOf(made->GetSkinVertices()[1]),
              (std::vector<std::pair<int, float>>{{5, 0.5f}, {2, 0.5f}}));
    // Joint -1 is no joint of the skin, so the influence is kept without a bone. Its weight of 0.6
    // is the only one and becomes 1.
    EXPECT_EQ(InfluencesOf(made->GetSkinVertices()[2]), (std::vector<std::pair<int, float>>{{0xFFFF, 1.0f}}));
    // These come from position 3, which has no influences, and position 4, whose only weight is 0.
    // Dividing by such a sum is not possible, so both get the index for no bone with the full
    // weight.
    for (const int vertex : {4, 5}) {
        const TSkinVertex& v = made->GetSkinVertices()[vertex];
        EXPECT_EQ(v.indices[0], TSkinVertex::kNoBone);
        EXPECT_EQ(v.weights[0], 1.0f);
    }
    EXPECT_NE(LogText().find("controller k: a vertex's weights do not add up"), std::string::npos)
        << LogText();
    // Bind: (inverse bind with its pose in meters) x (bind shape, its translation in meters).
    ExpectNear(made->GetPalette()[3].bind, Moved(-0.03f, 0, 2.0f));

    auto model = std::dynamic_pointer_cast<TSkinnedModel>(container->FindModel("s"));
    ASSERT_TRUE(model && model->GetSkeleton());
    const std::vector<TBone>& bones = model->GetSkeleton()->GetBones();
    // The bones are hips, A and B. The node "c" has no id and is left out, and D below it goes
    // with it although it has both an id and a sid.
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[0].GetNodeName(), "hips");
    EXPECT_EQ(bones[0].GetJointName(), "NOT_A_BONE");
    EXPECT_EQ(bones[2].GetNodeName(), "B");
    // Both instances of the controller use the one skinned mesh.
    ASSERT_EQ(model->GetMeshDataList().Size(), 2);
    for (auto it = model->GetMeshDataList().Begin(); !(it == model->GetMeshDataList().End()); ++it)
        EXPECT_EQ(it->mesh, made);
    // The geometry and the one skin made from it; the second instance of the controller adds an
    // entry to the model but no mesh.
    EXPECT_EQ(container->GetMeshes().Size(), 2);

    // A node and one of its descendants: the node.
    const std::string nested = std::string(scene).replace(scene.find("<skeleton>#A</skeleton><skeleton>#B"),
                                                          std::strlen("<skeleton>#A</skeleton><skeleton>#B"),
                                                          "<skeleton>#A</skeleton><skeleton>#top");
    std::shared_ptr<TContainerFile> rooted = Load("skin2.dae", Doc(geometry + skin + nested));
    ASSERT_TRUE(rooted);
    auto wider = std::dynamic_pointer_cast<TSkinnedModel>(rooted->FindModel("s"));
    ASSERT_TRUE(wider && wider->GetSkeleton());
    // With "top" named as well, the skeleton starts one level higher and takes in that node
    // besides hips, A and B.
    EXPECT_EQ(wider->GetSkeleton()->GetBones().size(), 4u);
    EXPECT_EQ(wider->GetSkeleton()->GetBones()[0].GetNodeName(), "top");
}

TEST_F(DaeImportTest, AnimationsDecomposeTheMatrixKeysOfTheirNodeChannels) {
    // The accessors take their rows from count and the key array announces 16 numbers per key,
    // whatever the text passed in holds. The ids of the parts all start with the animation's own,
    // so several can stand in one document.
    auto channel = [](const char* id, const char* target, const char* times, int count, const char* keys) {
        return std::string("<animation id=\"") + id + "\"><source id=\"" + id + "-t\"><float_array id=\"" +
               id + "-ta\" count=\"" + std::to_string(count) + "\">" + times +
               "</float_array><technique_common><accessor source=\"#" + id + "-ta\" count=\"" +
               std::to_string(count) +
               "\"><param name=\"T\" type=\"float\"/></accessor></technique_common></source>"
               "<source id=\"" +
               id + "-k\"><float_array id=\"" + id + "-ka\" count=\"" + std::to_string(16 * count) + "\">" +
               keys + "</float_array><technique_common><accessor source=\"#" + id + "-ka\" count=\"" +
               std::to_string(count) +
               "\" stride=\"16\"><param name=\"M\" type=\"float4x4\"/></accessor>"
               "</technique_common></source><sampler id=\"" +
               id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
               "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-k\"/></sampler><channel source=\"#" +
               id + "-s\" target=\"" + target + "\"/></animation>";
    };
    // The matrix doubles x and moves by (1, 2, 3) without turning, so each part of the
    // decomposition has a value of its own to be recognised by.
    const char* scaled = "2 0 0 1  0 1 0 2  0 0 1 3  0 0 0 1";
    const std::string keys3 = std::string(scaled) + " " + scaled + " " + scaled;
    const std::string first =
        "<library_animations>" + channel("a", "Bone1/transform", "0 0.5 1.25", 3, keys3.c_str()) +
        channel("b", "Bone2/matrix", "0 2", 2, (keys3.substr(0, keys3.size() / 3 * 2)).c_str()) +
        channel("c", "Bone3/transform(0)(3)", "0 9", 2, keys3.c_str()) +
        channel("d", "Bone4/translate", "0 9", 2, keys3.c_str()) + "</library_animations>";
    const std::string second =
        "<library_animations>" + channel("e", "Bone5/transform", "0", 1, scaled) + "</library_animations>";
    std::shared_ptr<TContainerFile> container = Load("anim.dae", Doc(first + second));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetLoadState(), kLoaded) << LogText();
    // Each library_animations element makes one animation, and both have the same name; they can
    // be told apart only by their order in the list.
    ASSERT_EQ(container->GetAnimations().Size(), 2);
    std::vector<std::shared_ptr<TSkeletalAnimation>> animations;
    for (auto it = container->GetAnimations().Begin(); !(it == container->GetAnimations().End()); ++it) {
        EXPECT_EQ((*it)->GetName(), "animation");
        animations.push_back(std::dynamic_pointer_cast<TSkeletalAnimation>(*it));
    }
    // The channel to a single element of a matrix and the one to a translate are passed over
    // without failing the file. Only channels that give whole matrices to a node are kept, in
    // document order.
    ASSERT_EQ(animations[0]->GetChannels().size(), 2u);
    EXPECT_EQ(animations[0]->GetChannels()[0].nodeName, "Bone1");
    EXPECT_EQ(animations[0]->GetChannels()[1].nodeName, "Bone2");
    // The longest kept channel sets the duration: Bone1 ends at 1.25 and Bone2 at 2. The two that
    // were passed over reach 9, so they add nothing to it.
    EXPECT_EQ(animations[0]->GetDuration(), 2.0f);
    const TBoneChannel& bone1 = animations[0]->GetChannels()[0];
    ASSERT_EQ(bone1.KeyCount(), 3u);
    // The upper left part is diag(2, 1, 1), so the scale is taken out of it and the identity
    // remains as the rotation; the last column is the translation.
    ExpectNear(bone1.scales[1], TVec3(2, 1, 1));
    ExpectNear(bone1.translations[1], TVec3(1, 2, 3));
    ExpectSameRotation(bone1.rotations[1], TQuat(0, 0, 0, 1));
}

// --- Whole files ------------------------------------------------------------------------------------

TEST_F(DaeImportTest, FilesThatAreNoColladaDocumentsFailWithTheirLineAndAreReadAgainOnANewRequest) {
    // A hundred thousand open elements would exhaust the stack of a parser that calls itself for
    // each level. The expected line shows that the depth is what refuses the document, and not the
    // end tags it lacks.
    std::string deep = "<COLLADA>";
    for (int i = 0; i < 100000; ++i)
        deep += "<node>";
    const struct {
        const char* name;
        std::string text;
        const char* logged;
    } cases[] = {
        {"lower.dae", "<collada/>", "ERROR: Collada File user:models/lower.dae missing 'COLLADA' element."},
        {"empty.dae", "", "ERROR: Collada File user:models/empty.dae has no root element."},
        {"missing.dae", "", "TDaeFile : user:models/missing.dae could not be opened"},
        {"deep.dae", deep,
         "TDaeFile : user:models/deep.dae refused: its elements nest deeper than 512 levels"},
        {"attributes.dae",
         "<COLLADA>" + hostile::ElementWithAttributes(kXmlMaxAttributes + 1, "asset") + "</COLLADA>",
         "TDaeFile : user:models/attributes.dae refused: an element has more than 256 attributes"},
    };
    const std::string good = ReadFile(kFixture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TContainerFile> container;
        // This file must not exist at first, so it is requested without being written. The others
        // go through Load, which writes them.
        if (std::string(c.name) == "missing.dae")
            container = TContainerFile::Load(str("user:models/") + c.name, true);
        else
            container = Load(c.name, c.text);
        // Even a file that cannot be read gives a container, so callers learn of the failure from
        // its state and not from a null pointer.
        ASSERT_TRUE(container);
        // Failed, so that a caller waiting for the load sees it end.
        EXPECT_EQ(container->GetLoadState(), kLoadFailed);
        EXPECT_TRUE(container->GetMeshes().IsEmpty() && container->GetModels().IsEmpty());
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        // Nothing was imported: a new request reads the file again.
        std::ofstream(folder / "user" / "models" / c.name, std::ios::binary) << good;
        // The file under this name is a good one by now. The meshes are asked for before the
        // state, because asking for the contents waits for a load that is still under way.
        container->QueueLoad(false);
        EXPECT_EQ(container->GetMeshes().Size(), 2);
        EXPECT_EQ(container->GetLoadState(), kLoaded);
    }

    // An import that ran is not run again: a partial one answers from its result.
    const std::string partial = Doc("<library_geometries>" +
                                    Geometry("g", "0 0 0", 1, "",
                                             "<triangles count=\"0\"><input semantic=\"VERTEX\" "
                                             "source=\"#g-v\" offset=\"0\"/><p>0 0 0</p></triangles>") +
                                    "</library_geometries>");
    // The document is well formed and its import runs, but the count of 0 leaves the only
    // primitive without indices and so the file without a mesh.
    std::shared_ptr<TContainerFile> failed = Load("partial.dae", partial);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->GetLoadState(), kLoadFailed);
    EXPECT_NE(LogText().find("geometry g: a primitive has no indices"), std::string::npos) << LogText();
    std::ofstream(folder / "user" / "models" / "partial.dae", std::ios::binary) << good;
    // The file on disk is good now, as in the loop above, yet the result does not change: the
    // first import got as far as running. Neither a direct load nor a queued one starts it again.
    EXPECT_FALSE(failed->DoLoad());
    failed->QueueLoad(false);
    EXPECT_TRUE(failed->GetMeshes().IsEmpty());
    EXPECT_EQ(failed->GetLoadState(), kLoadFailed);

    // The textures folder beside the document, whatever it is given.
    TiXmlDocument document;
    document.Parse("<COLLADA/>");
    // The last part of the base is replaced by "textures". A base without a folder gives just that
    // name, with no slash before it.
    const std::pair<const char*, const char*> folders[] = {{"models/ship", "models/textures"},
                                                           {"ship", "textures"}};
    for (const auto& [base, expected] : folders)
        EXPECT_EQ(TDaeImporter(base, document.RootElement(), str()).GetTexturesFolder(), expected);
    // A textures folder passed in wins over the one beside the document, and its closing slash is
    // taken off, so that paths can be built by adding one.
    EXPECT_EQ(TDaeImporter("ship", document.RootElement(), "art/maps/").GetTexturesFolder(), "art/maps");
}

// --- Damaged and hostile documents --------------------------------------------------------------------

namespace {

// What any container must hold to: indices inside their vertices, influences inside their bones.
void ExpectSound(TContainerFile& container) {
    // An ASSERT in here leaves only this function, not the test that called it, so the cases after
    // a bad one still run. The plain meshes are checked for their indices, and the skinned ones
    // for their influences as well.
    for (auto it = container.GetMeshes().Begin(); !(it == container.GetMeshes().End()); ++it) {
        const TMesh& mesh = **it;
        for (int k = 0; k < mesh.GetIndexCount(); ++k)
            ASSERT_LT(mesh.GetIndices()[k], mesh.GetVertexCount());
        std::shared_ptr<TSkinMesh> skin = AsSkin(*it);
        if (!skin) continue;
        for (const TSkinVertex& v : skin->GetSkinVertices())
            for (const auto& [bone, weight] : InfluencesOf(v)) {
                // The index for no bone is meant to lie outside the list of bones and is the one
                // exception. Any other must be below the number of names, since posing uses it to
                // look up a matrix.
                if (bone != TSkinVertex::kNoBone) {
                    ASSERT_LT(static_cast<size_t>(bone), skin->GetBoneNames().size());
                }
            }
    }
}

// The text with its first occurrence of from replaced by to.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    // An edit whose text is not in the fixture fails the test. Otherwise a change to the fixture
    // would leave the case running on an undamaged document without anyone noticing.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST_F(DaeImportTest, HostileDocumentsImportAsFarAsTheyHoldAndSayWhatTheyRefused) {
    const std::string fixture = ReadFile(kFixture);
    auto replaced = [&](const std::string& from, const std::string& to) { return Edited(fixture, from, to); };
    // The accessor announces 70000 rows over an array of three numbers, so the indices below are
    // inside the announced rows, and the limit on the number of vertices is what the case comes
    // to.
    std::string wide =
        "<library_geometries><geometry id=\"wide\"><mesh><source id=\"p\"><float_array id=\"pa\" "
        "count=\"3\">0 0 "
        "0</float_array><technique_common><accessor source=\"#pa\" count=\"70000\" stride=\"3\"><param "
        "name=\"X\" type=\"float\"/></accessor></technique_common></source><vertices id=\"v\"><input "
        "semantic=\"POSITION\" source=\"#p\"/></vertices><trifans count=\"1\"><input semantic=\"VERTEX\" "
        "source=\"#v\" offset=\"0\"/><p>";
    // Each corner has an index of its own and so becomes a vertex of its own: 65537 of them, one
    // more than the 65536 that a 16-bit index can tell apart.
    for (int i = 0; i < 65537; ++i)
        wide += std::to_string(i) + " ";
    wide += "</p></trifans></mesh></geometry></library_geometries>";
    const struct {
        const char* name;
        std::string text;
        const char* logged;
        // Damage to a skin, an animation or single numbers leaves the file loaded with what still
        // holds. It fails where the damage takes away the geometry's only mesh, as a missing
        // normals array or a negative offset does.
        int state;
    } cases[] = {
        {"a count far beyond the data", replaced("count=\"12\">", "count=\"2000000000\">"),
         "array quad-positions-array holds 12 numbers where its count says 2000000000", kLoaded},
        {"an accessor reading rows its array lacks",
         replaced("<accessor source=\"#quad-positions-array\" count=\"4\"",
                  "<accessor source=\"#quad-positions-array\" count=\"2147483647\""),
         "source quad-positions announces 2147483647 rows, but its array holds 4", kLoaded},
        {"an index beyond its source", replaced("<p>0 0 0  1 0 1", "<p>0 0 0  99 0 1"),
         "source quad-positions is read beyond its rows or its data", kLoaded},
        {"a row of -1", replaced("<p>0 0 0  1 0 1", "<p>0 0 0  -1 0 1"),
         "source quad-positions is read beyond its rows or its data", kLoaded},
        {"a reference that names nothing",
         replaced("<skin source=\"#quad-geometry\">", "<skin source=\"#nothing\">"), "", kLoaded},
        {"an accessor of no array", replaced("source=\"#quad-normals-array\"", "source=\"#elsewhere\""),
         "source quad-normals reads an array elsewhere that is not there", kLoadFailed},
        {"fewer keys than times",
         replaced("<accessor source=\"#right-turn-keys-array\" count=\"2\"",
                  "<accessor source=\"#right-turn-keys-array\" count=\"1\""),
         "the channel of node RightBone has 2 times and 1 keys; it keeps 1", kLoaded},
        {"times the accessor cannot give",
         replaced("<accessor source=\"#right-turn-times-array\" count=\"2\">",
                  "<accessor source=\"#right-turn-times-array\" count=\"2\" offset=\"5\">"),
         "the channel of node RightBone has no times", kLoaded},
        {"a joint beyond the joints", replaced("<v>0 0  1 1 0 2", "<v>0 0  7 1 0 2"),
         "controller quad-skin: an influence names a joint beyond its 2 joints", kLoaded},
        {"influences past the end of v", replaced("<vcount>1 2 1 1</vcount>", "<vcount>1 2 1 9</vcount>"),
         "controller quad-skin: v holds fewer indices than vcount asks for", kLoaded},
        {"a negative offset",
         replaced("offset=\"1\"/>\n          <input semantic=\"TEXCOORD\"",
                  "offset=\"-1\"/>\n          <input semantic=\"TEXCOORD\""),
         "geometry quad-geometry: input NORMAL has the offset -1", kLoadFailed},
        {"a short bind shape matrix",
         replaced("<bind_shape_matrix>1 0 0 0  0 1 0 0", "<bind_shape_matrix>1 0 0 0"),
         "controller quad-skin: its bind shape matrix is short of numbers", kLoaded},
        {"weights that are not numbers", replaced(">1 0.6 0.2 1<", ">nan nan 0.2 1<"),
         "controller quad-skin: a vertex's weights do not add up", kLoaded},
        {"a count and an offset whose product passes 63 bits",
         Edited(replaced("<triangles material=\"surface0\" count=\"2\">",
                         "<triangles material=\"surface0\" count=\"2147483647\">"),
                "offset=\"2\" set=\"0\"", "offset=\"2147483646\" set=\"0\""),
         "a primitive holds 18 indices where its count asks for 13835058042397261827", kLoadFailed},
        {"more vertices than 16-bit indices reach", Doc(wide), "a primitive makes more than 65536 vertices",
         kLoadFailed},
        {"an element with as many attributes as one may have",
         replaced("<asset>", hostile::ElementWithAttributes(kXmlMaxAttributes, "asset", true)), "", kLoaded},
        {"a node instancing itself",
         replaced("<node id=\"QuadMesh\">", "<node id=\"QuadMesh\"><instance_node url=\"#QuadMesh\"/>"), "",
         kLoaded},
    };
    // The product in the overflow case: 2147483647 triangles x 3 corners x 2147483647 numbers per
    // corner, the highest offset being 2147483646, is 13835058042397261827. That is above 2^63 but
    // still below 2^64, so the count must be worked out in unsigned 64 bits to be refused and not
    // wrap to something small.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TContainerFile> container = Load("hostile.dae", c.text);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->GetLoadState(), c.state) << LogText();
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        // Checked for failed files too: whatever a refused document leaves in its container must
        // be as consistent as the contents of a good one.
        ExpectSound(*container);
        container.reset();
        manager->ReleaseAll();
    }
}

TEST_F(DaeImportTest, DamagedCopiesOfTheFixtureNeverReadOutsideTheirData) {
    // A corpus made from the fixture: truncations every few bytes, and numbers swapped, made huge or
    // made -1 at random places (seeded).
    const std::string fixture = ReadFile(kFixture);
    std::vector<std::string> corpus;
    // The first cut is at 0 and gives an empty file. The step of 61 bytes lets the cuts fall
    // inside tags, attributes and numbers alike.
    for (size_t cut = 0; cut < fixture.size(); cut += 61)
        corpus.push_back(fixture.substr(0, cut));
    std::vector<std::pair<size_t, size_t>> numbers;
    for (size_t i = 0; i < fixture.size();) {
        // A run starts with a digit or a minus sign and goes on over digits and dots, so "-0.5" is
        // one. Digits and hyphens inside ids are found as well, and so some of the edits break
        // references instead of values.
        if (std::isdigit(static_cast<unsigned char>(fixture[i])) || fixture[i] == '-') {
            size_t end = i + 1;
            while (end < fixture.size() &&
                   (std::isdigit(static_cast<unsigned char>(fixture[end])) || fixture[end] == '.'))
                ++end;
            numbers.emplace_back(i, end - i);
            i = end;
        } else {
            ++i;
        }
    }
    // The engine gives the same sequence everywhere for a fixed seed. The remainder is used to
    // pick from it because the library's distributions may differ between platforms, and a failing
    // copy must be the same one on each run.
    std::mt19937 random(52);
    const char* replacements[] = {"-1", "2147483647", "99", "0", "-2147483648", "1e39", "nan"};
    for (int n = 0; n < 120; ++n) {
        std::string text = fixture;
        // The places are those in the unedited fixture. Once an edit has changed the length, the
        // next one lands a little beside its number and may damage the markup around it.
        for (int edits = 0; edits < 3; ++edits) {
            const auto& [at, length] = numbers[random() % numbers.size()];
            // Odd copies swap two numbers, which keeps each value plausible but puts it in the
            // wrong place; even ones write an extreme value.
            if (n % 2) {
                const auto& [other, otherLength] = numbers[random() % numbers.size()];
                // The swap below needs the second number to be behind the first. Other pairs are
                // passed over, so a copy may have fewer than three edits.
                if (other <= at) continue;
                const std::string a = text.substr(at, length), b = text.substr(other, otherLength);
                // The later place is written first: the two may differ in length, and changing the
                // front one first would move the other.
                text.replace(other, otherLength, a);
                text.replace(at, length, b);
            } else {
                text.replace(at, length, replacements[random() % std::size(replacements)]);
            }
        }
        corpus.push_back(text);
    }
    int loaded = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(i);
        std::shared_ptr<TContainerFile> container = Load("damaged.dae", corpus[i]);
        ASSERT_TRUE(container);
        // Loaded or failed are both right for a damaged copy. A load that never ended is not,
        // since someone could wait for it for ever.
        ASSERT_NE(container->GetLoadState(), kNotLoaded);
        loaded += container->GetLoadState() == kLoaded;
        ExpectSound(*container);
        // Posing what was made reads nothing outside it either.
        for (auto it = container->GetModels().Begin(); !(it == container->GetModels().End()); ++it) {
            auto model = std::dynamic_pointer_cast<TSkinnedModel>(*it);
            if (!model || !model->GetSkeleton()) continue;
            TModel::TAnimationInstances instances;
            // All animations are played together at 0.5 s, whatever damage did to their times and
            // keys, so that reading keys and finding bones by name is covered as well.
            for (auto a = container->GetAnimations().Begin(); !(a == container->GetAnimations().End()); ++a) {
                instances.push_back(std::make_shared<TAnimationInstance>(*a, TClock::Create()));
                instances.back()->SetTime(0.5f);
            }
            model->GetSkeleton()->ApplyAnimations(instances);
            model->GetSkeleton()->UpdateWorldTransforms();
            // Deforming uses the influences and the palette together with a skeleton that may lack
            // some of the skin's joints, which the check of the indices alone would not try.
            for (auto e = model->GetMeshDataList().Begin(); !(e == model->GetMeshDataList().End()); ++e)
                if (auto skin = AsSkin(e->mesh)) skin->ApplySkeleton(*model->GetSkeleton());
        }
        container.reset();
        manager->ReleaseAll();
    }
    // If nearly every copy were refused at once, the loop would prove little about the importer's
    // later passes. This makes sure that more than ten got through them.
    EXPECT_GT(loaded, 10);
}

// --- With the loader thread -------------------------------------------------------------------------

TEST_F(DaeImportTest, QueuedDocumentsEndForEveryWaiterGoodDamagedOrMissing) {
    const std::string good = ReadFile(kFixture);
    support::FramePng checker;
    checker.width = checker.height = 2;
    checker.pixels = {0xFF9B1B30u, 0xFFE8B64Cu, 0xFFE8B64Cu, 0xFF9B1B30u};
    ASSERT_TRUE(checker.Write((folder / "user" / "models" / "textures" / "checker.png").string()));
    // This has to come before the requests below, which are only queued and need the loader to
    // take them up.
    manager->Service(); // the loader thread

    // Each round uses new file names, so its containers are not the ones of the round before.
    // Repeating the race gives the threads several chances to meet in a different order.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string number = std::to_string(round);
        std::ofstream(folder / "user" / "models" / ("good" + number + ".dae"), std::ios::binary) << good;
        std::ofstream(folder / "user" / "models" / ("cut" + number + ".dae"), std::ios::binary)
            << good.substr(0, good.size() / 3);
        const auto load = [&](const std::string& name) {
            return TContainerFile::Load(str("user:models/") + (name + number + ".dae").c_str(), false);
        };
        // The requests return before their files are read, but with a container in each case, even
        // for the file that does not exist.
        std::shared_ptr<TContainerFile> loaded = load("good"), cut = load("cut"), missing = load("missing");
        ASSERT_TRUE(loaded && cut && missing);

        // Two other threads and this one wait for the same loads while the loader reads them.
        std::atomic<int> meshesSeen{0}, endsSeen{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                // Each thread registers itself before it touches the engine, as SetUp does for the
                // thread of the test.
                RegisterCurrentThread();
                // Asking for the meshes waits until the load has ended. Each of the two threads
                // must then see both meshes of the quad, which gives the 4 checked below; a thread
                // let through early would add less.
                meshesSeen += loaded->GetMeshes().Size();
                for (const auto& container : {cut, missing}) {
                    // The loader may have finished by now or not have started; only in the second
                    // case does the thread ask for the load itself. Two threads with two
                    // containers each make 4 ends.
                    if (container->GetLoadState() == kNotLoaded) container->EnsureLoaded();
                    endsSeen += container->GetLoadState() != kNotLoaded;
                }
            });
        const int here = missing->GetMeshes().Size();
        // The threads use the containers and counters of this round by reference, so they must be
        // finished before the checks read the counters and before the round's variables go.
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(here, 0);
        EXPECT_EQ(meshesSeen.load(), 4);
        EXPECT_EQ(endsSeen.load(), 4);
        EXPECT_EQ(loaded->GetLoadState(), kLoaded);
        EXPECT_EQ(missing->GetLoadState(), kLoadFailed);
        // The cut document may end either way, depending on what its first third holds. What
        // counts is that it ended.
        EXPECT_NE(cut->GetLoadState(), kNotLoaded);
        EXPECT_TRUE(loaded->FindModel("Scene"));
        manager->Service();
    }
}
