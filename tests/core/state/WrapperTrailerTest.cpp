/*
 * Builds trailers as raw bytes, runs them through both entry points of the reader and compares the
 * outcome with a table. The table from trailerCases first lists trailers that must be taken,
 * giving true or false, then trailers that must be refused. What JUCE's classes can build goes
 * through realTrailer or a ValueTree; wrong counts and lengths are written call by call with
 * bytesOf and writeTreeStart. A second test cuts one good trailer at every length.
 */
#include "state/WrapperTrailer.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

// The wrapper's trailer as a host's saved session holds it, real and crafted, read by the bounded
// reader; whatever it takes, it reads as JUCE's own reader would.
namespace
{
juce::MemoryBlock bytesOf (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// A trailer as JUCE's wrapper writes it, holding the given properties.
juce::MemoryBlock realTrailer (const juce::NamedValueSet& properties)
{
    juce::ValueTree tree ("JUCEPrivateData");
    for (const auto& p : properties)
        tree.setProperty (p.name, p.value, nullptr);
    return bytesOf ([&] (auto& out) { tree.writeToStream (out); });
}

// Writes the type and the property count and nothing more. The caller owes the properties and then
// the child count; the cases that declare 0x7fffffff or -1 properties stop right here.
void writeTreeStart (juce::MemoryOutputStream& out, const char* type, int properties)
{
    out.writeString (type);
    out.writeCompressedInt (properties);
}

struct TrailerCase
{
    const char* name;
    juce::MemoryBlock bytes;
    // No value means the whole trailer must be refused, which differs from false: a trailer
    // without Bypass is taken and reads as false.
    std::optional<bool> expected;
};

std::vector<TrailerCase> trailerCases()
{
    std::vector<TrailerCase> cases;
    const auto add = [&] (const char* name, juce::MemoryBlock bytes, std::optional<bool> expected)
    { cases.push_back ({ name, std::move (bytes), expected }); };
    const auto props = [] (std::initializer_list<std::pair<const char*, juce::var>> list)
    {
        juce::NamedValueSet set;
        for (const auto& [name, value] : list)
            set.set (name, value);
        return set;
    };

    add ("real, bypassed", realTrailer (props ({ { "Bypass", true } })), true);
    add ("real, not bypassed", realTrailer (props ({ { "Bypass", false } })), false);
    add ("no Bypass", realTrailer ({}), false);
    add ("Bypass as a whole number", realTrailer (props ({ { "Bypass", 1 } })), true);
    add ("Bypass as zero", realTrailer (props ({ { "Bypass", 0 } })), false);
    // 1 << 40 has its low 32 bits all zero, so a reader that narrowed the number to int would get
    // 0 and report false. The 0.5 below would be lost in the same way.
    add ("Bypass as a 64-bit number", realTrailer (props ({ { "Bypass", (juce::int64) 1 << 40 } })), true);
    add ("Bypass as a fraction", realTrailer (props ({ { "Bypass", 0.5 } })), true);
    add ("Bypass as text", realTrailer (props ({ { "Bypass", "true" } })), true);
    add ("Bypass as other text", realTrailer (props ({ { "Bypass", "no" } })), false);
    add ("Bypass after another property", realTrailer (props ({ { "Other", "x" }, { "Bypass", true } })), true);
    // Written by hand because a NamedValueSet keeps one value per name. The count is 2, Bypass
    // comes as true and then as false, and the closing 0 is the child count.
    add ("Bypass named twice: the last counts", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 2);
             for (bool on : { true, false })
             {
                 out.writeString ("Bypass");
                 juce::var (on).writeToStream (out);
             }
             out.writeCompressedInt (0);
         }), false);

    // Refused: the trailer then counts as absent.
    add ("empty", {}, std::nullopt);
    add ("Bypass as an array", realTrailer (props ({ { "Bypass", juce::Array<juce::var> { 1, 2 } } })), std::nullopt);
    add ("binary data", realTrailer (props ({ { "Bypass", true }, { "Data", juce::MemoryBlock (16, true) } })), std::nullopt);
    add ("another tree type", bytesOf ([] (auto& out) { juce::ValueTree ("Other").writeToStream (out); }), std::nullopt);
    add ("a child tree", bytesOf ([] (auto& out) {
             juce::ValueTree tree ("JUCEPrivateData");
             tree.setProperty ("Bypass", true, nullptr);
             tree.appendChild (juce::ValueTree ("t"), nullptr);
             tree.writeToStream (out);
         }), std::nullopt);
    // Each level adds a child count of 1 and an empty tree, and the last 0 closes the chain, so
    // the counts are consistent. A reader that called itself for each child would go 60,000 calls
    // deep.
    add ("60,000 nested trees", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 0);
             for (int i = 0; i < 60000; ++i)
             {
                 out.writeCompressedInt (1);
                 writeTreeStart (out, "t", 0);
             }
             out.writeCompressedInt (0);
         }), std::nullopt);
    add ("0x7fffffff properties declared", bytesOf ([] (auto& out) { writeTreeStart (out, "JUCEPrivateData", 0x7fffffff); }), std::nullopt);
    add ("more properties than a real trailer", realTrailer ([] {
             juce::NamedValueSet set;
             for (int i = 0; i <= maxWrapperTrailerProperties; ++i)
                 set.set (juce::Identifier ("p" + juce::String (i)), i);
             return set;
         }()), std::nullopt);
    add ("a negative property count", bytesOf ([] (auto& out) { writeTreeStart (out, "JUCEPrivateData", -1); }), std::nullopt);
    add ("an array of 0x7fffffff values declared", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 1);
             out.writeString ("Bypass");
             // The length 6 is right: one type byte plus the five bytes of the compressed count.
             // The element count is what lies; a reader reserving by it would ask for over two
             // thousand million values.
             out.writeCompressedInt (6);
             out.writeByte (7); // array
             out.writeCompressedInt (0x7fffffff);
             out.writeCompressedInt (0);
         }), std::nullopt);
    add ("200,000 nested arrays", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 1);
             out.writeString ("Bypass");
             for (int i = 0; i < 200000; ++i)
             {
                 // Each level takes 7 bytes (4 for the length, 1 for the type, 2 for the count),
                 // so all levels make 1,400,000. The outermost length, 1,048,576, fits in what
                 // follows it, so comparing it with the bytes left does not refuse it.
                 out.writeCompressedInt (1 << 20);
                 out.writeByte (7);
                 out.writeCompressedInt (1);
             }
         }), std::nullopt);
    add ("a value longer than the trailer", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 1);
             out.writeString ("Bypass");
             out.writeCompressedInt (1000);
             out.writeByte (2);
         }), std::nullopt);
    add ("a count of five bytes", bytesOf ([] (auto& out) {
             out.writeString ("JUCEPrivateData");
             // The size byte says 5, one more than an int has. The four bytes of the 1 and the
             // zero byte supply all five, so nothing is cut short.
             out.writeByte (5);
             out.writeInt (1);
             out.writeByte (0);
         }), std::nullopt);
    add ("a property without a name", bytesOf ([] (auto& out) {
             writeTreeStart (out, "JUCEPrivateData", 1);
             out.writeString ("");
             juce::var (true).writeToStream (out);
             out.writeCompressedInt (0);
         }), std::nullopt);
    add ("bytes after the tree", [] {
             auto bytes = realTrailer ({});
             bytes.append ("x", 1);
             return bytes;
         }(), std::nullopt);
    add ("a type without its end", bytesOf ([] (auto& out) { out.write ("JUCEPrivateData", 15); }), std::nullopt);
    return cases;
}
} // namespace

