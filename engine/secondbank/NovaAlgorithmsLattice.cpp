// The second bank's lattice algorithms: the crystal sponge (adsorbing cavities feeding a hall) and
// the pulsar timing array (twelve lines drifting with sky-correlated slow waves).

#include "secondbank/NovaAlgorithmHelpers.h"
#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <cmath>

using namespace novaalgo;

namespace
{
// Each row describes one line of the array: the two angles give its place in space for panning and
// drift correlation, and periodMs sets how long its delay is.
struct Pulsar
{
    double rightAscension; // degrees
    double declination;    // degrees
    float periodMs;
};

// The row number is the line number throughout: row k feeds delay line k, its pan pair and row k
// of algo.pulsarCorrelation. Reordering rows therefore changes which waves a line drifts with as
// well as its length.
constexpr Pulsar pulsarTable[NovaAlgorithmState::pulsarCount] = {
    { 69.32, -47.25, 5.757f },  { 258.46, 7.79, 4.57f },    { 287.45, -37.74, 2.947f }, { 294.91, 21.58, 1.558f },
    { 7.61, 4.86, 4.865f },     { 153.14, 53.12, 5.256f },  { 240.22, -30.9, 3.598f },  { 266.12, -11.58, 4.075f },
    { 326.46, -7.84, 16.052f }, { 93.43, -2.01, 3.062f },   { 156.16, -7.32, 5.162f },  { 349.29, 14.66, 3.445f },
};

constexpr double piDouble = 3.14159265358979323846;
constexpr int choleskyMaxOrder = 16;
} // namespace

// Builds the lower-triangular l with l times its transpose equal to c, row by row, reading just
// the lower triangle of c. For c = {1, 0.5, 0.5, 1} it gives l = {1, 0, 0.5, 0.866}. On failure l
// becomes the identity and the result is false, so a caller that ignores the result still has a
// usable matrix.
bool novaCholeskyFactor (const double* c, int n, double* l) noexcept
{
    // A zero or negative order ends as 0: nothing is written to l and the result is true.
    n = std::clamp (n, 0, choleskyMaxOrder);
    bool ok = true;
    for (int k = 0; k < n && ok; ++k)
    {
        // Clearing the whole row first leaves zeros above the diagonal, which a caller that copies
        // the full square relies on.
        for (int m = 0; m < n; ++m)
            l[k * n + m] = 0.0;
        for (int m = 0; m < k; ++m)
        {
            double sum = c[k * n + m];
            for (int j = 0; j < m; ++j)
                sum -= l[k * n + j] * l[m * n + j];
            // The divisor is the diagonal of an earlier row, which the floor below keeps at about
            // 3.2e-5 or more, so it can't be zero.
            l[k * n + m] = sum / l[m * n + m];
        }
        double pivot = c[k * n + k];
        for (int j = 0; j < k; ++j)
            pivot -= l[k * n + j] * l[k * n + j];
        // Rounding may leave a semi-definite pivot a hair below zero; anything clearly negative
        // means the matrix has no real factor.
        if (! (pivot >= -1.0e-6))
            ok = false;
        // The floor of 1.0e-9 turns a zero or slightly negative pivot into a small positive
        // diagonal, so later rows can divide by it.
        l[k * n + k] = std::sqrt (std::max (pivot, 1.0e-9));
        for (int m = 0; m <= k; ++m)
            if (! std::isfinite (l[k * n + m]))
                ok = false;
    }
    if (ok)
        return true;

    // With the identity each line follows its own wave, uncorrelated with the others.
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m)
            l[k * n + m] = k == m ? 1.0 : 0.0;
    return false;
}

