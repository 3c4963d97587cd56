#pragma once

#include <array>
#include <cstdint>

// The 22 reverb algorithms in the order the user sees them: 0..10 the first bank, 11..21 the
// second. Static read-only data, safe to read from any thread.

constexpr int numAlgorithms = 22;
constexpr int numAlgorithmsPerBank = 11;
constexpr int numCharacterPositions = 3;

struct AlgorithmInfo
{
    const char* name;         // "1. Berry Holonomy": one-based number, point, blank, title
    const char* controlLabel; // shown on the character control: "VOICING" or "TOPOLOGY"
    std::array<const char*, 3> positionNames;
    std::array<const char*, 3> positionDescriptions;
    std::array<int32_t, 3> positionVariants; // engine variant 0..4 selected by positions I..III
    const char* description;
};

extern const std::array<AlgorithmInfo, numAlgorithms> algorithmInfoTable;

// Engine case of each algorithm; the second bank's index equals its case.
extern const std::array<int32_t, numAlgorithms> algorithmEngineIndex;

// Output trim, indexed by engine case (not by algorithm index).
extern const std::array<float, numAlgorithms> algorithmOutputTrim;

// Longest engine decay in seconds per algorithm and position I..III. Only the second bank reads it.
extern const std::array<std::array<float, numCharacterPositions>, numAlgorithms> engineMaxDecaySeconds;

// Maps the decay parameter (0.1..25) to the engine decay of a second-bank algorithm: 0.1 s at the
// bottom, the algorithm's longest decay at the top, with a gentle curve between. Algorithm and
// position are clamped to the table.
float decayKnobToEngineSeconds (float decayValue, int algorithm, int position) noexcept;
