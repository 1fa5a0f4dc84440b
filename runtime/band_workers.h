#pragma once
// A small pool of threads that draw the bands of one picture side by side:
// Run(bands, work) calls work(band) once for every band in [0, bands), on
// the calling thread and the pool's threads, which take the bands in turn
// as each finishes its last, and returns when every band is done. A thread
// the system has not yet woken leaves its share to the others. What
// work(band) writes is the caller's to keep apart; the pool adds no order
// beyond "every call happens before Run returns". Where the build has no
// threads (the browser's) the pool has none, and the caller does all.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ironbars::runtime {

class BandWorkers {
 public:
  // `threads` at least 1, the caller's among them; 1 starts none.
  explicit BandWorkers(size_t threads);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  size_t Threads() const { return threads_.size() + 1; }
  // `bands` below kMostBands.
  void Run(size_t bands, const std::function<void(size_t)>& work);

  // The threads a picture is best drawn with on this machine: one a core,
  // at most kMostThreads, 1 without threads.
  static size_t DefaultThreads();
  static constexpr size_t kMostThreads = 8;
  static constexpr size_t kMostBands = 1u << 16;
  // Whether this build runs bands on threads.
  static constexpr bool kThreaded =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
      false;
#else
      true;
#endif

 private:
  // Takes and runs the bands of round `round` until none is left.
  void TakeBands(uint32_t round);
  void Serve();

  const std::function<void(size_t)>* work_ = nullptr;
  // The round (raised by one for each Run) in bits 32-63, its band count in
  // bits 16-31 and the next band to take in bits 0-15: a thread takes a band
  // only of the round it read.
  std::atomic<uint64_t> state_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> done_{0};  // bands of the current round done
  std::vector<std::thread> threads_;
};

}  // namespace ironbars::runtime
