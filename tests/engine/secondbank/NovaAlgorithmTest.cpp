#include "AllocationGuard.h"
#include "Denormals.h"
#include "secondbank/NovaBankEngine.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The second bank's ten delay-network algorithms, driven through NovaBankEngine as the engine
// drives them: one setParameters per block, then processSample per sample.

namespace
{
constexpr int kilonova = 7;
constexpr int blockSize = 256;

NovaParams blockFor (int algorithm, int position, float decaySeconds, float rate = 48000.0f)
{
    NovaParams p;
    p.algorithm = algorithm;
    p.position = position;
    p.sampleRate = rate;
    p.decaySeconds = decaySeconds;
    p.numSamples = blockSize;
    p.startImmediately = true;
    return p;
}

std::unique_ptr<NovaBankEngine> preparedBank (double rate = 48000.0)
{
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (rate);
    return bank;
}

struct Response
{
    std::vector<double> windowEnergy; // early + late energy per half second
    float peak = 0.0f;
    bool finite = true;
};

// Runs `seconds` of audio with one input sample per call of `input(n)`, all under the allocation
// guard and with denormals flushed the way the audio callback flushes them.
template <typename Input>
Response run (NovaBankEngine& bank, const NovaParams& block, double seconds, Input input)
{
    testsupport::ScopedFlushDenormals ftz;
    const int total = static_cast<int> (seconds * block.sampleRate);
    const int window = static_cast<int> (0.5 * block.sampleRate);
    Response r;
    r.windowEnergy.assign (static_cast<size_t> ((total + window - 1) / window), 0.0);

    testsupport::ScopedAllocationGuard guard;
    for (int n = 0; n < total; ++n)
    {
        if (n % blockSize == 0)
            bank.setParameters (block);
        const auto [inL, inR] = input (n);
        float out[4] {};
        bank.processSample (inL, inR, &out[0], &out[1], &out[2], &out[3]);
        for (float v : out)
        {
            r.finite = r.finite && std::isfinite (v);
            r.peak = std::max (r.peak, std::abs (v));
            r.windowEnergy[static_cast<size_t> (n / window)] += static_cast<double> (v) * v;
        }
    }
    return r;
}

std::pair<float, float> impulse (int n) { return n == 0 ? std::pair { 1.0f, 0.7f } : std::pair { 0.0f, 0.0f }; }

const char* const algorithmNames[] = { "HatRoom", "Rainbow", "BlackHole", "Tide", "TimeMirror", "Sponge",
                                       "Pulsar", "Kilonova", "Treg", "Wells", "Seiche" };
} // namespace

//==============================================================================
// One case per algorithm and character position.
class NovaAlgorithmResponse : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

// The impulse response is finite, well inside the output clamp, dies away, and a longer decay
// leaves more energy in the tail.
TEST_P (NovaAlgorithmResponse, ImpulseDecaysAndLongerDecayRingsLonger)
{
    const auto [algorithm, position] = GetParam();
    auto bank = preparedBank();

    const Response shortTail = run (*bank, blockFor (algorithm, position, 1.0f), 3.0, impulse);
    bank->reset();
    const Response longTail = run (*bank, blockFor (algorithm, position, 6.0f), 3.0, impulse);

    for (const Response* r : { &shortTail, &longTail })
    {
        EXPECT_TRUE (r->finite);
        EXPECT_LT (r->peak, 4.0f);
        EXPECT_GT (r->windowEnergy.front(), 1.0e-4) << "the impulse must be heard";
        EXPECT_LT (r->windowEnergy.back(), r->windowEnergy.front()) << "the response must decay";
    }
    // One second of decay: the last half second of three is at least 40 dB down on the first
    // (the time mirrors replay up to two seconds of tail, so no tighter bound holds for all).
    EXPECT_LT (shortTail.windowEnergy.back(), shortTail.windowEnergy.front() * 1.0e-4);

    const double shortLate = shortTail.windowEnergy[3] + shortTail.windowEnergy[4] + shortTail.windowEnergy[5];
    const double longLate = longTail.windowEnergy[3] + longTail.windowEnergy[4] + longTail.windowEnergy[5];
    // The time mirrors replay the loud start of the response about two seconds later whatever
    // the decay, so the margin is a factor of 2 rather than orders of magnitude.
    EXPECT_GT (longLate, 2.0 * shortLate + 1.0e-12);
}

