#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audioui/wave_window_control.h"

namespace vesk {
namespace {

enum { WaveId = 300 };

/// Remembers the frames that the wave window asks to play from.
class ClickWindow : public gui::TestWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == NotificationMessage(1)) clicked.push_back(static_cast<int32_t>(lParam));
        if (message == NotificationMessage(222)) ++firstPaints;
        return gui::TestWindow::WindowProc(message, wParam, lParam);
    }

    std::vector<int32_t> clicked;
    int firstPaints = 0;
};

/// Four channels of 1,000 frames, silent but for three peaks, each on another channel.
SoundStreamRef FourChannelPeaks() {
    Samples samples(4 * 1000, 0.0F);
    samples[4 * 505 + 3] = -0.5F;
    samples[4 * 905 + 0] = 2.0F;
    samples[4 * 212 + 1] = 0.25F;
    return MakeSampleStream(std::move(samples), 4);
}

/// A long mono sound that takes its time over every block and counts the blocks read.
class SlowStream final : public SoundStream {
public:
    SlowStream() : SoundStream(DefaultSampleRate, 1) {}

    void Read(float* buffer, int frames) override {
        Sleep(5);
        FillSilence(buffer, frames);
        position_ += frames;
        ++reads;
    }
    int32_t GetPosition() override { return position_; }
    int32_t GetLength() override { return 100'000'000; }
    void Seek(int32_t frame) override { position_ = frame; }

    std::atomic<int> reads = 0;

private:
    int32_t position_ = 0;
};

class WaveWindowControlTest : public testing::Test {
protected:
    void Show(int width) {
        MoveWindow(wave_.Handle(), 0, 0, width, 60, TRUE);
        UpdateWindow(wave_.Handle());
    }

    void ShowRange(int32_t start, int32_t length) {
        wave_.SetViewRange(start, length);
        ASSERT_TRUE(gui::WaitUntil([&] { return wave_.HasCommitted(start, length); })) << start << ", " << length;
        gui::WaitForIdle();
    }

    ClickWindow window_;
    WaveWindowControl wave_;
};

TEST_F(WaveWindowControlTest, EachColumnShowsThePeakOfAllChannelsAndFollowsTheView) {
    wave_.Create(window_, WaveId);
    Show(100);
    EXPECT_EQ(wave_.ColumnCount(), 100);
    wave_.SetStream(FourChannelPeaks());
    ShowRange(0, 1000);
    // Ten frames a column; a sample beyond full scale is full scale, not wrapped.
    EXPECT_EQ(wave_.Column(50), 127);
    EXPECT_EQ(wave_.Column(90), 255);
    EXPECT_EQ(wave_.Column(21), 63);
    EXPECT_EQ(wave_.Column(49), 0);

    // Scrolling either way moves what was read and reads the seam again.
    ShowRange(100, 1000);
    EXPECT_EQ(wave_.Column(40), 127);
    EXPECT_EQ(wave_.Column(80), 255);
    EXPECT_EQ(wave_.Column(11), 63);
    ShowRange(0, 1000);
    EXPECT_EQ(wave_.Column(50), 127);
    EXPECT_EQ(wave_.Column(21), 63);

    // Under a frame a column: columns whose end is not past the last one read nothing.
    ShowRange(500, 50);
    EXPECT_EQ(wave_.Column(10), 127);
    for (const int column : {0, 9, 11, 99}) EXPECT_EQ(wave_.Column(column), 0) << column;

    const RasterImage image = gui::Capture(wave_.Handle());
    gui::Screenshot(window_, L"wave_window");
    EXPECT_EQ(image.Pixel(10, 30), (Color{58, 81, 88}));
    EXPECT_EQ(image.Pixel(11, 5), (Color{224, 224, 224}));
    EXPECT_EQ(image.Pixel(10, 5), (Color{224, 224, 224}));
}

