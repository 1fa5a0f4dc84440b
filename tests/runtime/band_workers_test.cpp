#include "runtime/band_workers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ironbars::runtime {
namespace {

TEST(BandWorkers, EachRoundCallsEveryBandOnceAndEndsAfterThem) {
  for (const size_t bands : {size_t{1}, size_t{2}, size_t{5}}) {
    BandWorkers workers(bands);
    ASSERT_EQ(workers.Bands(), BandWorkers::kThreaded ? bands : 1);
    std::vector<int> calls(workers.Bands(), 0);
    std::vector<std::thread::id> threads(workers.Bands());
    for (int round = 1; round <= 300; ++round) {
      workers.Run([&](size_t band) {
        ++calls[band];
        threads[band] = std::this_thread::get_id();
      });
      // Read only after Run: every band's writes are seen.
      for (size_t band = 0; band < calls.size(); ++band) ASSERT_EQ(calls[band], round) << bands << " bands";
    }
    EXPECT_EQ(threads[0], std::this_thread::get_id()) << "band 0 runs on the caller";
    for (size_t band = 1; band < threads.size(); ++band) EXPECT_NE(threads[band], std::this_thread::get_id());
  }
}

TEST(BandWorkers, ABandAsksForNoMoreThanOne) {
  EXPECT_EQ(BandWorkers(0).Bands(), 1u);
  EXPECT_GE(BandWorkers::DefaultBands(), 1u);
  EXPECT_LE(BandWorkers::DefaultBands(), BandWorkers::kMostBands);
}

}  // namespace
}  // namespace ironbars::runtime
