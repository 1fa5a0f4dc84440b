#include "runtime/band_workers.h"

#include <algorithm>
#include <cassert>

namespace ironbars::runtime {

namespace {

// How many times a waiting thread looks before it sleeps: a picture's
// rounds follow each other within microseconds while a scene draws, and a
// wake-up from sleep costs about as long as a band's work.
constexpr int kLooksBeforeSleep = 20'000;

// Waits until `value` is no longer `old`, looking for a while before it
// sleeps on it; gives the new value.
template <typename T>
T WaitForChange(const std::atomic<T>& value, T old) {
  for (int look = 0; look < kLooksBeforeSleep; ++look) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
  value.wait(old, std::memory_order_acquire);
  return value.load(std::memory_order_acquire);
}

constexpr uint32_t RoundOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
constexpr size_t BandsOf(uint64_t state) { return static_cast<size_t>((state >> 16) & 0xFFFF); }
constexpr size_t NextOf(uint64_t state) { return static_cast<size_t>(state & 0xFFFF); }

}  // namespace

BandWorkers::BandWorkers(size_t threads) {
  if constexpr (kThreaded) {
    const size_t others = std::max<size_t>(threads, 1) - 1;
    threads_.reserve(others);
    for (size_t t = 0; t < others; ++t) threads_.emplace_back([this] { Serve(); });
  }
}

BandWorkers::~BandWorkers() {
  stopping_.store(true, std::memory_order_relaxed);
  state_.store(static_cast<uint64_t>(RoundOf(state_.load(std::memory_order_relaxed)) + 1) << 32,
               std::memory_order_release);
  state_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t BandWorkers::DefaultThreads() {
  if constexpr (!kThreaded) return 1;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads);
}

void BandWorkers::Run(size_t bands, const std::function<void(size_t)>& work) {
  assert(bands < kMostBands);
  if (threads_.empty()) {
    for (size_t band = 0; band < bands; ++band) work(band);
    return;
  }
  work_ = &work;
  done_.store(0, std::memory_order_relaxed);
  const uint32_t round = RoundOf(state_.load(std::memory_order_relaxed)) + 1;
  state_.store(static_cast<uint64_t>(round) << 32 | static_cast<uint64_t>(bands) << 16, std::memory_order_release);
  state_.notify_all();
  TakeBands(round);
  for (size_t done = done_.load(std::memory_order_acquire); done != bands;) done = WaitForChange(done_, done);
  work_ = nullptr;
}

void BandWorkers::TakeBands(uint32_t round) {
  uint64_t state = state_.load(std::memory_order_acquire);
  while (RoundOf(state) == round && NextOf(state) < BandsOf(state)) {
    if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      continue;
    }
    // The band taken is of this round: Run waits for it, so work_ stands.
    (*work_)(NextOf(state));
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == BandsOf(state)) done_.notify_all();
    state = state_.load(std::memory_order_acquire);
  }
}

void BandWorkers::Serve() {
  uint32_t seen = 0;
  uint64_t state = 0;
  while (true) {
    while (RoundOf(state) == seen) state = WaitForChange(state_, state);
    if (stopping_.load(std::memory_order_relaxed)) return;
    seen = RoundOf(state);
    TakeBands(seen);
    state = state_.load(std::memory_order_acquire);
  }
}

}  // namespace ironbars::runtime
