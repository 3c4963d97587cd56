#include "ReverbEngine.h"

// Dispatch of the first-bank algorithms. Silent until the algorithms are in place.

void ReverbEngine::prepareFirstBankBlock (int engineCase, const FirstBankBlockValues& values) noexcept
{
    (void) engineCase;
    firstBankBlock = values;
}

void ReverbEngine::processFirstBank (int engineCase, float inL, float inR,
                                     float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    (void) engineCase;
    (void) inL;
    (void) inR;
    earlyL = earlyR = lateL = lateR = 0.0f;
}

void ReverbEngine::resetFirstBankState() noexcept
{
}
