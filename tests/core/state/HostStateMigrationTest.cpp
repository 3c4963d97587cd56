/*
 * Runs the state migrations on small hand-built ValueTrees and reads the results back by parameter
 * id. The tests of single steps call one migration and look at the tree they passed in, because
 * the change is made in place. The full test uses the tree that migrateLegacyState returns, then
 * migrates it again to show that a second pass adds and alters nothing. The last test needs no
 * tree and checks only the arithmetic that turns an old mix value into two levels.
 */
#include "state/HostState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace
{
// Children keep the order of the list, which the first-child check in the full migration test
// relies on. Ids are not checked for duplicates.
juce::ValueTree makeTree (std::initializer_list<std::pair<const char*, double>> params)
{
    juce::ValueTree tree ("VESMER_REVERB_PARAMETERS");
    for (const auto& [id, value] : params)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

// A missing parameter reads as 0 here, so the validity check is what stops an expected 0 from
// passing when the child is absent. The failure is recorded and the test goes on.
double valueOf (const juce::ValueTree& tree, const char* id)
{
    const auto child = findParamChild (tree, id);
    EXPECT_TRUE (child.isValid()) << id;
    return static_cast<double> (child.getProperty ("value"));
}

// Walks all the children instead of using findParamChild, which hands back a single child and
// would hide a duplicate.
int countOf (const juce::ValueTree& tree, const char* id)
{
    int n = 0;
    for (const auto& child : tree)
        n += child.getProperty ("id").toString() == id ? 1 : 0;
    return n;
}
} // namespace

TEST (HostStateMigration, RingModTuneSnapsOnlyForRingModSlots)
{
    struct Case { double type; double tune; double expected; };
    // Tunes fall into quarters with an inclusive lower edge: 24.9 gives 25, while 25 already gives
    // 37.5. The upper three quarters snap to their centres, the lowest one to 25. The type is
    // rounded first, so 4.6 and 5.4 both count as 5, while 4 leaves the tune at 40.
    const Case cases[] = {
        { 5, 10, 25 }, { 5, 24.9, 25 }, { 5, 25, 37.5 }, { 5, 40, 37.5 }, { 5, 50, 62.5 },
        { 5, 74.9, 62.5 }, { 5, 75, 87.5 }, { 5, 100, 87.5 }, { 5.4, 40, 37.5 }, { 4, 40, 40 }, { 4.6, 40, 37.5 },
    };
    for (const auto& c : cases)
    {
        // A new tree is needed for each case, since the first run adds the ring settings and a
        // second run would then change nothing.
        auto tree = makeTree ({ { "fxType", c.type }, { "fxTune", c.tune }, { "fx2Type", c.type }, { "fx2Tune", c.tune } });
        migrateRingModTune (tree);
        EXPECT_DOUBLE_EQ (valueOf (tree, "fxTune"), c.expected) << c.type << " " << c.tune;
        EXPECT_DOUBLE_EQ (valueOf (tree, "fx2Tune"), c.expected) << c.type << " " << c.tune;
        EXPECT_DOUBLE_EQ (valueOf (tree, "fxRingKey"), 9);
        EXPECT_DOUBLE_EQ (valueOf (tree, "fx2RingKey"), 9);
        for (const char* id : { "fxRingPitch", "fxRingGlide", "fxRingBloom", "fx2RingPitch", "fx2RingGlide", "fx2RingBloom" })
            EXPECT_DOUBLE_EQ (valueOf (tree, id), 0) << id;
    }

    // A tree that already has the ring settings is newer: nothing changes.
    auto modern = makeTree ({ { "fxType", 5 }, { "fxTune", 40 }, { "fxRingPitch", 3 } });
    migrateRingModTune (modern);
    EXPECT_DOUBLE_EQ (valueOf (modern, "fxTune"), 40);
    // One stored ring setting is enough to mark the tree as newer; the other seven are not filled
    // in.
    EXPECT_EQ (modern.getNumChildren(), 3);

    // A slot missing its tune is left alone, the ring settings still arrive.
    auto partial = makeTree ({ { "fxType", 5 } });
    migrateRingModTune (partial);
    // One stored child plus eight ring settings, four for each slot. No fxTune is made up.
    EXPECT_EQ (partial.getNumChildren(), 9);
}

TEST (HostStateMigration, FxStylesAddedOnceWithoutGateStyles)
{
    auto tree = makeTree ({ { "algo", 2 } });
    addMissingFxStyleParams (tree);
    for (const char* id : { "fxFilterStyle", "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle",
                            "fx2FilterStyle", "fx2FlangerStyle", "fx2ChorusStyle", "fx2PhaserStyle" })
        EXPECT_DOUBLE_EQ (valueOf (tree, id), 0) << id;
    EXPECT_FALSE (findParamChild (tree, "fxGateStyle").isValid());
    EXPECT_FALSE (findParamChild (tree, "fx2GateStyle").isValid());

    // Comparing the child count catches duplicates that a lookup by id would miss.
    const int before = tree.getNumChildren();
    addMissingFxStyleParams (tree);
    EXPECT_EQ (tree.getNumChildren(), before);
}

TEST (HostStateMigration, FlangerStylesRenumberedWhenTargetsAreMissing)
{
    struct Case { double stored; double expected; };
    // Stored numbers are rounded and moved down by one, held between 0 and 2: 1.6 rounds to 2 and
    // becomes 1, 0 stays 0, and 7 ends at 2.
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 1.6, 1 }, { 2, 1 }, { 3, 2 }, { 7, 2 } };
    for (const auto& c : cases)
    {
        auto tree = makeTree ({ { "fxFlangerStyle", c.stored }, { "fx2FlangerStyle", c.stored } });
        migrateFxTargetsAndFlangerStyle (tree);
        EXPECT_DOUBLE_EQ (valueOf (tree, "fxFlangerStyle"), c.expected) << c.stored;
        EXPECT_DOUBLE_EQ (valueOf (tree, "fx2FlangerStyle"), c.expected) << c.stored;
        EXPECT_DOUBLE_EQ (valueOf (tree, "fxTarget"), 0);
        EXPECT_DOUBLE_EQ (valueOf (tree, "fx2Target"), 0);
    }

    auto withTarget = makeTree ({ { "fxFlangerStyle", 3 }, { "fxTarget", 1 } });
    migrateFxTargetsAndFlangerStyle (withTarget);
    // One target, even for one slot only, marks the state as already renumbered, so 3 stays and
    // the other target is not added.
    EXPECT_DOUBLE_EQ (valueOf (withTarget, "fxFlangerStyle"), 3);
    EXPECT_DOUBLE_EQ (valueOf (withTarget, "fxTarget"), 1);
    EXPECT_FALSE (findParamChild (withTarget, "fx2Target").isValid());
}

