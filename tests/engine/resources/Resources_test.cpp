/*
 * Exercises a static asset registry whose entries are found by type and name together. Assets go
 * in either ready-made or as factories that build on the first load, and loads hand out shared
 * pointers to the stored object. The fixture clears the registry after each test, since its
 * contents would otherwise leak into the next one.
 */
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Texture {
    int width = 0;
};
struct Mesh {
    int vertices = 0;
};

class ResourcesTest : public ::testing::Test {
protected:
    void TearDown() override { Resources::clear(); }
};

} // namespace

TEST_F(ResourcesTest, AssetsAreSharedAndKeyedByTypeAndName) {
    auto texture = std::make_shared<Texture>(Texture{64});
    Resources::add("Fur", texture);
    Resources::add("Fur", std::make_shared<Mesh>(Mesh{12}));

    EXPECT_EQ(Resources::load<Texture>("Fur"), texture);
    EXPECT_EQ(Resources::load<Mesh>("Fur")->vertices, 12);
    EXPECT_EQ(Resources::load<Texture>("Other"), nullptr);
    // The name exists under two other types, but a lookup with a third type finds nothing instead
    // of casting.
    EXPECT_EQ(Resources::load<int>("Fur"), nullptr);
    EXPECT_FALSE(Resources::contains<int>("Fur"));

    // Adding under the same type and name replaces the entry; the Mesh called "Fur" is untouched.
    Resources::add("Fur", std::make_shared<Texture>(Texture{128}));
    EXPECT_EQ(Resources::load<Texture>("Fur")->width, 128);

    Resources::remove<Texture>("Fur");
    EXPECT_FALSE(Resources::contains<Texture>("Fur"));
    EXPECT_EQ(texture->width, 64); // holders keep their reference
    EXPECT_TRUE(Resources::contains<Mesh>("Fur"));

    Resources::clear();
    EXPECT_FALSE(Resources::contains<Mesh>("Fur"));
}

TEST_F(ResourcesTest, FactoryRunsOnceOnFirstLoad) {
    int built = 0;
    Resources::addFactory<Texture>("Noise", [&] {
        ++built;
        return std::make_shared<Texture>(Texture{256});
    });
    // A registered factory already counts as contained, and asking does not trigger the build.
    EXPECT_TRUE(Resources::contains<Texture>("Noise"));
    EXPECT_EQ(built, 0);

    auto first = Resources::load<Texture>("Noise");
    auto second = Resources::load<Texture>("Noise");
    EXPECT_EQ(built, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Resources::load<Mesh>("Noise"), nullptr);
    EXPECT_EQ(built, 1);
}

TEST_F(ResourcesTest, FactoryMayLoadOtherAssetsAndAFailedBuildIsRetried) {
    Resources::addFactory<Texture>("Base", [] { return std::make_shared<Texture>(Texture{32}); });
    Resources::addFactory<Mesh>(
        "Pet", [] { return std::make_shared<Mesh>(Mesh{Resources::load<Texture>("Base")->width}); });
    // The "Pet" factory calls load while it is itself being loaded, so the registry has to
    // tolerate nested loads.
    EXPECT_EQ(Resources::load<Mesh>("Pet")->vertices, 32);

    int attempts = 0;
    Resources::addFactory<Texture>("Late", [&]() -> std::shared_ptr<Texture> {
        return ++attempts < 2 ? nullptr : std::make_shared<Texture>(Texture{8});
    });
    // A null result is not stored: the first load leaves attempts at 1, the second builds at 2,
    // and the third reuses that texture without another attempt.
    EXPECT_EQ(Resources::load<Texture>("Late"), nullptr);
    EXPECT_EQ(Resources::load<Texture>("Late")->width, 8);
    EXPECT_EQ(Resources::load<Texture>("Late")->width, 8);
    EXPECT_EQ(attempts, 2);
}
