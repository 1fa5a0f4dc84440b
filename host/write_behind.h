#pragma once
// A sink that writes behind its caller: the bytes handed to Write are copied
// and written to the sink underneath on a thread of its own, so that the
// caller (the song's mix) does not wait for the system's copies into the page
// cache. At most kQueued writes wait their turn; one more waits for room. Seek and error() first wait until everything
// handed over is written; a failure underneath is reported by the next call after it, as "cannot write NAME: why" from
// the sink underneath.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/byte_sink.h"

namespace ironbars::host {

class WriteBehind final : public ByteSink {
 public:
  explicit WriteBehind(ByteSink& out);
  // Waits for what was handed over to be written.
  ~WriteBehind() override;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  static constexpr size_t kQueued = 8;

  [[nodiscard]] bool Write(std::span<const uint8_t> bytes) override;
  [[nodiscard]] bool Seekable() const override { return seekable_; }
  [[nodiscard]] int64_t Seek(int64_t offset, int whence) override;
  [[nodiscard]] const std::string& error() const override;

  // Waits until everything handed over is written; false if a write failed.
  bool Drain();

 private:
  void Serve();

  ByteSink& out_;
  const bool seekable_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;   // handed over, not yet taken
  std::vector<std::vector<uint8_t>> spare_;  // written buffers, for reuse
  bool busy_ = false;                        // the thread is writing one
  bool failed_ = false;
  bool ending_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace ironbars::host
