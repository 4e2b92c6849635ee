/*
 * Checks the transcription network and the analyzer that feeds it, from model file to the list of
 * sounding keys. Two artificial networks stand behind most tests: one filled from a hash, whose
 * outputs are compared with stored reference values, and a probe that passes magnitudes through,
 * so that the analyzer's own work shows in its results. InstalledModel saves a network where the
 * analyzer will find it and must stay alive while the analyzer runs. An analyzer is prepared with
 * a stream, then run on the calling thread with Run or in the background with Start, and queried
 * frame by frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/fixtures/vesk/audio/network_reference.h"
#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/neural_network.h"
#include "vesk/audio/transcription_analyzer.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

// The size follows from the file's layout: 28 bytes for file header, root header and end mark, 12
// for each layer, and for each unit 40 bytes plus 8 per weight. Changing the network's shape
// therefore changes this number.
constexpr uint64_t ModelFileSize = 17'030'332;
// The network's layers that hold parameters.
constexpr std::array<size_t, 5> WeightedLayers = {0, 1, 3, 6, 7};

// The same hash as the reference maker's, so that both build one network.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, and the hash relies on it. Each
    // argument has its own multiplier, so swapping two of them gives another value.
    uint32_t h = a * 0x9E3779B1U + b * 0x85EBCA77U + c * 0xC2B2AE3DU + 0x27D4EB2FU;
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    h *= 0x297A2D39U;
    h ^= h >> 15;
    return h;
}

/// Fills every parameter from the hash: the network whose outputs the reference holds.
void FillFromFormula(NeuralNetwork& network) {
    const auto counts = network.WeightCounts();
    // The hash takes the position in WeightedLayers, not the layer's own number: layer 6 is hashed
    // as 3. Reordering that array would change the parameters and break the match with the
    // reference.
    for (uint32_t layer = 0; layer < WeightedLayers.size(); ++layer) {
        const std::vector<uint32_t>& units = counts[WeightedLayers[layer]];
        // The divisor is the root of the number of weights in the layer's first unit, so a kernel
        // of 9 weights is scaled by 1/3.
        const double scale = 1.0 / std::sqrt(static_cast<double>(units[0]));
        for (uint32_t unit = 0; unit < units.size(); ++unit) {
            std::vector<double> weights(units[unit]);
            for (uint32_t j = 0; j < weights.size(); ++j) {
                // The remainder becomes a signed int before 1000 is taken off, as an unsigned
                // difference would wrap. The factor lies between -1 and 1: with a remainder of 250
                // and a scale of 1/3 the weight is -0.75 / 3 = -0.25.
                weights[j] = (static_cast<int>(Mix(layer, unit, j) % 2001) - 1000) / 1000.0 * scale;
            }
            // Adding 100 to the layer keeps the bias from reusing a weight's hash. The value lies
            // between -0.1 and 0.1 and is rounded to float here, the precision the file stores, so
            // saving and loading leaves it unchanged.
            const float bias = static_cast<float>((static_cast<int>(Mix(layer + 100, unit, 0) % 201) - 100) / 1000.0);
            ASSERT_TRUE(network.SetUnitParameters(WeightedLayers[layer], unit, weights, bias));
        }
    }
}

// Gives values from 0 to 99.9 in steps of 0.1, one frame's bins after another. The leading 9 is
// used by no weight or bias, so the input shares no hash arguments with the parameters.
std::vector<double> FormulaInput() {
    std::vector<double> input(size_t{NetworkFrames} * TranscriptionBins);
    for (uint32_t f = 0; f < NetworkFrames; ++f) {
        for (uint32_t b = 0; b < TranscriptionBins; ++b) {
            input[f * TranscriptionBins + b] = (Mix(9, f, b) % 1000) / 10.0;
        }
    }
    return input;
}

// Offers a network as the installed model for as long as the object lives. The member order
// matters: the component folder takes its path from the temporary folder, and the service refers
// to the component folder, so they are built in this order and destroyed in reverse.
struct InstalledModel {
    explicit InstalledModel(const NeuralNetwork& network) {
        RecordingTask task;
        EXPECT_EQ(network.SaveFile(task, Path()), TaskResult::Done);
    }
    WideString Path() const { return folder.Path(L"transcription.sdf"); }

    TempFolder folder;
    ComponentFolder components{folder.Path(), L".sdf"};
    ScopedService<ComponentProvider> service{components};
};

/// Key 40 lights when bins 64 to 67 reach half the magnitude of a full 0.5 sine: the
/// network only passes the magnitudes through, so what the analysis feeds it shows in its output.
constexpr int ProbeKey = 40;
// Units left at zero weights contribute nothing. Along the one live path the output for the probe
// key is magnitude / 256 - 0.5: 128 gives 0, a probability of one half, and 256 gives 0.5. The
// other keys stay at -10, a probability of about 0.00005.
std::unique_ptr<NeuralNetwork> MakeProbeNetwork() {
    auto network = MakeTranscriptionNetwork();
    const auto counts = network->WeightCounts();
    for (const size_t layer : WeightedLayers) {
        for (uint32_t unit = 0; unit < counts[layer].size(); ++unit) {
            std::vector<double> weights(counts[layer][unit], 0.0);
            double bias = 0.0;
            // Among the weighted layers this selects the three convolutions, 0, 1 and 3.
            if (unit == 0 && layer <= 3) {
                weights[4] = 1.0;  // The centre of channel 0's kernel.
            } else if (unit == 0 && layer == 6) {
                weights[16] = 1.0;  // Channel 0, pooled bin 16: bins 64 to 67.
            } else if (layer == 7) {
                weights[0] = unit == ProbeKey ? 1.0 / 256 : 0.0;
                bias = unit == ProbeKey ? -0.5 : -10.0;
            }
            EXPECT_TRUE(network->SetUnitParameters(layer, unit, weights, bias));
        }
    }
    return network;
}

/// A 500 Hz sine from `onset` on, which falls exactly on bin 64 of a 2,048-sample frame; counts its seeks.
class ToneFrom final : public SoundSource {
public:
    ToneFrom(int32_t length, int32_t onset) : SoundSource(16'000, 1, 1.0F, length), onset_(onset) {}
    void Seek(int32_t frame) override {
        ++seeks;
        SoundSource::Seek(frame);
    }
    int seeks = 0;

private:
    // The phase comes from the absolute position, so the tone is the same however the reader
    // divides it into blocks.
    void Render(float* buffer, int32_t position, int frames) override {
        for (int i = 0; i < frames; ++i) {
            const int32_t t = position + i;
            buffer[i] =
                t >= onset_ ? 0.5F * static_cast<float>(std::sin(2 * std::numbers::pi * 500.0 * t / 16'000)) : 0.0F;
        }
    }
    int32_t onset_;
};

// Turns a network output into the probability that the analyzer reports; 0 gives 0.5.
double Logistic(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

TEST(NeuralNetwork, GivesTorchsOutputsThroughItsModelFile) {
    auto saved = MakeTranscriptionNetwork();
    FillFromFormula(*saved);
    TempFolder folder;
    const WideString path = folder.Path(L"model.sdf");
    RecordingTask task;
    ASSERT_EQ(saved->SaveFile(task, path), TaskResult::Done);
    EXPECT_EQ(FileSizeByName(path), ModelFileSize);

    auto loaded = MakeTranscriptionNetwork();
    EXPECT_FALSE(loaded->IsComplete());
    ASSERT_EQ(loaded->LoadFile(task, path), TaskResult::Done);
    EXPECT_TRUE(loaded->IsComplete());
    // Saving and loading share one task, so its texts show both steps in order.
    EXPECT_EQ(task.statusTexts, (StringList{L"Netwerk bewaren als SDF-bestand", L"Netwerk laden van SDF-bestand"}));
    ASSERT_EQ(loaded->Run(task, FormulaInput()), TaskResult::Done);
    EXPECT_EQ(task.progress.back(), 1.0);
    const std::span<const double> output = loaded->Output();
    ASSERT_EQ(output.size(), size_t{NetworkFrames} * TranscriptionKeys);
    // The reference holds only selected frames: row i of the logits belongs to frame
    // ReferenceFrames[i] of the output.
    for (size_t i = 0; i < ReferenceFrames.size(); ++i) {
        for (int key = 0; key < TranscriptionKeys; ++key) {
            EXPECT_NEAR(output[ReferenceFrames[i] * TranscriptionKeys + key], ReferenceLogits[i * 88 + key], 1e-6)
                << "frame " << ReferenceFrames[i] << ", key " << key;
        }
    }
}

TEST(NeuralNetwork, LoadsOnlyACompleteModelForTheAnalysis) {
    auto network = MakeTranscriptionNetwork();
    FillFromFormula(*network);
    const InstalledModel model(*network);
    const std::optional<ByteBuffer> whole = ReadWholeFile(model.Path());
    ASSERT_TRUE(whole);
    ByteBuffer nineLayers = *whole;
    const uint8_t emptyLayer[12] = {0xD0, 0x07};
    // The extra layer is a bare 12-byte header with a size of zero, placed just before the 4-byte
    // end mark.
    nineLayers.insert(nineLayers.end() - 4, std::begin(emptyLayer), std::end(emptyLayer));
    // The root's 64-bit size lies at byte 16, after the 12-byte file header and the first 4 bytes
    // of the root's own header. It has to grow with the insertion, or the ninth layer would not
    // count as part of the root.
    uint64_t rootSize;
    std::memcpy(&rootSize, nineLayers.data() + 16, sizeof rootSize);
    rootSize += sizeof emptyLayer;
    std::memcpy(nineLayers.data() + 16, &rootSize, sizeof rootSize);

    // Has the same shape as the first four layers of the full network, so its file is well formed
    // but ends early.
    auto firstFour = std::make_unique<NeuralNetwork>(NetworkFrames * TranscriptionBins);
    firstFour->AddConvolution(16, 1, 1024);
    firstFour->AddConvolution(16, 16, 1024);
    firstFour->AddMaxPool(16, 1024);
    firstFour->AddConvolution(32, 16, 512);
    RecordingTask task;
    const WideString partialPath = model.folder.Path(L"partial.sdf");
    ASSERT_EQ(firstFour->SaveFile(task, partialPath), TaskResult::Done);

    auto changed = [&](size_t at, uint8_t value) {
        ByteBuffer bytes = *whole;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&](size_t size) { return ByteBuffer(whole->begin(), whole->begin() + size); };
    // LoadFile reports Done for a file that merely stops early, so its result alone does not prove
    // a usable model; IsComplete does. Even a file short of the last two bytes, which still has
    // every weight, is incomplete. A wrong version, a wrong kind or a layer too many fails
    // outright.
    const std::vector<std::tuple<const char*, ByteBuffer, TaskResult>> cases = {
        {"whole", *whole, TaskResult::Done},
        {"header only", cut(12), TaskResult::Failed},
        {"cut in half", cut(whole->size() / 2), TaskResult::Done},
        {"cut inside the last weights", cut(whole->size() - 100), TaskResult::Done},
        {"without the end mark", cut(whole->size() - 2), TaskResult::Done},
        {"version 2", changed(4, 2), TaskResult::Failed},
        {"kind 44", changed(6, 44), TaskResult::Failed},
        {"nine layers", nineLayers, TaskResult::Failed},
        {"four layers", *ReadWholeFile(partialPath), TaskResult::Done},
    };
    for (const auto& [name, bytes, status] : cases) {
        SCOPED_TRACE(name);
        // Overwrites the installed model itself, so LoadModel below meets the same bytes through
        // the component service.
        ASSERT_TRUE(WriteWholeFile(model.Path(), bytes));
        auto fresh = MakeTranscriptionNetwork();
        EXPECT_EQ(fresh->LoadFile(task, model.Path()), status);
        const bool isWhole = std::string_view(name) == "whole";
        EXPECT_EQ(fresh->IsComplete(), isWhole);
        EXPECT_EQ(LoadModel(*fresh), isWhole);
    }
}

TEST(NeuralNetwork, KeepsItsInputUnlessItFitsAndReadsAUnitsElementsInEitherOrder) {
    // Two bins a frame into one dense unit: frame 0 gives 1 x 3 + 2 x 4 + the bias.
    NeuralNetwork network(NetworkFrames * 2);
    network.AddDense(1);
    ASSERT_TRUE(network.SetUnitParameters(0, 0, std::vector{1.0, 2.0}, 0.1));
    std::vector<double> input(NetworkFrames * 2, 0.0);
    input[0] = 3;
    input[1] = 4;
    EXPECT_DOUBLE_EQ(network.Evaluate(input), 11.1);
    // An input one value too short or too long is refused, and Evaluate then runs on the input it
    // already had. Had the hundreds been taken, the result would be 100 + 200 + 0.1 = 300.1.
    for (const size_t wrong : {input.size() - 1, input.size() + 1}) {
        std::vector<double> other(wrong, 100.0);
        EXPECT_FALSE(network.SetInput(other));
        EXPECT_DOUBLE_EQ(network.Evaluate(other), 11.1) << wrong;
    }

    // The bias is stored as a float, the weights as doubles.
    TempFolder folder;
    RecordingTask task;
    const WideString path = folder.Path(L"small.sdf");
    ASSERT_EQ(network.SaveFile(task, path), TaskResult::Done);
    NeuralNetwork loaded(NetworkFrames * 2);
    loaded.AddDense(1);
    ASSERT_EQ(loaded.LoadFile(task, path), TaskResult::Done);
    // After loading, the bias is 0.1 rounded to float, slightly more than the double 0.1 used
    // before saving, so the exact comparison needs the rounded value.
    EXPECT_EQ(loaded.Evaluate(input), 11.0 + static_cast<double>(0.1F));

    // File header, root, layer and unit headers, then the bias (16 bytes) and the weights (28): swapped, the same.
    ByteBuffer bytes = *ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 12u + 12 + 12 + 12 + 16 + 28 + 4);
    // The first 48 bytes are the four headers. Bytes 64 to 91 (weights) are then written before
    // bytes 48 to 63 (bias), and the 4-byte end mark stays last. The sizes are unchanged, so no
    // header needs adjusting.
    ByteBuffer swapped(bytes.begin(), bytes.begin() + 48);
    swapped.insert(swapped.end(), bytes.begin() + 64, bytes.begin() + 92);
    swapped.insert(swapped.end(), bytes.begin() + 48, bytes.begin() + 64);
    swapped.insert(swapped.end(), bytes.begin() + 92, bytes.end());
    ASSERT_TRUE(WriteWholeFile(path, swapped));
    NeuralNetwork reordered(NetworkFrames * 2);
    reordered.AddDense(1);
    ASSERT_EQ(reordered.LoadFile(task, path), TaskResult::Done);
    EXPECT_EQ(reordered.Evaluate(input), 11.0 + static_cast<double>(0.1F));
}

TEST(NeuralNetwork, AConvolutionTakesWhatLiesBeyondItsInputAsZero) {
    // One plane of 50 rows of 4 columns over an input two values short of it: the last row's columns 2 and 3 are
    // missing, like the padding around the plane.
    constexpr int Width = 4;
    NeuralNetwork network(NetworkFrames * Width - 2);
    network.AddConvolution(1, 1, Width);
    // With nine weights of 1 and no bias, each output counts the input values present under the
    // kernel.
    ASSERT_TRUE(network.SetUnitParameters(0, 0, std::vector(9, 1.0), 0.0));
    // Evaluate gives the first output, the top left corner, where only 2 x 2 of the nine positions
    // lie inside the plane.
    ASSERT_EQ(network.Evaluate(std::vector(network.InputCount(), 1.0)), 4.0);
    const std::span<const double> output = network.Output();
    // At row 48, column 3 the kernel covers three rows of two columns, less the two missing
    // values: 6 - 2 = 4. At row 49, column 3 only the two values of row 48 remain.
    const std::vector<std::tuple<int, int, double>> cases = {{0, 1, 6.0},  {25, 2, 9.0}, {48, 3, 4.0},
                                                             {49, 0, 4.0}, {49, 2, 4.0}, {49, 3, 2.0}};
    for (const auto& [row, column, expected] : cases) {
        EXPECT_EQ(output[row * Width + column], expected) << row << ", " << column;
    }
}

TEST(NeuralNetwork, AFailedSaveGivesFailedAndKeepsTheFileItWouldReplace) {
    auto network = MakeTranscriptionNetwork();
    TempFolder folder;
    RecordingTask task;
    // Saving does not create the missing folder, and the next line shows that a path naming a
    // folder fails too.
    EXPECT_EQ(network->SaveFile(task, folder.Path(L"missing\\model.sdf")), TaskResult::Failed);
    EXPECT_EQ(network->SaveFile(task, folder.Path()), TaskResult::Failed);
    const WideString existing = folder.Write(L"model.sdf", "older model");
    task.cancelled = true;
    EXPECT_EQ(network->SaveFile(task, existing), TaskResult::Cancelled);
    EXPECT_EQ(folder.Read(L"model.sdf"), "older model");
    // The single name shows that the cancelled save left no partial file beside the old one.
    EXPECT_EQ(folder.Names(), StringList{L"model.sdf"});
}

TEST(TranscriptionAnalyzer, FeedsTheNetworkPlainDftMagnitudesOfFramesCentredEvery256Samples) {
    const InstalledModel model(*MakeProbeNetwork());
    // 13,312 samples: 52 frames in two blocks, from frame 0 and from frame 1. Frame f is centred on 256 f + 1,280;
    // the tone starts midway between the centres of frames 20 and 21.
    auto tone = std::make_shared<ToneFrom>(13'312, 256 * 20 + 1280 + 128);
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(SoundStreamRef(tone));
    EXPECT_EQ(analyzer.FrameCount(), 52U);
    EXPECT_EQ(analyzer.HalfWindow(), 1024U);
    EXPECT_TRUE(analyzer.SetThreshold(0.5 - 0.01));
    RecordingTask task;
    analyzer.Run(task);
    EXPECT_EQ(analyzer.State(), TranscriptionState::Done);
    EXPECT_EQ(analyzer.FramesReady(), 52U);
    EXPECT_EQ(analyzer.PercentDone(), 100);
    // The two blocks share frames 1 to 49, yet the source may be positioned only once, so the
    // overlap must not be read again.
    EXPECT_EQ(tone->seeks, 1) << "read forward, once";

    // Stops before frame 51, which neither block covers: they span frames 0 to 49 and 1 to 50.
    for (uint32_t frame = 0; frame < 51; ++frame) {
        const FrameNotes notes = analyzer.Frame(frame);
        const bool sounds = frame >= 21;
        EXPECT_EQ(notes.indices, sounds ? std::vector<int16_t>{ProbeKey} : std::vector<int16_t>{}) << frame;
        EXPECT_EQ(notes.frequencies, sounds ? std::vector<float>{KeyFrequency(ProbeKey)} : std::vector<float>{});
        // Levels always has an entry for each of the 88 keys, while indices and frequencies list
        // only the keys that sound.
        std::vector<float> levels(88, 0.0F);
        if (sounds) levels[ProbeKey] = 65535.0F;
        EXPECT_EQ(notes.levels, levels) << frame;
    }
    // Bin 64 of a whole frame of the 0.5 sine holds 0.5 x 1,024 / 2 = 256.
    EXPECT_NEAR(analyzer.Probability(30, ProbeKey), Logistic(256.0 / 256 - 0.5), 1e-6);
    EXPECT_NEAR(analyzer.Probability(30, 0), Logistic(-10.0), 1e-9);
    EXPECT_EQ(analyzer.Probability(51, ProbeKey), 0.0) << "the last frame is never analysed";
}

TEST(TranscriptionAnalyzer, ThresholdStepsRebuildEveryFramesList) {
    const InstalledModel model(*MakeProbeNetwork());
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(SoundStreamRef(std::make_shared<ToneFrom>(13'312, 0)));
    RecordingTask task;
    analyzer.Run(task);
    ASSERT_EQ(analyzer.State(), TranscriptionState::Done);
    // A full tone gives the probe key an output of 256 / 256 - 0.5 = 0.5, hence a probability of
    // about 0.6225.
    const double lit = Logistic(0.5);

    EXPECT_TRUE(analyzer.SetThreshold(0.470));
    // Half a step of 0.001 is ignored and the old threshold stays; the full step to 0.471 is
    // taken.
    EXPECT_FALSE(analyzer.SetThreshold(0.4705));
    EXPECT_EQ(analyzer.Threshold(), 0.470);
    EXPECT_TRUE(analyzer.SetThreshold(0.471));
    // The two thresholds lie half a step below and half a step above the key's probability, about
    // 0.6220 and 0.6230, so a single step makes the key disappear without a new run.
    EXPECT_TRUE(analyzer.SetThreshold(lit + 0.0005 - 0.001));
    EXPECT_EQ(analyzer.Frame(30).indices, std::vector<int16_t>{ProbeKey});
    EXPECT_TRUE(analyzer.SetThreshold(lit + 0.0005));
    EXPECT_TRUE(analyzer.Frame(30).indices.empty());

    // Frames 1 to 49 were analysed twice; each still lists every key once, lowest first.
    EXPECT_TRUE(analyzer.SetThreshold(0.0));
    for (const uint32_t frame : {0U, 1U, 30U, 49U, 50U}) {
        const FrameNotes notes = analyzer.Frame(frame);
        ASSERT_EQ(notes.indices.size(), 88U) << frame;
        EXPECT_TRUE(std::ranges::is_sorted(notes.indices));
        // The 88 keys are a semitone apart, from 27.5 Hz to 27.5 x 2^(87/12), about 4,186 Hz.
        EXPECT_NEAR(notes.frequencies.front(), 27.5F, 0.001F);
        EXPECT_NEAR(notes.frequencies.back(), 4186.01F, 0.01F);
    }
}

TEST(TranscriptionAnalyzer, AStopKeepsTheBlocksAlreadyAnalysed) {
    const InstalledModel model(*MakeProbeNetwork());
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(SoundStreamRef(std::make_shared<ToneFrom>(51'200, 0)));
    // Stops once the network has run over the second block, before a key of it is stored.
    struct StopInSecondBlock : RecordingTask {
        int blocksRun = 0;
        void SetProgress(double fraction) override {
            RecordingTask::SetProgress(fraction);
            // Progress reaches 1.0 once for each pass of the network, so the second time marks the
            // end of the block that starts at frame 50. The flag is set inside the callback, and
            // the analyzer has to notice it before storing results.
            if (fraction >= 1.0 && ++blocksRun == 2) cancelled = true;
        }
    } task;
    analyzer.Run(task);
    EXPECT_EQ(analyzer.State(), TranscriptionState::Stopped);
    EXPECT_TRUE(analyzer.IsFinished());
    EXPECT_EQ(analyzer.FramesReady(), 50U) << "the start of the interrupted block";
    // The percentage is not the share of frames ready, which is 50 of 200 here.
    EXPECT_EQ(analyzer.PercentDone(), 50);
    EXPECT_EQ(analyzer.Frame(49).indices, std::vector<int16_t>{ProbeKey});
    EXPECT_TRUE(analyzer.Frame(50).indices.empty());
    // Exactly 0.0 means nothing was stored; an analysed frame would give this key Logistic(-10),
    // which is small but above zero.
    EXPECT_EQ(analyzer.Probability(50, 0), 0.0);

    // The window closing: the results go and a silent mono source of 11,025 Hz stands in.
    analyzer.Reset();
    EXPECT_EQ(analyzer.FrameCount(), 0U);
    EXPECT_EQ(analyzer.HalfWindow(), 0U);
    EXPECT_EQ(analyzer.Length(), 0U);
    EXPECT_EQ(analyzer.SampleRate(), 11'025);
    // Asking for a frame that does not exist gives zero or an empty list, not a failure.
    EXPECT_EQ(analyzer.Probability(0, 0), 0.0);
    EXPECT_TRUE(analyzer.Frame(0).indices.empty());
}

TEST(TranscriptionAnalyzer, EndsEveryRunInAFinalState) {
    struct Case {
        const char* name;
        SoundStreamRef stream;
        bool withModel;
        uint32_t frames;
        TranscriptionState state;
    };
    const std::vector<Case> cases = {
        {"51,200 samples", MakeSampleStream(Samples(51'200), 1, 16'000), true, 200, TranscriptionState::Done},
        {"no model", MakeSampleStream(Samples(13'312), 1, 16'000), false, 52, TranscriptionState::NoModel},
        {"48 frames", MakeSampleStream(Samples(12'288), 1, 16'000), true, 48, TranscriptionState::TooShort},
        {"500 samples", MakeSampleStream(Samples(500), 1, 16'000), true, 1, TranscriptionState::TooShort},
        // Its spectra do not fit the network, which runs on its previous input.
        {"44.1 kHz", MakeSampleStream(Samples(44'100), 1, 44'100), true, 84, TranscriptionState::Done},
    };
    const auto probe = MakeProbeNetwork();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::optional<InstalledModel> model;
        if (test.withModel) model.emplace(*probe);
        // Without a model the service is pointed at an empty folder, so a model made by the build
        // cannot be found instead. The folder and provider are declared before the scoped service
        // and so outlive it.
        const TempFolder empty;
        ComponentFolder nothing(empty.Path(), L".sdf");
        std::optional<ScopedService<ComponentProvider>> without;
        if (!test.withModel) without.emplace(nothing);
        // Declared last, so it is destroyed before the services its background run depends on.
        TranscriptionAnalyzer analyzer;
        analyzer.Prepare(test.stream);
        EXPECT_EQ(analyzer.FrameCount(), test.frames);
        ASSERT_TRUE(analyzer.Start());
        // Start returns while the work goes on elsewhere, so the test polls for at most a minute;
        // a run that hangs then fails on its state instead of blocking the suite.
        for (int waited = 0; !analyzer.IsFinished() && waited < 60'000; waited += 10) {
            ::Sleep(10);
        }
        EXPECT_EQ(analyzer.State(), test.state);
        const bool done = test.state == TranscriptionState::Done;
        EXPECT_EQ(analyzer.PercentDone(), done ? 100 : 0);
        EXPECT_EQ(analyzer.FramesReady(), done ? test.frames : 0);
        if (done) {
            // The last block starts at frame F - 51: all but the last frame analysed.
            EXPECT_GT(analyzer.Probability(test.frames - 2, 0), 0.0);
            EXPECT_EQ(analyzer.Probability(test.frames - 1, 0), 0.0);
        }
    }
}

// 35,000,000 samples at 8,000 Hz: 273,436 frames, whose table of 32-bit entries passes a million bytes.
TEST(TranscriptionAnalyzer, RefusesTheProbabilitiesOfALongRecordingThatHalfTheFreeMemoryCannotHold) {
    // Half of the 2,000,000 bytes is 1,000,000, while the table alone needs 273,436 x 4 =
    // 1,093,744.
    const ScopedAvailablePhysicalMemory memory({2'000'000});
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(MakeSilenceStream(4'375'000, 8'000));
    ASSERT_EQ(analyzer.FrameCount(), 273'436U);
    RecordingTask task;
    analyzer.Run(task);
    EXPECT_EQ(analyzer.State(), TranscriptionState::NoMemory);
    EXPECT_EQ(analyzer.PercentDone(), 0);
}

TEST(TranscriptionModel, SilenceLightsNoKey) {
    // This test needs the trained model rather than the probe, and a build without one skips it
    // instead of failing.
    if (!GetComponentPath(TranscriptionComponentId)) {
        GTEST_SKIP() << "the build made no model file";
    }
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(MakeSampleStream(Samples(16'000 * 2), 1, 16'000));
    EXPECT_TRUE(analyzer.SetThreshold(DefaultTranscriptionThreshold));
    RecordingTask task;
    analyzer.Run(task);
    ASSERT_EQ(analyzer.State(), TranscriptionState::Done);
    for (uint32_t frame = 0; frame < analyzer.FrameCount(); ++frame) {
        EXPECT_TRUE(analyzer.Frame(frame).indices.empty()) << frame;
    }
}

}  // namespace
}  // namespace vesk