// Silence in gives exact silence out, whatever the modulators and detectors do meanwhile.
TEST_P (NovaAlgorithmResponse, SilenceInGivesSilenceOut)
{
    const auto [algorithm, position] = GetParam();
    auto bank = preparedBank();
    const Response r = run (*bank, blockFor (algorithm, position, 8.0f), 1.0, [] (int) { return std::pair { 0.0f, 0.0f }; });
    EXPECT_EQ (r.peak, 0.0f);
}

// Non-finite and huge input never leaks out: every output stays finite and within +-8, at the
// macros' extremes too.
TEST_P (NovaAlgorithmResponse, HostileInputAndExtremeMacrosStayFiniteAndBounded)
{
    const auto [algorithm, position] = GetParam();
    for (const float macro : { 0.0f, 1.0f })
    {
        auto bank = preparedBank();
        NovaParams block = blockFor (algorithm, position, 25.0f);
        block.decayAmount = 1.0f;
        block.macro = { macro, macro, macro };
        block.macroScale = { macro * 1.5f + 0.25f, macro * 1.5f + 0.25f, macro * 1.5f + 0.25f };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const Response r = run (*bank, block, 1.0, [&] (int n) {
            switch (n % 4000)
            {
                case 0: return std::pair { nan, 1.0f };
                case 1: return std::pair { inf, -inf };
                case 2: return std::pair { 1.0e30f, -1.0e30f };
                default: return std::pair { 0.8f * std::sin (0.05f * static_cast<float> (n)), 0.5f };
            }
        });
        EXPECT_TRUE (r.finite);
        EXPECT_LE (r.peak, 8.0f);
    }
}