TEST_F(WaveWindowControlTest, AClickAsksForTheFrameUnderIt) {
    wave_.Create(window_, WaveId);
    Show(100);
    wave_.SetStream(FourChannelPeaks());
    ShowRange(40, 250);
    struct Case {
        int x;
        int32_t frame;
    };
    // 2.5 frames a column, rounded up.
    for (const Case c : {Case{0, 40}, Case{3, 48}, Case{4, 50}}) {
        gui::Click(wave_.Handle(), POINT{c.x, 20});
        ASSERT_FALSE(window_.clicked.empty());
        EXPECT_EQ(window_.clicked.back(), c.frame) << c.x;
    }
}

TEST_F(WaveWindowControlTest, OnceAskedToItReportsTheFirstPaintAfterEachNewSound) {
    wave_.Create(window_, WaveId);
    Show(100);
    const auto paint = [&] {
        InvalidateRect(wave_.Handle(), nullptr, FALSE);
        UpdateWindow(wave_.Handle());
        gui::WaitForIdle();
        return window_.firstPaints;
    };
    wave_.SetStream(FourChannelPeaks());
    EXPECT_EQ(paint(), 0);
    // The owner asks only later; the sound set before still counts as new.
    wave_.SetReportFirstPaint(true);
    EXPECT_EQ(paint(), 1);
    EXPECT_EQ(paint(), 1);
    wave_.SetStream(FourChannelPeaks());
    EXPECT_EQ(paint(), 2);
    wave_.AwaitFirstPaint();
    EXPECT_EQ(paint(), 3);
    // A report the owner no longer wants is not made.
    wave_.AwaitFirstPaint();
    wave_.ForgetFirstPaint();
    EXPECT_EQ(paint(), 3);
}

TEST_F(WaveWindowControlTest, AWiderWindowSpreadsTheViewOverItsNewColumns) {
    wave_.Create(window_, WaveId);
    Show(100);
    wave_.SetStream(FourChannelPeaks());
    ShowRange(0, 1000);
    // The worker now waits for a request; the next pass takes the width it finds when it wakes.
    Show(200);
    EXPECT_TRUE(gui::WaitUntil([&] { return wave_.Column(181) == 255; }));
    EXPECT_EQ(wave_.Column(90), 0);
}

TEST_F(WaveWindowControlTest, TheWidthGivesOneToTwoThousandAndFortyEightColumns) {
    wave_.Create(window_, WaveId);
    for (const auto& [width, columns] : {std::pair{0, 1}, {1, 1}, {2, 2}, {2048, 2048}, {3000, 2048}}) {
        Show(width);
        EXPECT_EQ(wave_.ColumnCount(), columns) << width;
        // The control's own width is what it draws across.
        EXPECT_EQ(wave_.Width(), columns) << width;
    }
}

TEST_F(WaveWindowControlTest, AFailedSoundIsRefusedAndShowsThePlainFill) {
    wave_.Create(window_, WaveId);
    wave_.SetEmptyColor(RGB(128, 128, 128));
    Show(100);
    wave_.SetStream(FourChannelPeaks());
    ShowRange(0, 1000);
    wave_.SetStream(MakeStatusStream(StreamStatus::BadFormat));
    InvalidateRect(wave_.Handle(), nullptr, TRUE);
    UpdateWindow(wave_.Handle());
    const RasterImage image = gui::Capture(wave_.Handle());
    // No envelope and no red line: the stopped worker cleared what it had read.
    for (const int x : {0, 50, 90}) EXPECT_EQ(image.Pixel(x, 30), (Color{128, 128, 128})) << x;
    EXPECT_EQ(wave_.Column(90), 0);
}

TEST_F(WaveWindowControlTest, ANewSoundStopsThePassAfterTheColumnBeingRead) {
    wave_.Create(window_, WaveId);
    Show(100);
    const auto slow = std::make_shared<SlowStream>();
    wave_.SetStream(slow);
    // A block a column: the whole pass would read 100 blocks.
    wave_.SetViewRange(0, 100 * 1000);
    ASSERT_TRUE(gui::WaitUntil([&] { return slow->reads > 0; }));
    wave_.SetStream(FourChannelPeaks());
    EXPECT_LT(slow->reads, 10);
    ShowRange(0, 1000);
    EXPECT_EQ(wave_.Column(90), 255);
}

}  // namespace
}  // namespace vesk
