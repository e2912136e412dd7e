// One frame of each screen (the engine's draw, present included) against a
// bare frame that only clears and presents, at 1440 x 900.
#include "../tests/scenes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using hwirodam::scenes::SceneDriver;
using hwirodam::scenes::Screen;

// The baseline builds the same 1440 x 900 driver as the screens but never calls reach or draw, so
// the timed loop holds only the fill and _present.
void bare_frame(benchmark::State& state) {
    SceneDriver driver(1440, 900);
    auto& game = *driver.game;
    SDL_Surface* frame = hwirodam::EngineSeam::frame(game);
    const auto bg = hwirodam::COLORS.BACKGROUND;
    for (auto _ : state) {
        SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, bg.r, bg.g, bg.b));
        game._present();
    }
}

// Building the driver and reaching the screen happen before the loop over state, so neither is
// timed.
void screen_frame(benchmark::State& state, Screen screen) {
    SceneDriver driver(1440, 900);
    driver.reach(screen);
    for (auto _ : state) {
        driver.game->draw();
    }
}

// Collects the median of each benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                // The key is the name given at registration, without the suffix for repetitions,
                // which is why main can look up "bare". The value is in the benchmark's own unit,
                // microseconds here.
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a driver already set in the environment.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::RegisterBenchmark("bare", bare_frame)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
    for (const auto& [screen, name] : hwirodam::scenes::SCREENS) {
        benchmark::RegisterBenchmark(name, screen_frame, screen)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // If a command line filter leaves the bare run out, operator[] inserts 0 here. Every ratio
    // then prints as 0 and the exit code is 1.
    const double bare = reporter.medians["bare"];
    std::printf("\nMedian frame times at 1440 x 900 (target: each screen within 5 x bare)\n");
    std::printf("%-20s %12s %8s\n", "screen", "median us", "x bare");
    bool ok = bare > 0;
    for (const auto& [name, median] : reporter.medians) {
        // With bare at 200 us, a screen at 900 us gives 4.50 and passes, while 1100 us gives 5.50
        // and fails the run.
        const double ratio = bare > 0 ? median / bare : 0;
        std::printf("%-20s %12.1f %8.2f%s\n", name.c_str(), median, ratio,
                    name != "bare" && ratio > 5.0 ? "  OVER TARGET" : "");
        if (name != "bare" && ratio > 5.0) {
            ok = false;
        }
    }
    SDL_Quit();
    return ok ? 0 : 1;
}