// At other working rates (and above the rate the lines were sized for) every delay stays inside
// its line: the sanitizer build catches any stray index.
TEST_P (NovaAlgorithmResponse, OtherRatesStayInsideTheLines)
{
    const auto [algorithm, position] = GetParam();
    for (const auto& [prepared, working] : { std::pair { 44100.0, 44100.0f }, std::pair { 192000.0, 192000.0f },
                                             std::pair { 48000.0, 384000.0f } })
    {
        auto bank = preparedBank (prepared);
        NovaParams block = blockFor (algorithm, position, 20.0f, working);
        block.macroScale = { 1.75f, 1.75f, 1.75f };
        block.macro = { 1.0f, 1.0f, 1.0f };
        const Response r = run (*bank, block, 0.25, impulse);
        EXPECT_TRUE (r.finite);
        EXPECT_GT (r.windowEnergy.front(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    EveryAlgorithmAndPosition, NovaAlgorithmResponse,
    ::testing::Combine (::testing::Values (0, 1, 2, 3, 4, 5, 6, 8, 9, 10), ::testing::Values (0, 1, 2)),
    [] (const ::testing::TestParamInfo<std::tuple<int, int>>& paramInfo) {
        return std::string (algorithmNames[std::get<0> (paramInfo.param)]) + "_Position" + std::to_string (std::get<1> (paramInfo.param) + 1);
    });

//==============================================================================
// Image-source taps off the tile outlines. Expected counts, first delays and gains were worked
// out independently for the default macros at 48 kHz.
TEST (NovaHatEarlyTaps, DefaultMacrosGiveTheWorkedOutReflections)
{
    struct Case
    {
        int position;
        int count[2];
        int firstDelay[2];
        float firstGain[2];
        int lastDelay[2];
    };
    const Case cases[] = {
        { 0, { 6, 7 }, { 819, 668 }, { 0.221718f, 0.321679f }, { 1436, 806 } },
        { 1, { 10, 8 }, { 1141, 1607 }, { 0.22745f, 0.233527f }, { 1991, 2152 } },
        { 2, { 6, 7 }, { 3496, 2854 }, { 0.216267f, 0.32626f }, { 6128, 3440 } },
    };
    auto bank = preparedBank();
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.position);
        bank->params = blockFor (0, c.position, 2.0f);
        EXPECT_NO_ALLOCATION (bank->setupHatEarlyTaps());
        for (int ear = 0; ear < 2; ++ear)
        {
            const int count = bank->algo.hatTapCount[ear];
            ASSERT_EQ (count, c.count[ear]);
            EXPECT_EQ (bank->algo.hatTapDelay[ear][0], c.firstDelay[ear]);
            EXPECT_NEAR (bank->algo.hatTapGain[ear][0], c.firstGain[ear], 1.0e-5f);
            EXPECT_EQ (bank->algo.hatTapDelay[ear][count - 1], c.lastDelay[ear]);
            double energy = 0.0;
            for (int j = 0; j < count; ++j)
                energy += static_cast<double> (bank->algo.hatTapGain[ear][j]) * bank->algo.hatTapGain[ear][j];
            EXPECT_NEAR (energy, 0.55 * 0.55, 1.0e-5);
        }
    }
}

// Whatever the macros and the rate, taps stay within 40 per ear and every delay lies between 1
// sample, 2.3 s and the history line's size.
TEST (NovaHatEarlyTaps, TapsStayInsideTheirTablesAndLines)
{
    auto bank = preparedBank (48000.0);
    for (const float rate : { 8000.0f, 44100.0f, 48000.0f, 192000.0f, 768000.0f })
        for (int position = 0; position < 3; ++position)
            for (const float macro : { 0.0f, 0.37f, 1.0f })
            {
                NovaParams p = blockFor (0, position, 3.0f, rate);
                p.macro = { macro, macro, macro };
                p.macroScale = { macro * 1.5f + 0.25f, macro * 1.5f + 0.25f, macro * 1.5f + 0.25f };
                bank->params = p;
                bank->sampleRate = rate;
                EXPECT_NO_ALLOCATION (bank->setupHatEarlyTaps());
                const int limit = std::min (static_cast<int> (2.3f * rate), bank->historyLines[0].mask);
                for (int ear = 0; ear < 2; ++ear)
                {
                    const int count = bank->algo.hatTapCount[ear];
                    ASSERT_GE (count, 0);
                    ASSERT_LE (count, NovaAlgorithmState::maxHatTaps);
                    for (int j = 0; j < count; ++j)
                    {
                        EXPECT_GE (bank->algo.hatTapDelay[ear][j], 1);
                        EXPECT_LE (bank->algo.hatTapDelay[ear][j], limit);
                        EXPECT_TRUE (std::isfinite (bank->algo.hatTapGain[ear][j]));
                        EXPECT_GT (bank->algo.hatTapGain[ear][j], 0.0f);
                    }
                }
            }
}

// The tap table is cached: it is rebuilt when a quantised input changes or after a clear, not for
// a small move of macro 3, and two different settings never share a cache key.
TEST (NovaHatEarlyTaps, CacheFollowsTheQuantisedInputs)
{
    auto bank = preparedBank();
    NovaParams p = blockFor (0, 0, 3.0f);
    bank->params = p;
    bank->setupHatEarlyTaps();
    const int64_t key = bank->algo.hatTapKey;
    ASSERT_NE (key, -1);

    // Macro 3 moving 0.05 (well under one ninth of a macroScale step) keeps the table.
    bank->params.macro[2] = 0.55f;
    bank->params.macroScale[2] = 0.55f * 1.5f + 0.25f;
    bank->setupHatEarlyTaps();
    EXPECT_EQ (bank->algo.hatTapKey, key);
    EXPECT_EQ (bank->algo.hatTapCount[1], 7);

    // Settings whose quantised digits would overlap if the key packed them by plain sums
    // (7 x 101 + 2 against 7 x 100 + 9) still get keys of their own.
    bank->params = p;
    bank->params.macroScale[1] = 1.015f;
    bank->params.macroScale[2] = 0.25f;
    bank->setupHatEarlyTaps();
    EXPECT_NE (bank->algo.hatTapKey, key);

    bank->clearStates();
    EXPECT_EQ (bank->algo.hatTapKey, -1);
}

//==============================================================================
namespace
{
// An independent Hellings-Downs matrix of the pulsar table, to check the stored factor against.
std::array<double, 144> pulsarCorrelationMatrix()
{
    const double sky[12][2] = { { 69.32, -47.25 }, { 258.46, 7.79 }, { 287.45, -37.74 }, { 294.91, 21.58 },
                                { 7.61, 4.86 },    { 153.14, 53.12 }, { 240.22, -30.9 }, { 266.12, -11.58 },
                                { 326.46, -7.84 }, { 93.43, -2.01 }, { 156.16, -7.32 }, { 349.29, 14.66 } };
    std::array<double, 144> c {};
    const double toRadians = 3.14159265358979323846 / 180.0;
    for (int k = 0; k < 12; ++k)
        for (int m = 0; m < 12; ++m)
        {
            const double ra1 = sky[k][0] * toRadians, dec1 = sky[k][1] * toRadians;
            const double ra2 = sky[m][0] * toRadians, dec2 = sky[m][1] * toRadians;
            const double cosAngle = std::sin (dec1) * std::sin (dec2) + std::cos (dec1) * std::cos (dec2) * std::cos (ra1 - ra2);
            const double x = std::max ((1.0 - std::clamp (cosAngle, -1.0, 1.0)) / 2.0, 1.0e-9);
            c[static_cast<size_t> (k * 12 + m)] = k == m ? 1.0 : 1.5 * x * std::log (x) - 0.25 * x + 0.5;
        }
    return c;
}
} // namespace

// The stored factor is lower triangular with a positive diagonal and reproduces the correlation
// matrix; the pans are equal-power and their norms bring the sums of squares to 6.
TEST (NovaPulsarGeometry, FactorReproducesTheCorrelationsAndPansAreEqualPower)
{
    auto bank = preparedBank();
    const auto& a = bank->algo;
    const auto c = pulsarCorrelationMatrix();
    double sumLeft = 0.0, sumRight = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_GT (a.pulsarCorrelation[k][k], 0.0f);
        for (int m = k + 1; m < 12; ++m)
            EXPECT_EQ (a.pulsarCorrelation[k][m], 0.0f);
        for (int m = 0; m < 12; ++m)
        {
            double product = 0.0;
            for (int j = 0; j < 12; ++j)
                product += static_cast<double> (a.pulsarCorrelation[k][j]) * a.pulsarCorrelation[m][j];
            EXPECT_NEAR (product, c[static_cast<size_t> (k * 12 + m)], 1.0e-5) << k << "," << m;
        }
        EXPECT_NEAR (a.pulsarPanLeft[k] * a.pulsarPanLeft[k] + a.pulsarPanRight[k] * a.pulsarPanRight[k], 1.0f, 1.0e-6f);
        EXPECT_GT (a.pulsarPanLeft[k], 0.0f);
        EXPECT_GT (a.pulsarPanRight[k], 0.0f);
        sumLeft += std::pow (a.pulsarPanLeft[k] * a.pulsarPanNormLeft, 2.0f);
        sumRight += std::pow (a.pulsarPanRight[k] * a.pulsarPanNormRight, 2.0f);
    }
    EXPECT_NEAR (sumLeft, 6.0, 1.0e-4);
    EXPECT_NEAR (sumRight, 6.0, 1.0e-4);
}

