// Speed of the ISF codec and of point erase. Goals: decode at least 10 M points/s on one core;
// encode of a 100 k-point ink under 5 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ink/erase.h"
#include "ink/isf.h"

namespace {

using namespace tavrin::ink;

// Like a recording from a tablet: strokes of 20 to 200 reports, a few pixels (26.46 ink units
// each) apart, pressure on every report.
Ink recordedLike(std::size_t points, std::uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(20, 200);
    std::uniform_int_distribution<int> step(-3, 3);
    std::uniform_int_distribution<int> start(0, 20000);
    Ink ink;
    std::size_t total = 0;
    while (total < points) {
        Stroke s;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length(rng)), points - total);
        double x = start(rng);
        double y = start(rng);
        int pressure = 400;
        for (std::size_t i = 0; i < n; ++i) {
            s.x.push_back(static_cast<std::int32_t>(std::lround(x)));
            s.y.push_back(static_cast<std::int32_t>(std::lround(y)));
            s.pressure.push_back(pressure);
            x += step(rng) * 26.458;
            y += step(rng) * 26.458;
            pressure = std::clamp(pressure + step(rng) * 8, 0, 1023);
        }
        total += n;
        ink.addStroke(std::move(s));
    }
    return ink;
}

void BM_Decode(benchmark::State& state) {
    const Ink ink = recordedLike(static_cast<std::size_t>(state.range(0)));
    const auto bytes = isf::encode(ink);
    for (auto _ : state) {
        auto result = isf::decode(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Decode)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_Encode(benchmark::State& state) {
    const Ink ink = recordedLike(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto bytes = isf::encode(ink);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Encode)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The largest snapshot a trial can make: the drawing clock's full range (32,767 ticks of 100 ms,
// 54.6 minutes) of continuous drawing at 200 reports per second.
void BM_EncodeLargestSnapshot(benchmark::State& state) {
    const Ink ink = recordedLike(32767 * 20);
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = isf::encode(ink);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ink.pointCount()));
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeLargestSnapshot)->Unit(benchmark::kMillisecond);

// One eraser move across an ink of 10 k strokes (about 1.1 M points).
void BM_PointErase10kStrokes(benchmark::State& state) {
    Ink ink;
    std::mt19937 rng(3);
    while (ink.strokes().size() < 10'000) {
        Ink one = recordedLike(110, static_cast<std::uint32_t>(rng()));
        ink.addStroke(one.strokes().front());
    }
    Ink copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = ink;
        state.ResumeTiming();
        benchmark::DoNotOptimize(pointErase(copy, 10000, 10000, 10400, 10300));
    }
    state.counters["points"] = static_cast<double>(ink.pointCount());
}
BENCHMARK(BM_PointErase10kStrokes)->Unit(benchmark::kMicrosecond);

// The same ink, an eraser move that touches nothing (the bounding-box rejection alone).
void BM_PointEraseMiss10kStrokes(benchmark::State& state) {
    Ink ink;
    std::mt19937 rng(3);
    while (ink.strokes().size() < 10'000) {
        Ink one = recordedLike(110, static_cast<std::uint32_t>(rng()));
        ink.addStroke(one.strokes().front());
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pointErase(ink, -90000, -90000, -90400, -90300));
    }
}
BENCHMARK(BM_PointEraseMiss10kStrokes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
