#pragma once

#include "AlgorithmCatalogue.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <cmath>
#include <cstddef>
#include <memory>

// Drives one first-bank algorithm sample by sample, straight from the engine's dispatch, so a
// test sees the algorithm's own four outputs without the surrounding signal path.
namespace firstbanktest
{
// Algorithm indices (UI order, zero-based).
enum Algorithm : int
{
    berryHolonomy = 0,
    notreTaj = 1,
    indigoPineCone = 2,
    mobiusCascade = 3,
    penroseHyperbolic = 4,
    brutalistModulor = 5,
    conchShell = 6,
    spiralSpring = 7,
    edfuSanctum = 8,
    studioClassics = 9,
    sunflowerGalaxy = 10
};

struct Outputs
{
    float earlyL = 0.0f, earlyR = 0.0f, lateL = 0.0f, lateR = 0.0f;

    float energy() const { return earlyL * earlyL + earlyR * earlyR + lateL * lateL + lateR * lateR; }
    bool finiteWithin (float limit) const
    {
        for (float x : { earlyL, earlyR, lateL, lateR })
            if (! std::isfinite (x) || std::fabs (x) > limit)
                return false;
        return true;
    }
};

struct Settings
{
    float decay = 2.5f;
    float macro1 = 0.5f, macro2 = 0.5f, macro3 = 0.5f;
};

class Rig
{
public:
    // A fresh engine per rig: the first block after prepare takes its algorithm without a fade.
    Rig (int algorithm, int position, Settings settings = {}, double rate = 48000.0)
        : engine (std::make_unique<ReverbEngine>())
    {
        engine->prepare (rate);
        engine->setSampleRate (rate); // below 48 kHz the lines stay sized for 48 kHz, as in the plug-in
        EngineProcessArgs args;
        args.algorithm = algorithm;
        args.position = position;
        args.decay = settings.decay;
        args.algoMod1 = settings.macro1;
        args.algoMod2 = settings.macro2;
        args.algoMod3 = settings.macro3;
        processEngine (*engine, nullptr, nullptr, 0, args); // sets up the block values only
        engineCase = algorithmEngineIndex[static_cast<std::size_t> (algorithm)];
    }

    Outputs step (float inL, float inR) noexcept
    {
        advanceLfos();
        Outputs o;
        engine->processFirstBank (engineCase, inL, inR, o.earlyL, o.earlyR, o.lateL, o.lateR);
        return o;
    }

    // n samples (up to 64) as the engine runs a stretch of them: at once where the algorithm has a
    // stretch step, otherwise sample by sample.
    void stepStretch (const float* inL, const float* inR, Outputs* out, int n) noexcept
    {
        const auto stretch = ReverbEngine::firstBankStretchFor (engineCase, engine->firstBankBlock.position);
        if (stretch.run == nullptr)
        {
            for (int i = 0; i < n; ++i)
                out[i] = step (inL[i], inR[i]);
            return;
        }
        alignas (16) float early[2][64], late[2][64];
        if (! stretch.advancesLfosItself)
            for (int i = 0; i < n; ++i)
                advanceLfos();
        ((*engine).*stretch.run) (inL, inR, early[0], early[1], late[0], late[1], n);
        for (int i = 0; i < n; ++i)
            out[i] = { early[0][i], early[1][i], late[0][i], late[1][i] };
    }

    int samples (double seconds) const { return static_cast<int> (seconds * engine->firstBankBlock.r); }

    std::unique_ptr<ReverbEngine> engine;
    int engineCase = 0;

private:
    void advanceLfos() noexcept
    {
        // The engine LFOs advance as in the block loop.
        const float r = engine->firstBankBlock.r;
        float* p = engine->lfoPhases;
        p[0] += 0.6180339f / r;
        if (p[0] >= 1.0f)
            p[0] -= 1.0f;
        p[1] += 1.6180339f / r;
        if (p[1] >= 1.0f)
            p[1] -= 1.0f;
        constexpr float twoPi = 6.2831853f;
        engine->lfoSin1 = std::sin (twoPi * p[0]);
        engine->lfoCos1 = std::cos (twoPi * p[0] + 2.399963f);
        engine->lfoSin2 = std::sin (twoPi * p[1]);
    }
};
} // namespace firstbanktest
