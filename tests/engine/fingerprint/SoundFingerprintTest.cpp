// The engine's sound pinned by a fingerprint per scene (octave-band levels per 100 ms window and
// decay times), compared with the table the fingerprint tool in bench/tools wrote. A failure means
// the sound changed: either a fault, or a deliberate change that needs the table regenerated
// (vesmer_fingerprint write tests/engine/fingerprint/fingerprints.inc) in the same commit. A new
// scene (FingerprintScenes.h) gets its row from vesmer_fingerprint add, which leaves the others.

#include "fingerprint/FingerprintTable.h"
#include "fingerprint/FingerprintScenes.h"

#include <gtest/gtest.h>

namespace
{
using namespace fingerprint;

class SoundFingerprint : public ::testing::TestWithParam<Scene>
{
};

TEST_P (SoundFingerprint, StaysWithinTheMeasuredSpreadOfItsTable)
{
    const auto& scene = GetParam();
    const auto* entry = findTableEntry (scene.id);
    ASSERT_NE (entry, nullptr) << scene.id << " has no row in the fingerprint table";

    const auto now = reduce (render (scene));
    const auto verdict = judge (*entry, now);
    if (verdict.within)
        return;

    // Name the places that moved, so the failure says what changed.
    const auto d = difference (entry->fingerprint, now);
    for (int ch = 0; ch < 2; ++ch)
        for (int band = 0; band < numBands; ++band)
            for (int w = 0; w < entry->comparedWindows; ++w)
            {
                const float was = entry->fingerprint.levels[ch][band][w], is = now.levels[ch][band][w];
                if (std::max (was, is) > comparedAboveDb)
                {
                    EXPECT_LE (std::abs (is - was), entry->toleranceDb())
                        << (ch == 0 ? "left" : "right") << ", " << bandCentres[static_cast<std::size_t> (band)]
                        << " Hz band, window " << w << " (" << w * 100 << " ms)";
                }
            }
    if (entry->rt60Compared)
    {
        for (int band = 0; band < numBands; ++band)
            EXPECT_LE (d.rt60[static_cast<std::size_t> (band)], entry->toleranceRt60())
                << "decay time of the " << bandCentres[static_cast<std::size_t> (band)] << " Hz band: "
                << entry->fingerprint.rt60[band] << " s in the table, " << now.rt60[band] << " s now";
    }
}

TEST (SoundFingerprintTable, HoldsEveryScene)
{
    for (const auto& scene : makeScenes())
        EXPECT_NE (findTableEntry (scene.id), nullptr) << scene.id;
}

INSTANTIATE_TEST_SUITE_P (Scenes, SoundFingerprint, ::testing::ValuesIn (makeScenes()),
                          [] (const ::testing::TestParamInfo<Scene>& paramInfo) { return paramInfo.param.id; });
} // namespace
