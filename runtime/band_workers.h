#pragma once
// A small pool of threads that draw the bands of one picture side by side:
// Run(work) calls work(band) once for every band, band 0 on the calling
// thread and each other band on a thread of its own that lives as long as
// the pool, and returns when every band is done. What work(band) writes is
// the caller's to keep apart; the pool adds no order beyond "all of Run's
// calls happen before Run returns". Where the build has no threads (the
// browser's), every pool has one band.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ironbars::runtime {

class BandWorkers {
 public:
  // `bands` at least 1; 1 starts no thread.
  explicit BandWorkers(size_t bands);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  size_t Bands() const { return bands_; }
  void Run(const std::function<void(size_t)>& work);

  // The bands a picture is best drawn in on this machine: one a core, at
  // most kMostBands, 1 without threads.
  static size_t DefaultBands();
  static constexpr size_t kMostBands = 8;
  // Whether this build runs bands on threads.
  static constexpr bool kThreaded =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
      false;
#else
      true;
#endif

 private:
  void Serve(size_t band);

  size_t bands_;
  const std::function<void(size_t)>* work_ = nullptr;
  // Raised by one for each Run, and past the last to stop the threads.
  std::atomic<uint32_t> round_{0};
  std::atomic<bool> stopping_{false};
  // The bands of the current round not yet done.
  std::atomic<size_t> pending_{0};
  std::vector<std::thread> threads_;
};

}  // namespace ironbars::runtime