// The factorisation itself: exact on a definite matrix, floored pivots on a singular one (two
// pulsars in the same direction), and the identity for a matrix with no real factor.
TEST (NovaPulsarGeometry, CholeskyHandlesDefiniteSingularAndIndefiniteMatrices)
{
    const auto reproduces = [] (const double* c, const double* l, int n) {
        for (int k = 0; k < n; ++k)
            for (int m = 0; m < n; ++m)
            {
                double product = 0.0;
                for (int j = 0; j < n; ++j)
                    product += l[k * n + j] * l[m * n + j];
                if (std::abs (product - c[k * n + m]) > 1.0e-6)
                    return false;
            }
        return true;
    };

    const double definite[9] = { 4.0, 2.0, 0.4, 2.0, 5.0, 1.0, 0.4, 1.0, 3.0 };
    double l[9];
    EXPECT_TRUE (novaCholeskyFactor (definite, 3, l));
    EXPECT_TRUE (reproduces (definite, l, 3));
    EXPECT_DOUBLE_EQ (l[0], 2.0);

    const double singular[9] = { 1.0, 1.0, 0.3, 1.0, 1.0, 0.3, 0.3, 0.3, 1.0 };
    EXPECT_TRUE (novaCholeskyFactor (singular, 3, l));
    EXPECT_NEAR (l[4], std::sqrt (1.0e-9), 1.0e-12);
    EXPECT_TRUE (reproduces (singular, l, 3));
    for (double v : l)
        EXPECT_LE (std::abs (v), 1.0);

    const double indefinite[4] = { 1.0, 2.0, 2.0, 1.0 };
    EXPECT_FALSE (novaCholeskyFactor (indefinite, 2, l));
    EXPECT_EQ (l[0], 1.0);
    EXPECT_EQ (l[1], 0.0);
    EXPECT_EQ (l[2], 0.0);
    EXPECT_EQ (l[3], 1.0);

    const double broken[4] = { std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 1.0 };
    EXPECT_FALSE (novaCholeskyFactor (broken, 2, l));
    EXPECT_EQ (l[0], 1.0);
}

