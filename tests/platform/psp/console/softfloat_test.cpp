// The console runtime's double-precision helpers against this machine's FPU: the same bits for
// every case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

extern "C" double __extendsfdf2(float);
extern "C" float __truncdfsf2(double);

namespace {

uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

float float_of(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double double_of(uint64_t u)
{
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

void expect_narrowed(double d)
{
    float want = static_cast<float>(d);
    float got = __truncdfsf2(d);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << std::hex << bits(d);
        return;
    }
    EXPECT_EQ(bits(got), bits(want)) << std::hex << "double " << bits(d);
}

TEST(SoftFloat, WidensEveryExponentExactly)
{
    // Every exponent (zeros, subnormals, infinities and NaNs included) with
    // mantissas at both ends and in between, both signs.
    const uint32_t mantissas[] = {0, 1, 2, 0x400000, 0x3FFFFF, 0x7FFFFF, 0x123456, 0x555555};
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t mantissa : mantissas) {
                float f = float_of(sign << 31 | exponent << 23 | mantissa);
                double want = static_cast<double>(f);
                double got = __extendsfdf2(f);
                if (std::isnan(f)) {
                    EXPECT_TRUE(std::isnan(got));
                } else {
                    EXPECT_EQ(bits(got), bits(want)) << std::hex << bits(f);
                }
            }
}

TEST(SoftFloat, WidensRandomFloatsExactly)
{
    std::mt19937 dice(7);
    for (int k = 0; k < 1000000; ++k) {
        float f = float_of(dice());
        if (std::isnan(f))
            continue;
        ASSERT_EQ(bits(__extendsfdf2(f)), bits(static_cast<double>(f))) << std::hex << bits(f);
    }
}

TEST(SoftFloat, NarrowsTheEdgesAsTheFpuDoes)
{
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.10000000149011612, 45.0, 100.0, 480.0 / 272.0,
        // Ties to even at the last kept bit, and just either side of a tie.
        1.0 + std::ldexp(1.0, -24), 1.0 + 3 * std::ldexp(1.0, -24),
        1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -52),
        1.0 + std::ldexp(1.0, -24) - std::ldexp(1.0, -53),
        // Rounding that carries into the exponent, and past the largest float.
        std::nextafter(2.0, 0.0), static_cast<double>(std::numeric_limits<float>::max()),
        std::numeric_limits<float>::max() * (1.0 + std::ldexp(1.0, -25)), 1e39, -1e39,
        // Around the smallest normal and subnormal floats.
        static_cast<double>(std::numeric_limits<float>::min()),
        std::nextafter(static_cast<double>(std::numeric_limits<float>::min()), 0.0),
        static_cast<double>(std::numeric_limits<float>::denorm_min()), std::ldexp(1.0, -150),
        std::ldexp(1.0, -150) * (1.0 + std::ldexp(1.0, -40)), std::ldexp(1.0, -151),
        std::ldexp(3.0, -151), std::ldexp(1.0, -149) * 1.5, std::ldexp(1.0, -149) * 2.5, 1e-300,
        -1e-300, double_of(1), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double d : cases)
        expect_narrowed(d);
}

TEST(SoftFloat, NarrowsRandomDoublesAsTheFpuDoes)
{
    // Exponents spread over the float range and a little past it either
    // side, so overflow, subnormals and underflow all come up.
    std::mt19937_64 dice(11);
    std::uniform_int_distribution<int> exponent(1023 - 160, 1023 + 140);
    for (int k = 0; k < 1000000; ++k) {
        uint64_t u = dice();
        u = (u & 0x800FFFFFFFFFFFFFull) | static_cast<uint64_t>(exponent(dice)) << 52;
        expect_narrowed(double_of(u));
        if (HasFailure())
            return;
    }
}

} // namespace