TEST (WrapperTrailer, ReadsARealTrailerAsJuceDoesAndRefusesWhatNoRealOneHolds)
{
    for (const auto& c : trailerCases())
    {
        const auto read = readWrapperTrailerBypass (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (read, c.expected) << c.name;

        // Starts as the opposite of the expected answer, so a call that returns true without
        // writing bypass fails the check below.
        bool bypass = ! c.expected.value_or (false);
        EXPECT_EQ (vesmerWrapperTrailerBypass (c.bytes.getData(), c.bytes.getSize(), &bypass), c.expected.has_value()) << c.name;
        if (c.expected.has_value())
        {
            EXPECT_EQ (bypass, *c.expected) << c.name;
            // JUCE's own reader agrees on every trailer taken (each of them is small and flat).
            const auto tree = juce::ValueTree::readFromData (c.bytes.getData(), c.bytes.getSize());
            EXPECT_EQ (static_cast<bool> (tree.getProperty ("Bypass", false)), *c.expected) << c.name;
        }
    }
}

// The trailer is 29 bytes: 16 for the type, 2 for the count, 7 for the name, 3 for the value and 1
// for the child count. Even the cut at 28, which drops just that last zero, must be refused.
TEST (WrapperTrailer, EveryCutOfARealTrailerIsRefused)
{
    const auto real = realTrailer ([] {
        juce::NamedValueSet set;
        set.set ("Bypass", true);
        return set;
    }());
    for (size_t length = 0; length < real.getSize(); ++length)
        EXPECT_EQ (readWrapperTrailerBypass (real.getData(), length), std::nullopt) << length;
    EXPECT_EQ (readWrapperTrailerBypass (real.getData(), real.getSize()), std::optional<bool> (true));
}
