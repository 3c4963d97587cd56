#include "state/WrapperTrailer.h"

#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The marker bytes of juce::var's binary form.
enum : unsigned char
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerUndefined = 9
};

constexpr const char* trailerType = "JUCEPrivateData";
constexpr std::size_t longestName = 256;

// Reads JUCE's binary value-tree form forward, never past the end and never deeper than its root.
class TrailerReader
{
public:
    TrailerReader (const unsigned char* bytes, std::size_t size) : p (bytes), end (bytes + size) {}

    // A zero-terminated string of at most longestName bytes.
    bool readName (const char*& name, std::size_t& length)
    {
        const auto* start = p;
        const auto* limit = end - p > static_cast<std::ptrdiff_t> (longestName) ? p + longestName + 1 : end;
        while (p < limit && *p != 0)
            ++p;
        if (p == limit)
            return false;
        name = reinterpret_cast<const char*> (start);
        length = static_cast<std::size_t> (p - start);
        ++p;
        return true;
    }

    // OutputStream::writeCompressedInt's form: a byte holding the count of bytes that follow
    // (and the sign in its top bit), then that many bytes, least significant first.
    bool readCompressedInt (int& value)
    {
        if (p == end)
            return false;
        const unsigned char sizeByte = *p++;
        const int count = sizeByte & 0x7f;
        if (count > 4 || end - p < count)
            return false;
        std::uint32_t magnitude = 0;
        for (int i = 0; i < count; ++i)
            magnitude |= static_cast<std::uint32_t> (p[i]) << (8 * i);
        p += count;
        if (magnitude > 0x7fffffffu)
            return false;
        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // One value: its byte count, then a marker and its bytes, read as a boolean the way juce::var
    // converts it. A real trailer holds switches only: arrays (which JUCE reads element by element,
    // trusting their counts), binary data and unknown kinds make the trailer count as absent.
    bool readValueAsSwitch (bool& on)
    {
        int count = 0;
        if (! readCompressedInt (count) || count < 0 || end - p < count)
            return false;
        const auto* value = p;
        p += count;
        on = false;
        if (count == 0)
            return true;
        const auto payload = static_cast<std::size_t> (count - 1);
        switch (value[0])
        {
            case markerBoolTrue: on = true; return true;
            case markerBoolFalse: return true;
            case markerInt:
            case markerInt64:
            {
                const std::size_t width = value[0] == markerInt ? 4 : 8;
                if (payload != width)
                    return false;
                on = readLittleEndian (value + 1, static_cast<int> (width)) != 0;
                return true;
            }
            case markerDouble:
            {
                if (payload != 8)
                    return false;
                const auto bits = readLittleEndian (value + 1, 8);
                double d = 0.0;
                std::memcpy (&d, &bits, sizeof d);
                on = std::isnan (d) || std::islessgreater (d, 0.0); // as juce::var has it: NaN is on
                return true;
            }
            case markerString:
            {
                // The text runs to its terminating zero, within the value's own bytes.
                const auto* text = reinterpret_cast<const char*> (value + 1);
                const auto* zero = static_cast<const char*> (std::memchr (text, 0, payload));
                const auto textLength = zero != nullptr ? static_cast<std::size_t> (zero - text) : payload;
                on = static_cast<bool> (juce::var (juce::String::fromUTF8 (text, static_cast<int> (textLength))));
                return true;
            }
            case markerUndefined: return payload == 0;
            default: return false;
        }
    }

    bool atEnd() const noexcept { return p == end; }

private:
    static std::uint64_t readLittleEndian (const unsigned char* bytes, int count) noexcept
    {
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= static_cast<std::uint64_t> (bytes[i]) << (8 * i);
        return v;
    }

    const unsigned char* p;
    const unsigned char* const end;
};
} // namespace

std::optional<bool> readWrapperTrailerBypass (const void* data, std::size_t size) noexcept
{
    if (data == nullptr || size == 0 || size > maxWrapperTrailerBytes)
        return {};

    TrailerReader reader (static_cast<const unsigned char*> (data), size);
    const char* name = nullptr;
    std::size_t length = 0;
    if (! reader.readName (name, length) || length != std::strlen (trailerType) || std::memcmp (name, trailerType, length) != 0)
        return {};

    int properties = 0;
    if (! reader.readCompressedInt (properties) || properties < 0 || properties > maxWrapperTrailerProperties)
        return {};
    bool bypass = false;
    for (int i = 0; i < properties; ++i)
    {
        bool on = false;
        if (! reader.readName (name, length) || length == 0 || ! reader.readValueAsSwitch (on))
            return {};
        if (length == 6 && std::memcmp (name, "Bypass", 6) == 0)
            bypass = on; // the last one counts, as when JUCE reads the tree
    }

    // A real trailer is one tree without children, and nothing follows it.
    int children = 0;
    if (! reader.readCompressedInt (children) || children != 0 || ! reader.atEnd())
        return {};
    return bypass;
}

bool vesmerWrapperTrailerBypass (const void* data, std::size_t size, bool* bypass) noexcept
{
    const auto value = readWrapperTrailerBypass (data, size);
    if (! value.has_value() || bypass == nullptr)
        return false;
    *bypass = *value;
    return true;
}

bool vesmerRestoreHostState (juce::AudioProcessor* processor, const void* data, int size)
{
    if (auto* own = dynamic_cast<VesmerReverbAudioProcessor*> (processor))
        return own->restoreHostState (data, size);
    return false;
}
