/*
 * Tests the checks and lookups that authoring input passes through. Loading must refuse what is
 * not a regular file or is too large, parsing must refuse text by depth, syntax and top-level
 * shape, and a name path must lead to one particular scene object. The tests run tables of cases
 * and trace the file, text or name, so that a failure tells which row broke.
 */
#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/authoring/GroomScript.h"
#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "engine/core/GameObject.h"
#include "engine/storage/AtomicFile.h"
#include "support/TestWorld.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace PlumoGroomingTool;
using ::testing::HasSubstr;

namespace {

// /dev/zero never ends, and opening a pipe that has no writer normally blocks, so a loader that
// read first and checked later would hang here instead of failing.
TEST(AuthoringFiles, OnlyRegularFilesWithinTheSizeLimitAreRead) {
    plumo::test::TempDir dir;
    const auto pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto huge = dir.path() / "huge";
    { std::ofstream{huge}; }
    std::filesystem::resize_file(huge, GroomAssetFormat::MAX_FILE_BYTES + 1); // sparse: no disk used
    const auto bigScript = dir.path() / "big.strokes.json";
    { std::ofstream{bigScript}; }
    std::filesystem::resize_file(bigScript, GroomScript::MAX_FILE_BYTES + 1);

    const auto readScript = [](const std::filesystem::path& file) { return GroomScript::load(file).error(); };
    // The containers are scratch targets: just the error text is compared, so a file listed for
    // this reader has to be refused.
    const auto readGroom = [](const std::filesystem::path& file) {
        FurContainer fur;
        GroomContainer groom;
        return GroomAssetFormat::load(file, fur, groom).error();
    };
    const struct {
        std::function<std::string(const std::filesystem::path&)> read;
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {readScript, "/dev/zero", "/dev/zero is not a file"},
        {readScript, pipe, "pipe is not a file"},
        {readScript, dir.path(), "is not a file"},
        {readScript, bigScript, "is larger than the 16777216 bytes allowed"},
        {readGroom, "/dev/zero", "/dev/zero is not a file"},
        {readGroom, pipe, "pipe is not a file"},
        {readGroom, huge, "is larger than the 268435456 bytes allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_THAT(c.read(c.file), HasSubstr(c.message));
    }

    const auto script = dir.path() / "ok.strokes.json";
    // The counterpart to the refusals: an ordinary small file passes the same checks and yields
    // its one stroke.
    ASSERT_TRUE(
        engine::AtomicFile::write(script, std::string_view(R"([{"brush": "HEIGHT", "flood": true}])")));
    const auto loaded = GroomScript::load(script);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->size(), 1u);
}

// The limit is inclusive: 8 nested brackets pass and 9 are refused. The 100000 unclosed brackets
// are not JSON either, yet the depth message is expected, which pins the order of depth before
// syntax.
TEST(AuthoringFiles, StrokeScriptsNestedTooDeeplyAreRefusedBeforeTheyAreParsed) {
    const struct {
        std::string text;
        std::string message; ///< empty: accepted
    } cases[] = {
        {R"([{"brush": 0, "points": [[0, 1, 2]]}])", ""},
        {std::string(GroomScript::MAX_DEPTH, '[') + std::string(GroomScript::MAX_DEPTH, ']'), ""},
        {std::string(GroomScript::MAX_DEPTH + 1, '[') + std::string(GroomScript::MAX_DEPTH + 1, ']'),
         "nested deeper than 8 levels"},
        {std::string(100000, '['), "nested deeper than 8 levels"},
        {R"({"brush": 0})", "it is not a list of strokes"},
        {"[{", "it is not JSON"},
    };
    for (const auto& c : cases) {
        // Cuts the 100000-character case down to a readable trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto script = GroomScript::parse(c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(script) << script.error();
        } else {
            ASSERT_FALSE(script);
            EXPECT_THAT(script.error(), HasSubstr(c.message));
        }
    }
}

class FindFurObjectTest : public plumo::test::TestWorld {};

// Without a parent the path may begin at any depth, so Body/BodyFur is found below Dog. The search
// may not give up at the decoy Body, which has no BodyFur child. With a parent, the first name
// must be one of its direct children. A name that matches nothing, first or last in the path,
// gives null.
TEST_F(FindFurObjectTest, APathOfNamesLeadsDownTheHierarchy) {
    engine::GameObject& dog = engine::GameObject::create("Dog");
    engine::GameObject& decoy = engine::GameObject::create("Body"); // a "Body" without fur comes first
    engine::GameObject& body = engine::GameObject::create("Body", &dog.transform());
    engine::GameObject& fur = engine::GameObject::create("BodyFur", &body.transform());
    (void)decoy;
    const struct {
        std::string name;
        const engine::Transform* parent;
        engine::GameObject* found;
    } cases[] = {
        {"BodyFur", nullptr, &fur},
        {"Body/BodyFur", nullptr, &fur},
        {"Dog/Body/BodyFur", nullptr, &fur},
        {"Body/BodyFur", &dog.transform(), &fur},
        {"BodyFur", &body.transform(), &fur},
        {"BodyFur", &dog.transform(), nullptr}, // only direct children by a plain name
        {"Body/Tail", &dog.transform(), nullptr},
        {"Cat/Body/BodyFur", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PainterUtils::findExistingFurObject(c.name, c.parent), c.found);
    }
}

} // namespace
