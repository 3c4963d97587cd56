#include "secondbank/NovaBankEngine.h"

// Pieces shared by the second bank's delay-network algorithms. The algorithms themselves live in
// NovaAlgorithmsRoom.cpp (hat room, rainbow traps, black hole), NovaAlgorithmsHalls.cpp (tide,
// time mirrors), NovaAlgorithmsLattice.cpp (crystal sponge, pulsar array) and
// NovaAlgorithmsRegulated.cpp (tolerance hall, quantum wells, fjord seiche).

void NovaBankEngine::setupNovaLine (int line, float lengthSamples, float dampingHz, float lowCutHz) noexcept
{
    delayLength[static_cast<size_t> (line)] = lengthSamples;
    feedbackGain[static_cast<size_t> (line)] = decayGainForDelay (lengthSamples, params.decaySeconds, sampleRate);
    dampingFilters[static_cast<size_t> (line)].setCutoff (dampingHz, sampleRate);
    lowCutFilters[static_cast<size_t> (line)].setCutoff (lowCutHz, sampleRate);
}

void NovaBankEngine::clearAlgorithmStates() noexcept
{
    algo.clear();
}
