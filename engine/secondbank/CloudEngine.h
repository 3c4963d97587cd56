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
    // Twiddles of the butterflies whose partners lie h apart sit at [h, 2h): cos and sin of pi k / h.
    // Each pass reads its own run contiguously, so the butterfly loops vectorise.
    std::vector<float> spanCos, spanSin;
    std::vector<float> window; // Hann window of the current frame size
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
    // A frame's work is counted in units that cost about the same time: a windowed input or output
    // sample is one, a butterfly two, a bin (reservoirs, random phase, two square roots) far more.
    // Pacing by these keeps every stretch of the hop equally loaded.
    static constexpr int sampleWorkUnits = 1;
    static constexpr int butterflyWorkUnits = 2;
    static constexpr int binWorkUnits = 80;
    int workPerSample = 64;

    // Frame work runs once every this many samples, with that many samples' budget: long enough
    // runs for the loops to vectorise, far shorter than any host block.
    static constexpr int workBatch = 32;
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
    // One chunk of bins between the passes of processBins.
    static constexpr int binChunk = 64;
    struct BinScratch
    {
        int xIndex[binChunk] {}, yIndex[binChunk] {};
        uint32_t phase[2][binChunk] {};
        float energy[2][binChunk] {}, power[2][binChunk] {};
    };
    BinScratch binScratch;

    void advanceFrame (int work) noexcept;
    template <bool inverse>
    bool transformStep (int& work) noexcept;
    bool forwardStep (int& work) noexcept;
    bool inverseStep (int& work) noexcept;
    void windowInput (int first, int count) noexcept;
    void overlapAddOutput (int first, int count) noexcept;
    template <bool inverse>
    void butterflies (int first, int count) noexcept;
    void processBins (int first, int count) noexcept;
    void readBinEnergies (int first, int count) noexcept;
    void updateReservoirs (int first, int count) noexcept;
    void writeBins (int count) noexcept;
    void resetStreaming() noexcept;
    float* clearTarget (int index, int& length) noexcept;
};
