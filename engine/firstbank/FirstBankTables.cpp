/*
 * Three local builders compute the gain, spacing and spiral tables that initialise the global
 * arrays. This runs as dynamic initialisation, so static initialisers in other source files must
 * not read them: the order between files is unspecified. The header's extern declarations give
 * these const arrays external linkage.
 */
#include "firstbank/FirstBankTables.h"

#include <cmath>
#include <cstddef>

namespace
{
// Entry 0 is 1 whatever the base, since its exponent is zero.
template <std::size_t N>
std::array<float, N> makePowers (float base, float exponentScale = 1.0f)
{
    std::array<float, N> table {};
    for (std::size_t k = 0; k < N; ++k)
        table[k] = powf (base, exponentScale * static_cast<float> (k));
    return table;
}

std::array<ClassicsSpiralPoint, 8> makeSpiralAngles()
{
    std::array<ClassicsSpiralPoint, 8> table {};
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const float angle = classicsGoldenAngle * static_cast<float> (i);
        table[i] = { cosf (angle), sinf (angle) };
    }
    return table;
}

std::array<ClassicsSunflowerTap, 35> makeSunflowerTaps()
{
    std::array<ClassicsSunflowerTap, 35> table {};
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const float angle = classicsGoldenAngle * static_cast<float> (i);
        // At i = 0 this gives radius 0, left 1 and right 0.5; the offset keeps both sides within
        // 0..1, never negative.
        table[i] = { sqrtf (static_cast<float> (i)), 0.5f + 0.5f * cosf (angle), 0.5f + 0.5f * sinf (angle) };
    }
    return table;
}
} // namespace

const std::array<float, 12> classicsPowers086 = makePowers<12> (0.86f);
const std::array<float, 6> classicsPowers080 = makePowers<6> (0.8f);
const std::array<float, 6> classicsPowers083 = makePowers<6> (0.83f);
const std::array<float, 6> classicsPowers079 = makePowers<6> (0.79f);
const std::array<float, 6> classicsPowers081 = makePowers<6> (0.81f);
const std::array<float, 16> classicsPowers1118 = makePowers<16> (1.118f);
const std::array<float, 6> classicsPowers1618 = makePowers<6> (1.618034f);
// Exponents 0, 0.35, 0.7 and 1.05 give about 1, 1.183, 1.401 and 1.657.
const std::array<float, 4> classicsRootPowers1618 = makePowers<4> (1.618034f, 0.35f);
const std::array<ClassicsSpiralPoint, 8> classicsSpiralAngles = makeSpiralAngles();
const std::array<ClassicsSunflowerTap, 35> classicsSunflowerTaps = makeSunflowerTaps();
