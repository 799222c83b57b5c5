#include "core/common/amounts.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kAmountCount = 1'000'000;

// A fixed mix of what receipts carry: mostly cent amounts of every size from
// small change to billions, some negatives, some with a third decimal that
// has to be rounded, and a few round sums.
std::vector<double> MakeAmounts()
{
    std::mt19937_64 rng(20240601);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> digits(1, 12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    std::vector<double> amounts;
    amounts.reserve(kAmountCount);
    for (std::size_t i = 0; i < kAmountCount; ++i) {
        double magnitude = 1.0;
        for (int d = digits(rng); d > 0; --d)
            magnitude *= 10.0;
        const double raw = unit(rng) * magnitude;
        double amount = 0.0;
        switch (kind(rng)) {
        case 0:
            amount = -static_cast<double>(static_cast<long long>(raw * 100.0)) / 100.0;
            break;
        case 1:
            amount = static_cast<double>(static_cast<long long>(raw * 1000.0)) / 1000.0;
            break;
        case 2:
            amount = static_cast<double>(static_cast<long long>(raw / 100.0)) * 100.0;
            break;
        default:
            amount = static_cast<double>(static_cast<long long>(raw * 100.0)) / 100.0;
            break;
        }
        amounts.push_back(amount);
    }
    return amounts;
}

void BM_CapitalAmount(benchmark::State& state)
{
    const std::vector<double> amounts = MakeAmounts();
    for (auto _ : state) {
        for (double amount : amounts)
            benchmark::DoNotOptimize(CapitalAmount(amount));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(amounts.size()));
}

BENCHMARK(BM_CapitalAmount)->Unit(benchmark::kMillisecond);

} // namespace
