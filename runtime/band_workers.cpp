#include "runtime/band_workers.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace ironbars::runtime {

namespace {

using Clock = std::chrono::steady_clock;

// While a scene draws, its pictures' rounds follow each other within a
// fraction of a millisecond, and a thread woken from sleep starts its bands
// tens of microseconds late (the wake-up is a system call on the thread
// that hands the round out, and a halted virtual core first has to be
// scheduled again). So between rounds that close together the pool's
// threads look for the next round for a while before they sleep; between
// rounds further apart (a live window's pictures, 14 ms apart) they sleep
// at once and cost no processor time.
constexpr Clock::duration kCloseRounds = std::chrono::milliseconds(2);
constexpr Clock::duration kLookBetweenCloseRounds = std::chrono::milliseconds(2);
// The caller looks this long for the last bands of a round to be done.
constexpr Clock::duration kLookForBandsDone = std::chrono::milliseconds(1);

// Waits until `value` is no longer `old`, looking for `look` before it
// sleeps on it; gives the new value.
template <typename T>
T WaitForChange(const std::atomic<T>& value, T old, Clock::duration look) {
  const Clock::time_point until = Clock::now() + look;
  for (uint32_t looks = 1;; ++looks) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    // Now and then the clock is read, and the core offered to any other
    // thread that is ready to run (the machine may have more of them than
    // cores): a look is a few nanoseconds.
    if (looks % 256 == 0) {
      if (Clock::now() >= until) break;
      std::this_thread::yield();
    }
  }
  value.wait(old, std::memory_order_acquire);
  return value.load(std::memory_order_acquire);
}

constexpr unsigned kCountShift = 24;
constexpr uint64_t kTakenBits = (uint64_t{1} << kCountShift) - 1;
static_assert(BandWorkers::kMostBands <= kCountShift);

constexpr uint32_t RoundOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
constexpr size_t BandsOf(uint64_t state) { return static_cast<size_t>((state >> kCountShift) & 0xFF); }
constexpr uint64_t BandBit(size_t band) { return uint64_t{1} << band; }
constexpr uint64_t AllBands(size_t bands) { return BandBit(bands) - 1; }

}  // namespace

BandWorkers::BandWorkers(size_t threads) {
  if constexpr (kThreaded) {
    const size_t others = std::max<size_t>(threads, 1) - 1;
    threads_.reserve(others);
    for (size_t t = 1; t <= others; ++t) threads_.emplace_back([this, t] { Serve(t); });
  }
}

BandWorkers::~BandWorkers() {
  Wait();
  stopping_.store(true, std::memory_order_relaxed);
  state_.store(static_cast<uint64_t>(RoundOf(state_.load(std::memory_order_relaxed)) + 1) << 32,
               std::memory_order_release);
  state_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t BandWorkers::DefaultThreads() {
  if constexpr (!kThreaded) return 1;
  size_t cores = std::thread::hardware_concurrency();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // The cores this thread may run on (taskset, a container's CPU set), not
  // all the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<size_t>(CPU_COUNT(&allowed));
#endif
  return std::clamp<size_t>(cores, 1, kMostThreads);
}

BandWorkers::Share BandWorkers::ShareOf(size_t thread, size_t threads, size_t bands) {
  return {bands * thread / threads, bands * (thread + 1) / threads};
}

void BandWorkers::Run(size_t bands, const std::function<void(size_t, size_t)>& work) {
  Start(bands, work);
  Wait();
}

void BandWorkers::Start(size_t bands, const std::function<void(size_t, size_t)>& work) {
  assert(bands <= kMostBands);
  Wait();
  if (threads_.empty() || bands == 0) {
    for (size_t band = 0; band < bands; ++band) work(band, 0);
    return;
  }
  const Clock::time_point start = Clock::now();
  closeRounds_.store(start - lastRun_ < kCloseRounds, std::memory_order_relaxed);
  lastRun_ = start;
  work_ = &work;
  done_.store(0, std::memory_order_relaxed);
  const uint32_t round = RoundOf(state_.load(std::memory_order_relaxed)) + 1;
  state_.store(static_cast<uint64_t>(round) << 32 | static_cast<uint64_t>(bands) << kCountShift,
               std::memory_order_release);
  state_.notify_all();
  TakeBands(round, 0);
  started_ = bands;
}

void BandWorkers::Wait() {
  if (started_ == 0) return;
  for (size_t done = done_.load(std::memory_order_acquire); done != started_;)
    done = WaitForChange(done_, done, kLookForBandsDone);
  work_ = nullptr;
  started_ = 0;
}

void BandWorkers::TakeBands(uint32_t round, size_t thread) {
  uint64_t state = state_.load(std::memory_order_acquire);
  if (RoundOf(state) != round) return;
  const size_t bands = BandsOf(state);
  const Share own = ShareOf(thread, Threads(), bands);
  // The own share in order, then the bands after it, round to the top.
  for (size_t step = 0; step < bands; ++step) {
    const size_t band = (own.first + step) % bands;
    while (RoundOf(state) == round && (state & BandBit(band)) == 0) {
      if (!state_.compare_exchange_weak(state, state | BandBit(band), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
        continue;
      }
      // The band taken is of this round: Run waits for it, so work_ stands.
      (*work_)(band, thread);
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) done_.notify_all();
      state = state_.load(std::memory_order_acquire);
    }
    if (RoundOf(state) != round || (state & kTakenBits) == AllBands(bands)) return;
  }
}

void BandWorkers::Serve(size_t thread) {
  uint32_t seen = 0;
  uint64_t state = 0;
  while (true) {
    while (RoundOf(state) == seen) {
      const bool close = closeRounds_.load(std::memory_order_relaxed);
      state = WaitForChange(state_, state, close ? kLookBetweenCloseRounds : Clock::duration::zero());
    }
    if (stopping_.load(std::memory_order_relaxed)) return;
    seen = RoundOf(state);
    TakeBands(seen, thread);
    state = state_.load(std::memory_order_acquire);
  }
}

}  // namespace ironbars::runtime
