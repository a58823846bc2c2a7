// The vector mappings against the scalar ones, on the shared table of cases.
#include <gtest/gtest.h>
#include <jni.h>

#include <random>

#include "char_maps.h"
#include "char_maps_cases.h"
#include "char_maps_paths.h"

namespace morvant::jnu {
namespace {

// Passed to the shared cases as their way of reporting. ADD_FAILURE is not fatal, so the remaining
// inputs and paths are still checked.
void Fail(const std::string &failure) {
    ADD_FAILURE() << failure;
}

// Collects the vector paths before each test, so every test runs over all of them and not just the
// one that the public functions use.
class CharMapsPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        paths_ = cases::VectorPaths();
        // Skipping in SetUp keeps the test body from running, so an empty list shows up as skipped
        // rather than as a pass that compared nothing.
        if (paths_.empty()) GTEST_SKIP() << "no vector path on this processor";
    }
    std::vector<const CharMapPath *> paths_;
};

TEST_F(CharMapsPathsTest, EveryUnitAndEveryByteMapsAsInTheScalarPath) {
    for (const CharMapPath *path : paths_) cases::EveryUnitAndEveryByte(*path, Fail);
}

TEST_F(CharMapsPathsTest, RandomInputsOfEveryLengthAndAlignmentMapAsInTheScalarPath) {
    for (const CharMapPath *path : paths_)
        cases::RandomInputsOfEveryLengthAndAlignment(*path, Fail);
}

TEST_F(CharMapsPathsTest, ASingleOutOfRangeUnitAnywhereInABlockIsMapped) {
    for (const CharMapPath *path : paths_) cases::ASingleOutOfRangeUnitAnywhere(*path, Fail);
}

TEST_F(CharMapsPathsTest, ASingleOutOfRangeUnitInALongInputFromEveryAlignmentIsMapped) {
    for (const CharMapPath *path : paths_) cases::ASingleOutOfRangeUnitInALongInput(*path, Fail);
}

TEST_F(CharMapsPathsTest, OutOfRangeUnitsBlocksApartAreEachMapped) {
    for (const CharMapPath *path : paths_) cases::OutOfRangeUnitsBlocksApart(*path, Fail);
}

// The public functions, through whichever path this processor chose.
TEST(CharMapsDispatchTest, PublicFunctionsMapAsTheScalarPath) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const auto units = cases::RandomUnits(rng, 1000);
    const auto bytes = cases::RandomBytes(rng, 1000);
    // Must keep the order of cases::Narrowings, and widen that of cases::Widenings: index i pairs
    // each public function with its scalar counterpart.
    const NarrowFn narrow[] = {NarrowLatin1, NarrowAscii, NarrowWindows1252};
    const WidenFn widen[] = {WidenLatin1, WidenAscii, WidenWindows1252};
    for (int i = 0; i < 3; ++i) {
        cases::ExpectSame("public", cases::Narrowings[i].name,
                          ScalarCharMaps.*cases::Narrowings[i].fn, narrow[i], units, 3, 997, Fail);
        cases::ExpectSame("public", cases::Widenings[i].name,
                          ScalarCharMaps.*cases::Widenings[i].fn, widen[i], bytes, 3, 997, Fail);
    }
}

}  // namespace
}  // namespace morvant::jnu
