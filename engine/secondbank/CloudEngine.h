#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Band edges 20 x 1000^(b / 31) Hz, b clamped to 0..31.
float spectralBandEdge (int band) noexcept;

constexpr int spectralBandCount = 32;

struct SpectralBandSettings
{
    std::array<float, spectralBandCount> fastDecay {};
    std::array<float, spectralBandCount> slowDecay {};
    std::array<float, spectralBandCount> fastInput {};
    std::array<float, spectralBandCount> slowInput {};
    std::array<float, spectralBandCount> release {};
    std::array<float, spectralBandCount> outputGain {};
    std::array<float, spectralBandCount> octaveTransfer {};
    float inputGain = 1.0f;
    float crossFeed = 0.3f;
    float scatter = 0.0f;
    float twelfthShare = 0.25f;
    float onsetEmphasis = 0.0f;
};

// Streaming short-time Fourier processor: measures each bin's energy, keeps it in a fast and a slow
// decaying reservoir, optionally smears it sideways and upwards, and re-emits it with random
// phases. Left rides in the real part of the complex frame, right in the imaginary part. The work
// of one frame is spread evenly over the samples of a hop, so no sample carries a whole FFT.
// Only init allocates.
class SpectralCloudEngine
{
public:
    SpectralCloudEngine();

    void init (int order, uint32_t seed);
    void setFrameSize (int order, float sampleRate) noexcept;
    void clear() noexcept;
    bool clearStep (int& budget) noexcept;
    void processSample (float inL, float inR, float* outL, float* outR) noexcept;

    // Complete transforms of the current frame, as the streaming stages run them (forward:
    // natural order in, bit-reversed out; inverse: the reverse, unnormalised).
    void forwardTransform() noexcept;
    void inverseTransform() noexcept;
    int bitReversed (int index) const noexcept;

    bool isAllocated() const noexcept { return ! inputLeft.empty(); }

    SpectralBandSettings settings;
    SpectralBandSettings frameSettings;

    std::vector<float> frameRe, frameIm;
    std::vector<float> inputLeft, inputRight;
    std::vector<float> overlapLeft, overlapRight;
    std::vector<float> twiddleCos, twiddleSin;
    std::vector<float> accumulator[2], fastEnergy[2], slowEnergy[2];
    std::vector<float> binBand;

    std::array<uint8_t, 256> bitReverse8 {};
    std::array<float, 1024> sineTable {};
    std::array<float, 1024> cosineTable {};

    int allocOrder = 9;
    int order = 0;
    int frameSize = 512;
    int halfSize = 256;
    int hop = 128;
    int frameMask = 511;
    int overlapMask = 1023;
    int strideShift = 0;
    int workPerSample = 64;
    int binWorkUnits = 16;
    float framePeriod = 0.01f;

    bool isClear = true;
    int inputWrite = 0;
    int outputRead = 0;
    int hopCounter = 0;
    int frameStart = 0;
    int frameOutput = 0;
    int frameStage = 0;
    int stagePosition = 0;
    int fftPass = 0;

    uint32_t seed = 0x2545F491u;
    uint32_t randomState = 0x2545F491u;

    int clearBuffer = 0;
    int clearOffset = 0;

private:
    void advanceFrame (int work) noexcept;
    template <bool inverse>
    bool transformStep (int& work) noexcept;
    bool forwardStep (int& work) noexcept;
    bool inverseStep (int& work) noexcept;
    void processBins (int first, int count) noexcept;
    void resetStreaming() noexcept;
    float* clearTarget (int index, int& length) noexcept;
    float hannWeight (int i) const noexcept;
};
