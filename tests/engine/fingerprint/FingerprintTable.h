#pragma once

#include "fingerprint/SoundFingerprint.h"

#include <string>

namespace fingerprint
{
// One row of the checked-in table: a scene's fingerprint and how far it may move, both written by
// the fingerprint tool in bench/tools.
struct TableEntry
{
    const char* id;
    float toleranceDb;     // largest level change in a window above -60 dB
    float toleranceRt60;   // largest relative change of a band's decay time
    // Windows 0..comparedWindows-1 are compared, and the decay times when rt60Compared: where
    // rounding alone already moves a scene further than any tolerance (a tail whose waveform
    // depends chaotically on the input), the table does not pin it.
    int comparedWindows;
    bool rt60Compared;
    Fingerprint fingerprint;
};

inline const TableEntry fingerprintTable[] = {
#include "fingerprint/fingerprints.inc"
};

// The scene's distance from its table row, in units of its tolerance: above 1 is a change of sound.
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
    v.within = v.levelDb <= entry.toleranceDb && v.rt60 <= entry.toleranceRt60;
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