//==============================================================================
void NovaBankEngine::setupCrystalSponge() noexcept
{
    static constexpr float shellsDense[8] = { 3.0f, 4.0f, 8.0f, 11.0f, 12.0f, 16.0f, 19.0f, 20.0f };
    static constexpr float shellsSimple[8] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 9.0f };
    static constexpr float hallMs[8] = { 47.3f, 53.9f, 61.7f, 70.1f, 79.9f, 89.3f, 101.1f, 113.9f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const bool dense = position == 1;
    // Milliseconds per square root of a shell number: at a macroScale[0] of 1, shell 4 gives 2.9
    // ms in the dense layout and 4.6 ms otherwise.
    const float spacing = (dense ? 1.45f : 2.3f) * params.macroScale[0];
    const float cavityDamping = std::min (dense ? 8200.0f : 6800.0f, 0.45f * rate);
    // Raising macroScale[2] shortens the cavities' decay here while spongeSample uses the same
    // value to couple them more strongly to the hall. The lower bound keeps the decay positive for
    // the division below, even when the first factor reaches zero.
    const float cavityDecay = std::clamp ((2.0f - params.macroScale[2]) * (params.decaySeconds * 0.25f + 0.35f) * 0.6f, 0.2f, 2.2f);

    for (int i = 0; i < 8; ++i)
    {
        const float shell = dense ? shellsDense[i] : shellsSimple[i];
        delayLength[static_cast<size_t> (i)] = std::max (std::sqrt (shell) * spacing, 0.6f) * 0.001f * rate;
        dampingFilters[static_cast<size_t> (i)].setCutoff (cavityDamping, rate);
        lowCutFilters[static_cast<size_t> (i)].setCutoff (60.0f, rate);
        // The gain per pass that loses 60 dB in cavityDecay seconds: a 4.6 ms cavity with a decay
        // of 1 s gets 10^-0.0138, about 0.969.
        feedbackGain[static_cast<size_t> (i)] = std::pow (10.0f, -3.0f * delayLength[static_cast<size_t> (i)] / (cavityDecay * rate));
    }

    const float stretch = params.decayAmount * 0.3f + 0.9f;
    for (int j = 0; j < 8; ++j)
        setupNovaLine (8 + j, stretch * hallMs[j] * 0.001f * rate, 7000.0f, 24.0f);
    compensateDamping (8, 8);
}

