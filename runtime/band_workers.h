#pragma once
// A small pool of threads that draw the bands of one picture side by side:
// Run(bands, work) calls work(band, thread) once for every band in
// [0, bands), on the calling thread (thread 0) and the pool's threads
// (1 to Threads() - 1), and returns when every band is done. No two threads
// are given the same index, so work may keep what is its own per thread.
// Each thread first takes its own share of the bands, the same neighbouring
// bands round after round, so that the picture's and the depth buffer's
// lines of a band stay in the cache of the core that draws them; then it
// takes what is left of the others' shares, so a thread the system has not
// yet woken leaves its bands to the others. What work writes is the
// caller's to keep apart; the pool adds no order beyond "every call happens
// before Run returns". Where the build has no threads (the browser's) the
// pool has none, and the caller does all.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ironbars::runtime {

inline constexpr size_t kCacheLine = 64;

class alignas(kCacheLine) BandWorkers {
 public:
  // `threads` at least 1, the caller's among them; 1 starts none.
  explicit BandWorkers(size_t threads);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  size_t Threads() const { return threads_.size() + 1; }
  // `bands` at most kMostBands.
  void Run(size_t bands, const std::function<void(size_t band, size_t thread)>& work);
  // Run in two halves: Start returns once every band is taken (the caller
  // has drawn its own and any the others left), Wait once every band is
  // done. In between the caller may do other work; `work` must last until
  // Wait. A pool destroyed between them waits first.
  void Start(size_t bands, const std::function<void(size_t band, size_t thread)>& work);
  void Wait();

  // The bands thread `thread` of `threads` (0 the caller's) takes first:
  // [first, end), near-equal shares top to bottom.
  struct Share {
    size_t first;
    size_t end;
  };
  static Share ShareOf(size_t thread, size_t threads, size_t bands);

  // The threads a picture is best drawn with on this machine: one for each
  // core the process may run on, at most kMostThreads, 1 without threads.
  // On a 15-core machine the model scene's worst frame drew in 23 us on 12
  // threads, 27 us on 8 and 23 to 29 us on 15, where the process's other
  // threads (the machine's, the writers') then have no core of their own.
  static size_t DefaultThreads();
  static constexpr size_t kMostThreads = 12;
  static constexpr size_t kMostBands = 24;
  // Whether this build runs bands on threads.
  static constexpr bool kThreaded =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
      false;
#else
      true;
#endif

 private:
  // Takes and runs bands of round `round` until none is left, those of
  // thread `thread`'s share first.
  void TakeBands(uint32_t round, size_t thread);
  void Serve(size_t thread);

  // The words the threads write in a round each have a cache line of their
  // own (and the pool's size is a whole number of lines, so that what
  // follows it starts on a line of its own): the waiting threads read them
  // in a loop, and a write to any other member on the same line would take
  // the line from all of them each time.
  //
  // The round (raised by one for each Run) in bits 32-63, its band count in
  // bits 24-31 and bit b set once band b is taken: a thread takes a band
  // only of the round it read.
  alignas(kCacheLine) std::atomic<uint64_t> state_{0};
  alignas(kCacheLine) std::atomic<size_t> done_{0};  // bands of the current round done
  // Written once a round, before state_ hands the round out.
  alignas(kCacheLine) const std::function<void(size_t, size_t)>* work_ = nullptr;
  size_t started_ = 0;  // the bands of the round Start handed out and Wait has not seen done
  std::atomic<bool> stopping_{false};
  // Whether this round came soon after the last: the threads then look for
  // the next a while before they sleep.
  std::atomic<bool> closeRounds_{false};
  std::chrono::steady_clock::time_point lastRun_{};
  std::vector<std::thread> threads_;
};

}  // namespace ironbars::runtime