TEST (HostStateMigration, FullMigrationOrderAndIdempotence)
{
    // Oldest form: no styles, no targets, no bank, no ring settings.
    auto tree = migrateLegacyState (makeTree ({ { "algo", 4 }, { "fxType", 5 }, { "fxTune", 80 } }));
    // 80 lies in the quarter from 75 to 100, whose centre is 87.5.
    EXPECT_DOUBLE_EQ (valueOf (tree, "fxTune"), 87.5);
    EXPECT_DOUBLE_EQ (valueOf (tree, "fxFlangerStyle"), 0); // added as 0, kept at 0 by the renumbering
    EXPECT_DOUBLE_EQ (valueOf (tree, "fxTarget"), 0);
    EXPECT_DOUBLE_EQ (valueOf (tree, "algoBank"), 0);

    // Added children come after the stored ones.
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "algo");

    // Running it again changes nothing.
    const auto once = tree.createCopy();
    // The copy has to be taken before this call: ValueTree handles share their data, so a change
    // made in place would show in tree too and the comparison would prove nothing.
    const auto twice = migrateLegacyState (tree);
    EXPECT_TRUE (twice.isEquivalentTo (once));
    for (const char* id : { "algoBank", "fxTarget", "fxRingKey", "fxFilterStyle" })
        EXPECT_EQ (countOf (twice, id), 1) << id;

    // A stored bank is kept.
    const auto second = migrateLegacyState (makeTree ({ { "algoBank", 1 } }));
    EXPECT_DOUBLE_EQ (valueOf (second, "algoBank"), 1);
    EXPECT_EQ (countOf (second, "algoBank"), 1);

    // An invalid tree passes through.
    EXPECT_FALSE (migrateLegacyState (juce::ValueTree()).isValid());
}

TEST (HostStateMigration, LegacyMixToLevelsCases)
{
    struct Case { float mix, dry, reverb; };
    // Up to 50 the dry level stays at 100 and the reverb is twice the mix, so 44 gives 88. Above
    // 50 the reverb stays at 100 and the dry level is twice the remainder: 75 gives 2 * (100 - 75)
    // = 50. Values outside 0 to 100 are clamped, and NaN gives the same levels as 44.
    const Case cases[] = {
        { 0, 100, 0 }, { 44, 100, 88 }, { 50, 100, 100 }, { 75, 50, 100 }, { 100, 0, 100 },
        { -20, 100, 0 }, { 250, 0, 100 }, { std::numeric_limits<float>::quiet_NaN(), 100, 88 },
    };
    for (const auto& c : cases)
    {
        const auto levels = legacyMixToLevels (c.mix);
        EXPECT_NEAR (levels.dryLevel, c.dry, 1.0e-4f) << c.mix;
        EXPECT_NEAR (levels.reverbLevel, c.reverb, 1.0e-4f) << c.mix;
    }
}