//==============================================================================
// Per-block set-ups that the Parts pin down numerically.
TEST (NovaAlgorithmSetup, TempoLockedLengthsAndTunedBasins)
{
    auto bank = preparedBank();
    const auto setupFor = [&] (int algorithm, int position, float macro0, double bpm) {
        NovaParams p = blockFor (algorithm, position, 3.0f);
        p.macro[0] = macro0;
        p.macroScale[0] = macro0 * 1.5f + 0.25f;
        p.bpm = bpm;
        bank->params = p;
        bank->updateAlgorithmParameters();
    };

    // Time mirrors: one beat at 120 bpm is half a second; 20 bpm and the longest setting cap at
    // 1.15 s; a tempo below 20 counts as 20.
    setupFor (4, 0, 0.5f, 120.0);
    EXPECT_FLOAT_EQ (bank->algo.mirrorLength, 24000.0f);
    setupFor (4, 1, 1.0f, 20.0);
    EXPECT_FLOAT_EQ (bank->algo.mirrorLength, 1.15f * 48000.0f);
    setupFor (4, 2, 0.0f, 5.0);
    EXPECT_FLOAT_EQ (bank->algo.mirrorLength, 0.25f * 0.125f * 3.0f * 48000.0f);

    // Tuned basin: the middle of macro 1 is the 18th semitone above A1.
    setupFor (10, 2, 0.5f, 120.0);
    EXPECT_NEAR (bank->algo.basinLength[0], 48000.0f / 311.127f, 0.01f);
    EXPECT_FLOAT_EQ (bank->algo.basinLength[1], bank->algo.basinLength[0]);
    setupFor (10, 0, 0.0f, 120.0);
    EXPECT_GE (bank->algo.basinLength[0], 8.0f);

    // Rainbow traps: the highest band skips its trap in positions I and III, the lowest in II.
    setupFor (1, 0, 0.5f, 120.0);
    EXPECT_EQ (bank->algo.rainbowTrapDelay[5], 2.0f);
    EXPECT_GT (bank->algo.rainbowTrapDelay[0], 2.5f);
    setupFor (1, 1, 0.5f, 120.0);
    EXPECT_EQ (bank->algo.rainbowTrapDelay[0], 2.0f);

    // Black hole: the growing chain never exceeds 1.15 s, and its allpass gains stay at or below 0.9.
    for (int position = 0; position < 3; ++position)
    {
        setupFor (2, position, 1.0f, 120.0);
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_LE (bank->delayLength[static_cast<size_t> (i)], 1.15f * 48000.0f);
            EXPECT_LE (bank->feedbackGain[static_cast<size_t> (i)], 0.9f);
        }
    }
}

// Behaviour the Parts single out, observed through the outputs.
TEST (NovaAlgorithmBehaviour, BlackHoleCrossesChannelsOnlyInItsSwirlPosition)
{
    for (int position = 0; position < 3; ++position)
    {
        auto bank = preparedBank();
        double rightEnergy = 0.0;
        testsupport::ScopedFlushDenormals ftz;
        for (int n = 0; n < 48000; ++n)
        {
            if (n % blockSize == 0)
                bank->setParameters (blockFor (2, position, 2.0f));
            float out[4] {};
            bank->processSample (n == 0 ? 1.0f : 0.0f, 0.0f, &out[0], &out[1], &out[2], &out[3]);
            rightEnergy += static_cast<double> (out[1]) * out[1] + static_cast<double> (out[3]) * out[3];
        }
        if (position == 2)
            EXPECT_GT (rightEnergy, 1.0e-4);
        else
            EXPECT_EQ (rightEnergy, 0.0);
    }
}

