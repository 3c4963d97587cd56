#include "BenchSupport.h"
#include "BurstSource.h"
#include "PluginProcessor.h"
#include "ScratchDocuments.h"

#include <juce_events/juce_events.h>

#include <cmath>

// The whole audio callback (chunking, snapshot, oversampling, engine, limiter, publishing) with the
// default parameters, the first program's algorithm and both FX slots off, 512-sample host blocks
// at 48 kHz; the argument is the oversampling choice (0 = 1x, 1 = 2x, 2 = 4x).
static void BM_ProcessBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDocuments documents;
    const int oversampling = static_cast<int> (state.range (0));
    constexpr int block = 512;

    auto processor = std::make_unique<VesmerReverbAudioProcessor>();
    auto setPlain = [&] (const char* id, float plain)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    setPlain ("algo", 9.0f);
    setPlain ("algoBank", 0.0f);
    setPlain ("charMode", 3.0f);
    setPlain ("fxEnabled", 0.0f);
    setPlain ("fx2Enabled", 0.0f);
    setPlain ("oversampling", static_cast<float> (oversampling));
    processor->prepareToPlay (benchsupport::hostRate, block);

    const auto source = burstSource (block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    benchsupport::reportAudioSeconds (state, block / benchsupport::hostRate);
}
BENCHMARK (BM_ProcessBlock)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// A new instance's first program through the whole audio callback at the host block size given
// as the argument: what runs once per block whatever its length shows as the small blocks' extra
// cost per audio second (64-sample blocks should cost at most 1.15 times 512-sample ones).
static void BM_ProcessBlockSize (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDocuments documents;
    const int block = static_cast<int> (state.range (0));

    auto processor = std::make_unique<VesmerReverbAudioProcessor>();
    processor->setCurrentProgram (0);
    processor->prepareToPlay (benchsupport::hostRate, block);

    // The same bursts as above, one per 512 samples, cut into blocks of this length.
    constexpr int period = 512;
    const auto source = burstSource (period);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, offset, block);
        offset = (offset + block) % period;
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    benchsupport::reportAudioSeconds (state, block / benchsupport::hostRate);
}
BENCHMARK (BM_ProcessBlockSize)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
