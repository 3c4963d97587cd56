#pragma once

#include <array>
#include <cmath>

// Constant tables of the first bank ("Vesmer Classics"), filled once at start-up with
// single-precision powf / cosf / sinf and never changed afterwards.

// 0.86^k, k = 0..11 (Conch Shell tap gains).
extern const std::array<float, 12> classicsPowers086;
// 0.8^k, k = 0..5 (Indigo Pine Cone tap gains).
extern const std::array<float, 6> classicsPowers080;
// 0.83^k, k = 0..5 (Studio Classics random hall early pairs).
extern const std::array<float, 6> classicsPowers083;
// 0.79^k, k = 0..5 (Mobius Cascade tap gains).
extern const std::array<float, 6> classicsPowers079;
// 0.81^k, k = 0..5 (Berry Holonomy and Penrose Hyperbolic tap gains).
extern const std::array<float, 6> classicsPowers081;
// 1.118^k, k = 0..15 (Studio Classics gate: reverse-growing taps).
extern const std::array<float, 16> classicsPowers1118;
// 1.618034^k, k = 0..5 (Brutalist Modulor and Edfu Inner Sanctum spacings).
extern const std::array<float, 6> classicsPowers1618;
// 1.618034^(0.35 i), i = 0..3 (Penrose Hyperbolic late allpasses).
extern const std::array<float, 4> classicsRootPowers1618;

// Golden-angle spiral: 2 pi (1 - 1 / 1.618034) rad between neighbours.
constexpr float classicsGoldenAngle = 2.3999631f;

struct ClassicsSpiralPoint
{
    float cosine;
    float sine;
};
// cos and sin of the golden angle times i, i = 0..7 (Penrose Hyperbolic).
extern const std::array<ClassicsSpiralPoint, 8> classicsSpiralAngles;

struct ClassicsSunflowerTap
{
    float radius; // sqrt(i)
    float left;   // 0.5 + 0.5 cos(golden angle x i)
    float right;  // 0.5 + 0.5 sin(golden angle x i)
};
// Fermat-spiral taps, i = 0..34 (M63 Sunflower Galaxy).
extern const std::array<ClassicsSunflowerTap, 35> classicsSunflowerTaps;

// Soft limit used on the first bank's feedback writes: L tanh(x / L) beyond +-L, x inside.
inline float classicsSoft (float x, float limit) noexcept
{
    return (x > limit || x < -limit) ? limit * std::tanh (x / limit) : x;
}

// classicsSoft over an eight-line tank's feed, run only when some value was found above the limit
// (it leaves every value within the limit as it is).
inline void softLimitFeed (float (&feed)[8], bool anyLimited, float limit) noexcept
{
    if (anyLimited)
        for (float& f : feed)
            f = classicsSoft (f, limit);
}
