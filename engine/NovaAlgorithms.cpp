/*
 * Defines the setup and sample steps of ten second-bank algorithms, together with a shared state
 * reset and one geometry step. The setups change no state, and the sample steps write none of
 * their four output references. What a caller has stored in the outputs before the call is
 * therefore exactly what it reads back afterwards.
 */
#include "NovaBankEngine.h"

// The ten delay-network algorithms of the second bank. Until they are filled in they stay silent:
// the dispatcher has already zeroed the four outputs.

void NovaBankEngine::setupHatMonotileRoom() noexcept {}
void NovaBankEngine::setupRainbowMetamaterial() noexcept {}
void NovaBankEngine::setupAcousticBlackHole() noexcept {}
void NovaBankEngine::setupGlymphaticTide() noexcept {}
void NovaBankEngine::setupTimeReflectionHall() noexcept {}
void NovaBankEngine::setupCrystalSponge() noexcept {}
void NovaBankEngine::setupPulsarTimingArray() noexcept {}
void NovaBankEngine::setupTregToleranceHall() noexcept {}
void NovaBankEngine::setupQuantumWells() noexcept {}
void NovaBankEngine::setupFjordSeiche() noexcept {}

// The four references are early left, early right, late left and late right in the bank's usual
// order. They must hold valid values before the call, since nothing is assigned here; a caller
// that skipped the zeroing would pass on its old sample.
void NovaBankEngine::processHatMonotileRoom (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processRainbowMetamaterial (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processAcousticBlackHole (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processGlymphaticTide (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processTimeReflectionHall (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processCrystalSponge (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processPulsarTimingArray (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processTregToleranceHall (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processQuantumWells (float, float, float&, float&, float&, float&) noexcept {}
void NovaBankEngine::processFjordSeiche (float, float, float&, float&, float&, float&) noexcept {}

void NovaBankEngine::clearAlgorithmStates() noexcept {}
void NovaBankEngine::setupPulsarGeometry() noexcept {}
