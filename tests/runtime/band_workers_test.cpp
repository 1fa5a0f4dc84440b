#include "runtime/band_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif
#include <vector>

namespace ironbars::runtime {
namespace {

TEST(BandWorkers, EachRoundCallsEveryBandOnceAndEndsAfterThem) {
  for (const size_t threads : {size_t{1}, size_t{2}, size_t{5}}) {
    BandWorkers workers(threads);
    ASSERT_EQ(workers.Threads(), BandWorkers::kThreaded ? threads : 1);
    // Each thread index's system thread, as first seen: an index is one
    // thread's, round after round (its per-thread state is its own).
    std::vector<std::thread::id> owner(workers.Threads());
    for (const size_t bands : {size_t{0}, size_t{1}, size_t{3}, size_t{20}, BandWorkers::kMostBands}) {
      std::vector<int> calls(bands, 0);
      std::vector<size_t> thread(bands, 0);
      std::vector<std::thread::id> id(bands);
      for (int round = 1; round <= 100; ++round) {
        workers.Run(bands, [&](size_t band, size_t index) {
          ++calls[band];
          thread[band] = index;
          id[band] = std::this_thread::get_id();
        });
        // Read only after Run: every band's writes are seen.
        for (size_t band = 0; band < bands; ++band) {
          ASSERT_EQ(calls[band], round) << threads << " threads, band " << band << " of " << bands;
          ASSERT_LT(thread[band], workers.Threads());
          if (owner[thread[band]] == std::thread::id{}) owner[thread[band]] = id[band];
          ASSERT_EQ(owner[thread[band]], id[band]) << "thread index " << thread[band];
        }
      }
    }
    // Index 0 is the caller's (if it took any band: the others may have
    // taken them all first).
    if (owner[0] != std::thread::id{}) {
      EXPECT_EQ(owner[0], std::this_thread::get_id());
    }
  }
}

// A round in two halves: Start hands every band out (the caller's work
// done by then), Wait sees every band done, and a pool left between the
// two, or destroyed there, waits for the round before anything else.
TEST(BandWorkers, ARoundStartedIsDoneByWaitTheNextStartOrTheEnd) {
  constexpr size_t kBands = 16;
  enum class End { kWait, kNextStart, kDestroyed };
  for (const End end : {End::kWait, End::kNextStart, End::kDestroyed}) {
    std::vector<std::atomic<int>> calls(kBands);
    const std::function<void(size_t, size_t)> work = [&](size_t band, size_t) { calls[band].fetch_add(1); };
    const auto everyBandOnce = [&] {
      for (size_t band = 0; band < kBands; ++band) {
        if (calls[band].load() != 1) return false;
      }
      return true;
    };
    {
      BandWorkers workers(4);
      workers.Start(kBands, work);
      if (end == End::kWait) workers.Wait();
      if (end == End::kNextStart) workers.Start(0, work);
      if (end != End::kDestroyed) {
        ASSERT_TRUE(everyBandOnce());
      }
    }
    EXPECT_TRUE(everyBandOnce());
  }
}

TEST(BandWorkers, OneThreadIsTheCallersAndTheOthersShareTheBands) {
  BandWorkers alone(1);
  std::thread::id where;
  alone.Run(1, [&](size_t, size_t) { where = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::this_thread::get_id());
  if (!BandWorkers::kThreaded) return;
  // Bands that wait until another band has run on another thread: the
  // round ends only if the pool's threads take bands too.
  BandWorkers pool(3);
  std::atomic<int> elsewhere{0};
  const std::thread::id caller = std::this_thread::get_id();
  pool.Run(2, [&](size_t, size_t) {
    if (std::this_thread::get_id() != caller) {
      elsewhere.fetch_add(1);
      elsewhere.notify_all();
    } else {
      elsewhere.wait(0);
    }
  });
  EXPECT_GE(elsewhere.load(), 1);
}

TEST(BandWorkers, TheThreadsSharesSplitTheBandsInOrder) {
  for (const auto& [threads, bands] : {std::pair<size_t, size_t>{1, 20}, {3, 20}, {8, 20}, {8, 5}, {2, 0}}) {
    size_t next = 0;
    for (size_t thread = 0; thread < threads; ++thread) {
      const BandWorkers::Share share = BandWorkers::ShareOf(thread, threads, bands);
      EXPECT_EQ(share.first, next) << threads << " threads, " << bands << " bands, thread " << thread;
      EXPECT_LE(share.end - share.first, (bands + threads - 1) / threads);
      next = share.end;
    }
    EXPECT_EQ(next, bands) << threads << " threads, " << bands << " bands";
  }
}

#if defined(__linux__)
// Held to one core (as by taskset), a picture is drawn on one thread.
TEST(BandWorkers, TheDefaultThreadsAreTheCoresThisThreadMayUse) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int core = 0;
  while (!CPU_ISSET(core, &before)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const size_t threads = BandWorkers::DefaultThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(threads, 1u);
}
#endif

TEST(BandWorkers, NoFewerThanOneThread) {
  EXPECT_EQ(BandWorkers(0).Threads(), 1u);
  EXPECT_GE(BandWorkers::DefaultThreads(), 1u);
  EXPECT_LE(BandWorkers::DefaultThreads(), BandWorkers::kMostThreads);
}

}  // namespace
}  // namespace ironbars::runtime