TEST (NovaAlgorithmBehaviour, PulsarDriftsReachTheirTargetsAfterThirtyTwoSamples)
{
    auto bank = preparedBank();
    bank->setParameters (blockFor (6, 1, 3.0f));
    float out[4] {};
    for (int n = 0; n < 100; ++n)
        bank->processSample (0.0f, 0.0f, &out[0], &out[1], &out[2], &out[3]);
    // 100 samples: updates ran at samples 0, 32, 64 and 96; four samples after the last one the
    // drift is 4/32 of the way from the previous target.
    const auto& a = bank->algo;
    for (int k = 0; k < 12; ++k)
    {
        const float previous = a.pulsarDriftTarget[k] - 32.0f * a.pulsarDriftStep[k];
        EXPECT_NEAR (a.pulsarDrift[k], previous + 4.0f * a.pulsarDriftStep[k], 1.0e-5f);
    }
    for (int n = 0; n < 28; ++n)
        bank->processSample (0.0f, 0.0f, &out[0], &out[1], &out[2], &out[3]);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR (a.pulsarDrift[k], a.pulsarDriftTarget[k], 1.0e-5f);
}

TEST (NovaAlgorithmBehaviour, QuantumWellsStepTheTailDownOnceTheInputStops)
{
    auto bank = preparedBank();
    NovaParams block = blockFor (9, 0, 2.0f);
    block.macro[0] = 0.7f; // step of one beat: 0.5 s at 120 bpm
    testsupport::ScopedFlushDenormals ftz;
    float out[4] {};
    for (int n = 0; n < 48000 * 3; ++n)
    {
        if (n % blockSize == 0)
            bank->setParameters (block);
        const float in = n < 24000 ? 0.3f * std::sin (0.03f * static_cast<float> (n)) : 0.0f;
        bank->processSample (in, in, &out[0], &out[1], &out[2], &out[3]);
        if (n == 20000)
        {
            EXPECT_EQ (bank->algo.wellStepDb, 0.0f);
        }
    }
    // Each step: 0.5 s x 60 / 2 s x 2/3 x (1.0 x 0.4 + 0.6) = 10 dB.
    const float steps = -bank->algo.wellStepDb / 10.0f;
    EXPECT_GE (steps, 0.999f);
    EXPECT_NEAR (steps, std::round (steps), 1.0e-4f);
}

// The tide only builds while the input rests, and falls back within about a quarter second once
// the music plays again.
TEST (NovaAlgorithmBehaviour, TideGrowsInSilenceAndCalmsWhileMusicPlays)
{
    auto bank = preparedBank();
    const NovaParams block = blockFor (3, 2, 4.0f);
    const auto play = [&] (int samples, float amplitude) {
        testsupport::ScopedFlushDenormals ftz;
        testsupport::ScopedAllocationGuard guard;
        float out[4] {};
        for (int n = 0; n < samples; ++n)
        {
            if (n % blockSize == 0)
                bank->setParameters (block);
            const float in = amplitude * std::sin (0.021f * static_cast<float> (n));
            bank->processSample (in, in, &out[0], &out[1], &out[2], &out[3]);
        }
    };
    play (48000 * 3, 0.0f);
    EXPECT_GT (bank->algo.tideRest, 0.8f);
    play (48000, 0.3f);
    EXPECT_LT (bank->algo.tideRest, 0.02f);
}

// Tunnelling bursts need energy in the wells: none in silence, some under loud input.
TEST (NovaAlgorithmBehaviour, WellBurstsNeedEnergy)
{
    for (const float amplitude : { 0.0f, 0.8f })
    {
        auto bank = preparedBank();
        NovaParams block = blockFor (9, 2, 4.0f);
        block.macroScale[0] = 1.75f;
        int bursts = 0;
        testsupport::ScopedFlushDenormals ftz;
        float out[4] {};
        uint32_t noise = 1u;
        for (int n = 0; n < 48000 * 3; ++n)
        {
            if (n % blockSize == 0)
                bank->setParameters (block);
            noise = noise * 1664525u + 1013904223u;
            const float in = amplitude * (static_cast<float> (noise >> 8) / 16777216.0f - 0.5f);
            const float before = bank->algo.wellBurst;
            bank->processSample (in, -in, &out[0], &out[1], &out[2], &out[3]);
            if (bank->algo.wellBurst > before)
                ++bursts;
        }
        if (vesmer::exactlyEqual (amplitude, 0.0f))
            EXPECT_EQ (bursts, 0);
        else
            EXPECT_GT (bursts, 0);
    }
}