void NovaBankEngine::processCrystalSponge (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                           float* lateR, int n) noexcept
{
    // The hall's lines 8..15 keep their lengths for the block, so they go as runs.
    runLoopsBySample<&NovaBankEngine::spongeSample> (8, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

void NovaBankEngine::spongeSample (float inL, float inR, float* y, float& earlyL, float& earlyR, float& lateL,
                                   float& lateR) noexcept
{
    const float rate = sampleRate;

    // Adsorption: the fuller the cavities, the less they take and the more goes to the hall.
    const float x = 30.0f * params.macroScale[1] * params.macroScale[1] * algo.spongeLevel;
    // A saturating curve: with macroScale[1] at 1 and a level of 0.1, x is 3 and the cavities are
    // 0.75 occupied. The level is the one left by the previous sample, since it is updated further
    // down.
    const float occupied = x / (x + 1.0f);
    const float freeFraction = 1.0f - occupied;
    // Empty cavities still let sqrt(0.1), about 0.32, of the input pass to the hall; at 0.75
    // occupied it is about 0.97.
    const float direct = std::sqrt (std::max (1.0f - 0.9f * freeFraction * freeFraction, 0.0f));

    float expansion = 1.0f;
    if (params.position == 2)
    {
        // Follows the occupancy with a time constant of 0.35 s, so full cavities grow up to 22%
        // longer gradually instead of jumping in pitch.
        algo.spongeExpansion += (occupied - algo.spongeExpansion) / (0.35f * rate);
        expansion = 1.0f + 0.22f * algo.spongeExpansion;
    }

    const float wobble = 0.35f * std::sin (twoPi * advancePhase (algo.spongeLfoPhase, 0.37f / rate)) * rateRatio;

    float cavityDelay[8];
    for (int i = 0; i < 8; ++i)
        cavityDelay[i] = expansion * delayLength[static_cast<size_t> (i)] + ((i & 1) != 0 ? wobble : -wobble);
    float cavity[8];
    // Read before the write loop below, because the mix makes each cavity's new input depend on
    // the outputs of the others.
    readDampedLines<8> (0, cavityDelay, cavity);
    float energy = 0.0f;
    for (int i = 0; i < 8; ++i)
        energy += cavity[i] * cavity[i];
    // Follows the RMS of the eight cavities over roughly 500 samples, closing the loop from level
    // to occupancy.
    algo.spongeLevel += (std::sqrt (energy / 8.0f) - algo.spongeLevel) * 0.002f;

    earlyL = 0.42f * (cavity[0] - cavity[3] + cavity[5] - cavity[6]);
    earlyR = 0.42f * (cavity[1] - cavity[2] + cavity[4] - cavity[7]);

    float mixed[8];
    // The mix works in place on a copy, as the unmixed outputs are still needed for the hall's
    // feed.
    std::copy (cavity, cavity + 8, mixed);
    fastHadamard8 (mixed);
    for (int i = 0; i < 8; ++i)
        longLines[static_cast<size_t> (i)].write (
            softKneeClip (mixed[i] * feedbackGain[static_cast<size_t> (i)] + 0.32f * freeFraction * ((i & 1) == 0 ? inL : inR), 2.0f));

    // The taps have to be taken before y is reflected and overwritten with the next loop inputs.
    lateL = networkTap (y, 0);
    lateR = networkTap (y, 1);

    householderReflect (y, 8);
    const float coupling = std::clamp (params.macroScale[2] * 0.22f, 0.05f, 0.6f);
    for (int j = 0; j < 8; ++j)
    {
        const float value = coupling * cavity[(j + 3) & 7] + 0.3f * direct * ((j & 1) == 0 ? inL : inR) + y[j] * feedbackGain[static_cast<size_t> (8 + j)];
        y[j] = softKneeClip (value, 2.4f);
    }
}

//==============================================================================
void NovaBankEngine::setupPulsarGeometry() noexcept
{
    // The results depend on the table alone, not on params or the sample rate. They are the pans,
    // pan norms and correlation factor that pulsarLoops reads.
    constexpr int n = NovaAlgorithmState::pulsarCount;
    double direction[n][3];
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const double ra = pulsarTable[k].rightAscension * piDouble / 180.0;
        const double dec = pulsarTable[k].declination * piDouble / 180.0;
        // Unit vectors, so the dot product of two of them is the cosine of the angle between the
        // pulsars.
        direction[k][0] = std::cos (dec) * std::cos (ra);
        direction[k][1] = std::cos (dec) * std::sin (ra);
        direction[k][2] = std::sin (dec);
        // The pan angle stays between 8% and 92% of a quarter turn, so no line sits wholly on one
        // side, and the cosine and sine pair keeps its power constant.
        const double pan = (0.42 * std::sin (ra) + 0.5) * piDouble / 2.0;
        const double left = std::cos (pan);
        const double right = std::sin (pan);
        algo.pulsarPanLeft[k] = static_cast<float> (left);
        algo.pulsarPanRight[k] = static_cast<float> (right);
        sumLeft += left * left;
        sumRight += right * right;
    }
    // Scales the squared pans of a side to a sum of 6, half the line count, so an uneven spread of
    // pulsars doesn't tilt the stereo balance.
    algo.pulsarPanNormLeft = sumLeft > 1.0e-12 ? static_cast<float> (std::sqrt (6.0 / sumLeft)) : 1.0f;
    algo.pulsarPanNormRight = sumRight > 1.0e-12 ? static_cast<float> (std::sqrt (6.0 / sumRight)) : 1.0f;

    // Correlation of the drifts by angular separation, as the pulsars' timing residuals correlate.
    double correlation[n * n];
    for (int k = 0; k < n; ++k)
    {
        for (int m = 0; m < n; ++m)
        {
            if (k == m)
            {
                // Set apart because the curve below tends to 0.5, not 1, as the separation goes to
                // zero.
                correlation[k * n + m] = 1.0;
                continue;
            }
            const double d = std::clamp (direction[k][0] * direction[m][0] + direction[k][1] * direction[m][1]
                                             + direction[k][2] * direction[m][2],
                                         -1.0, 1.0);
            // The floor keeps the logarithm finite for pulsars in the same direction. At 90
            // degrees p is 0.5 and the correlation about -0.145; at 180 degrees p is 1 and it is
            // 0.25.
            const double p = std::max ((1.0 - d) / 2.0, 1.0e-9);
            correlation[k * n + m] = 1.5 * p * std::log (p) - 0.25 * p + 0.5;
        }
    }

    double factor[n * n];
    novaCholeskyFactor (correlation, n, factor);
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m)
            algo.pulsarCorrelation[k][m] = static_cast<float> (factor[k * n + m]);
}

