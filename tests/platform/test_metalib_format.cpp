#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/metalib.h"

using namespace platform::metalib;

namespace {

std::array<unsigned char, 4> bytes(unsigned a, unsigned b, unsigned c, unsigned d) {
    return {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
            static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
}

struct MbfCase {
    float value;
    std::array<unsigned char, 4> mbf;
};

// Values with their Microsoft Binary Format bytes; 8.585 and 1713 as a stooq.com MetaStock
// file holds them, 1100104 (4 January 2010) as an Equis data file holds it.
const MbfCase kMbf[] = {
    {0.0f, bytes(0x00, 0x00, 0x00, 0x00)},       {1.0f, bytes(0x00, 0x00, 0x00, 0x81)},
    {-1.0f, bytes(0x00, 0x00, 0x80, 0x81)},      {0.5f, bytes(0x00, 0x00, 0x00, 0x80)},
    {100.25f, bytes(0x00, 0x80, 0x48, 0x87)},    {-0.001f, bytes(0x6f, 0x12, 0x83, 0x77)},
    {8.585f, bytes(0x29, 0x5c, 0x09, 0x84)},     {1713.0f, bytes(0x00, 0x20, 0x56, 0x8b)},
    {1100104.0f, bytes(0x40, 0x4a, 0x06, 0x95)}, {91600.0f, bytes(0x00, 0xe8, 0x32, 0x91)},
};

TEST(MetaLibMbf, ValuesHaveTheBytesOfTheFormat) {
    for (const MbfCase& c : kMbf) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toMbf(c.value), c.mbf);
        EXPECT_EQ(fromMbf(c.mbf), c.value);
    }
}

TEST(MetaLibMbf, EveryNormalFloatSurvivesTheRoundTrip) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<uint32_t> any;
    for (int i = 0; i < 100000; ++i) {
        uint32_t bits = any(gen);
        const uint32_t exponent = (bits >> 23) & 0xff;
        // No denormals, no values from 2^127 up (beyond MBF), no infinities or NaN.
        if (exponent == 0 || exponent >= 0xfe) continue;
        float v;
        std::memcpy(&v, &bits, 4);
        ASSERT_EQ(fromMbf(toMbf(v)), v) << bits;
    }
}

TEST(MetaLibMbf, ValuesOutsideTheFormatAreMadeSafe) {
    // MBF's exponent tops out two steps below IEEE's: the largest floats become the largest MBF.
    const auto big = toMbf(std::numeric_limits<float>::max());
    EXPECT_EQ(big, bytes(0xff, 0xff, 0x7f, 0xff));
    EXPECT_EQ(toMbf(-std::numeric_limits<float>::infinity()), bytes(0xff, 0xff, 0xff, 0xff));
    EXPECT_EQ(toMbf(std::numeric_limits<float>::quiet_NaN()), bytes(0, 0, 0, 0));
    EXPECT_EQ(toMbf(std::numeric_limits<float>::denorm_min()), bytes(0, 0, 0, 0));
    EXPECT_GT(fromMbf(big), 1e38f);
    // Exponent bytes 1 and 2 hold values below the smallest normal float.
    EXPECT_EQ(fromMbf(bytes(0x12, 0x34, 0x56, 0x02)), 0.0f);
}

}  // namespace
