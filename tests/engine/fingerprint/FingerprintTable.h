#pragma once

#include "fingerprint/SoundFingerprint.h"

#include <algorithm>
#include <string>

namespace fingerprint
{
// How far a scene may move, from the spread one-ulp changes of its input cause: twice that,
// never more than 1 dB in a window or 2 % in a decay time, and never less than what a rewrite
// that rounds differently already moves the steadiest scenes (the preamp's library tanh replaced
// by one within two ulp moved a window of an otherwise steady scene by 0.06 dB).
constexpr float spreadHeadroom = 2.0f;
constexpr float leastToleranceDb = 0.1f, mostToleranceDb = 1.0f;
constexpr float leastToleranceRt60 = 0.005f, mostToleranceRt60 = 0.02f;

// One row of the checked-in table: a scene's fingerprint and its measured spread, both written by
// the fingerprint tool in bench/tools.
struct TableEntry
{
    const char* id;
    float spreadDb;        // largest level change one ulp causes in a compared window
    float spreadRt60;      // largest relative change one ulp causes in a compared decay time
    // Windows 0..comparedWindows-1 are compared, and the decay times when rt60Compared: where
    // rounding alone already moves a scene further than any tolerance (a tail whose waveform
    // depends chaotically on the input), the table does not pin it.
    int comparedWindows;
    bool rt60Compared;
    Fingerprint fingerprint;

    float toleranceDb() const { return std::clamp (spreadDb * spreadHeadroom, leastToleranceDb, mostToleranceDb); }
    float toleranceRt60() const
    {
        return std::clamp (spreadRt60 * spreadHeadroom, leastToleranceRt60, mostToleranceRt60);
    }
};

inline const TableEntry fingerprintTable[] = {
#include "fingerprint/fingerprints.inc"
};

// The scene's distance from its table row, and whether that is within its tolerance.
struct Verdict
{
    float levelDb = 0.0f;
    float rt60 = 0.0f;
    bool within = true;
};

inline Verdict judge (const TableEntry& entry, const Fingerprint& now)
{
    const auto d = difference (entry.fingerprint, now);
    Verdict v;
    v.levelDb = d.largestLevelDb (entry.comparedWindows);
    v.rt60 = entry.rt60Compared ? d.largestRt60() : 0.0f;
    v.within = v.levelDb <= entry.toleranceDb() && v.rt60 <= entry.toleranceRt60();
    return v;
}

inline const TableEntry* findTableEntry (const std::string& id)
{
    for (const auto& entry : fingerprintTable)
        if (id == entry.id)
            return &entry;
    return nullptr;
}
} // namespace fingerprint
