// How the adapter tells an int engine value from a string one: by the value's bytes 4 to 7, in
// either byte order (the 64-bit word's high half is the int itself on a big-endian machine).
#include "engine_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

using morvant::adapter::HoldsAnIntAlone;

// A value as libmorvant hands an int over: all eight bytes zero, then the int member written.
MorvantEngineValue IntValue(int32_t i) {
    MorvantEngineValue value;
    std::memset(&value, 0, sizeof value);
    value.intValue = i;
    return value;
}

MorvantEngineValue OfBytes(const unsigned char (&bytes)[8]) {
    MorvantEngineValue value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

TEST(EngineValue, AnIntIsAnIntWhateverItsBits) {
    for (int32_t i : {0, 1, 50, -1, 0x01000000, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(HoldsAnIntAlone(IntValue(i))) << i;
    }
}

TEST(EngineValue, BytesFourToSevenTellAStringsAddress) {
    EXPECT_TRUE(HoldsAnIntAlone(OfBytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})));
    EXPECT_TRUE(HoldsAnIntAlone(OfBytes({0, 0, 0, 1, 0, 0, 0, 0})));
    for (int i = 4; i < 8; ++i) {
        unsigned char bytes[8] = {};
        bytes[i] = 0x10;
        EXPECT_FALSE(HoldsAnIntAlone(OfBytes(bytes))) << "byte " << i;
    }
    if (sizeof(void *) == 8) {
        // An address with bits in both halves, as the platform lays it out.
        MorvantEngineValue value;
        std::memset(&value, 0, sizeof value);
        std::uintptr_t address = static_cast<std::uintptr_t>(0x00007F0012345678ull);
        std::memcpy(&value.stringValue, &address, sizeof address);
        EXPECT_FALSE(HoldsAnIntAlone(value));
    }
}

}  // namespace
