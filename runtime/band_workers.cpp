#include "runtime/band_workers.h"

#include <algorithm>

namespace ironbars::runtime {

namespace {

// How many times a waiting thread looks before it sleeps: a picture's bands
// follow each other within microseconds while a scene draws, and a wake-up
// from sleep costs about as long as a band's work.
constexpr int kLooksBeforeSleep = 20'000;

// Waits until `value` is no longer `old`, looking for a while before it
// sleeps on it.
template <typename T>
T WaitForChange(const std::atomic<T>& value, T old) {
  for (int look = 0; look < kLooksBeforeSleep; ++look) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
  value.wait(old, std::memory_order_acquire);
  return value.load(std::memory_order_acquire);
}

}  // namespace

BandWorkers::BandWorkers(size_t bands) : bands_(kThreaded ? std::max<size_t>(bands, 1) : 1) {
  if constexpr (kThreaded) {
    threads_.reserve(bands_ - 1);
    for (size_t band = 1; band < bands_; ++band) threads_.emplace_back([this, band] { Serve(band); });
  }
}

BandWorkers::~BandWorkers() {
  stopping_.store(true, std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);
  round_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

size_t BandWorkers::DefaultBands() {
  if constexpr (!kThreaded) return 1;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostBands);
}

void BandWorkers::Run(const std::function<void(size_t)>& work) {
  if (bands_ == 1) {
    work(0);
    return;
  }
  work_ = &work;
  pending_.store(bands_ - 1, std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);
  round_.notify_all();
  work(0);
  for (size_t left = pending_.load(std::memory_order_acquire); left != 0;) left = WaitForChange(pending_, left);
  work_ = nullptr;
}

void BandWorkers::Serve(size_t band) {
  uint32_t seen = 0;
  while (true) {
    seen = WaitForChange(round_, seen);
    if (stopping_.load(std::memory_order_relaxed)) return;
    (*work_)(band);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

}  // namespace ironbars::runtime