void NovaBankEngine::setupPulsarTimingArray() noexcept
{
    static constexpr float zoomByPosition[3] = { 0.62f, 1.0f, 1.55f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float zoom = (params.macroScale[2] * 0.45f + 0.55f) * zoomByPosition[position];
    const float damping = std::min (position == 2 ? 6000.0f : 7600.0f, 0.45f * rate);
    // At a zoom of 1 the first row's 5.757 ms becomes 5.757 * 6.1 + 29, about 64.1 ms. The offset
    // of 29 ms keeps the fastest pulsar, 1.558 ms, at about 38.5 ms.
    for (int k = 0; k < NovaAlgorithmState::pulsarCount; ++k)
        setupNovaLine (k, (pulsarTable[k].periodMs * 6.1f + 29.0f) * zoom * 0.001f * rate, damping, 24.0f);
    compensateDamping (0, NovaAlgorithmState::pulsarCount);
}

namespace
{
// The pulsar array's input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion pulsarDiffusion { { 0.0039f, 0.0089f }, { 0.0053f, 0.0121f }, 0.6f, 0.5f, 0.5f };
} // namespace

void NovaBankEngine::processPulsarTimingArray (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                               float* lateR, int n) noexcept
{
    runHallBySample<&NovaBankEngine::pulsarLoops> (pulsarDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

// Reads and writes its own lines sample by sample, as the drift changes their delays each time.
// The two unnamed arguments are the undiffused input, which this algorithm doesn't use.
void NovaBankEngine::pulsarLoops (float, float, float dL, float dR, float& lateL, float& lateR) noexcept
{
    constexpr int n = NovaAlgorithmState::pulsarCount;
    static constexpr float depthByPosition[3] = { 0.22f, 0.75f, 1.5f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    // The slow waves are worked out once every 32 samples and ramped in between. The 32 here, in
    // the time step and in the drift step's divisor have to agree.
    if (algo.pulsarControlCountdown <= 0)
    {
        algo.pulsarControlCountdown = 32;
        algo.pulsarTime += 32.0 / static_cast<double> (rate);
        const double time = algo.pulsarTime;
        const double cycles = (static_cast<double> (params.macro[1]) * 0.5 + 0.08) * time;
        const double turn = 2.0 * piDouble * cycles;
        float wave[n];
        for (int k = 0; k < n; ++k)
        {
            const double kd = static_cast<double> (k);
            // Each line gets its own phases and slightly different rates, so the waves don't stay
            // aligned. The three amplitudes bound a wave to 1.4 either way.
            wave[k] = static_cast<float> (0.48 * std::sin (4.1 * kd + (0.071 * kd + 2.618) * turn)
                                          + 0.62 * std::sin (1.7 * kd + (0.137 * kd + 1.0) * turn)
                                          + 0.3 * std::sin ((0.053 * kd + 4.236) * turn + 2.9 * kd));
        }
        // In position 2 a common swing is added to all targets, so the whole array stretches and
        // shrinks together about every 32 s.
        const float swell = position == 2 ? static_cast<float> (0.6 * std::sin (2.0 * piDouble * 0.031 * time)) : 0.0f;
        for (int k = 0; k < n; ++k)
        {
            float target = swell;
            // The factor is lower triangular, so the sum stops at k. Weighting independent waves
            // by its rows gives the drifts the correlation it was factored from.
            for (int m = 0; m <= k; ++m)
                target += algo.pulsarCorrelation[k][m] * wave[m];
            algo.pulsarDriftTarget[k] = target;
            algo.pulsarDriftStep[k] = (target - algo.pulsarDrift[k]) / 32.0f;
        }
    }
    --algo.pulsarControlCountdown;

    const float depth = depthByPosition[position] * params.macroScale[0] * 0.001f * rate;
    float delays[n];
    for (int k = 0; k < n; ++k)
    {
        algo.pulsarDrift[k] += algo.pulsarDriftStep[k];
        // The offset of 1.2 makes a line with no drift longer than its nominal length, by 0.9 ms
        // in position 1 at a macroScale[0] of 1, leaving room for negative drift.
        delays[k] = delayLength[static_cast<size_t> (k)] + (algo.pulsarDrift[k] + 1.2f) * depth;
    }
    float y[n];
    readDampedLines<n> (0, delays, y);
    float outL = 0.0f;
    float outR = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const float sign = k % 3 == 1 ? -1.0f : 1.0f;
        outL += sign * y[k] * algo.pulsarPanLeft[k];
        outR += sign * y[k] * algo.pulsarPanRight[k];
    }
    lateL = outL * 0.42f * algo.pulsarPanNormLeft;
    lateR = outR * 0.42f * algo.pulsarPanNormRight;

    householderReflect (y, n);
    for (int k = 0; k < n; ++k)
    {
        // The input is spread with the same pans as the output, so a line heard mostly on the left
        // is also fed mostly from the left.
        const float injection = 0.36f * (dL * algo.pulsarPanLeft[k] + dR * algo.pulsarPanRight[k]);
        longLines[static_cast<size_t> (k)].write (softKneeClip (injection + y[k] * feedbackGain[static_cast<size_t> (k)], 2.4f));
    }
}
