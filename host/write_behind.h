#pragma once
// A sink that writes behind its caller: the bytes handed to Write are copied
// and written to the sink underneath on a thread of its own, so that the
// caller (the song's mix) does not wait for the system's copies into the page
// cache. At most kQueued writes wait their turn; one more waits for room. Seek and error() first wait until everything
// handed over is written; a failure underneath is reported by the next call after it, as "cannot write NAME: why" from
// the sink underneath.
//
// A sink underneath that Settles (a file synced when complete) is settled on
// a third thread after every kSettleBytes written, while the writes go on:
// the disk then takes the file as it grows, and the closing sync waits for
// the last of it only, not for the whole file in one serial wait.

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
  static constexpr uint64_t kSettleBytes = uint64_t{1} << 20;

  [[nodiscard]] bool Write(std::span<const uint8_t> bytes) override;
  [[nodiscard]] bool Seekable() const override { return seekable_; }
  [[nodiscard]] int64_t Seek(int64_t offset, int whence) override;
  [[nodiscard]] const std::string& error() const override;

  // Waits until everything handed over is written and no settle runs; false
  // if a write failed. The sink underneath can then be completed.
  bool Drain();

 private:
  void Serve();
  void SettleWhenAsked();

  ByteSink& out_;
  const bool seekable_;
  const bool settles_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;   // handed over, not yet taken
  std::vector<std::vector<uint8_t>> spare_;  // written buffers, for reuse
  bool busy_ = false;                        // the thread is writing one
  bool failed_ = false;
  bool ending_ = false;
  std::string error_;
  uint64_t written_ = 0;      // bytes the sink underneath has taken
  uint64_t settleFrom_ = 0;   // written_ when the last settle was asked for
  bool settleAsked_ = false;  // a settle is wanted and not yet begun
  bool settling_ = false;     // the settler is in the sink's Settle
  std::thread thread_;
  std::thread settler_;  // only for a sink that Settles
};

}  // namespace ironbars::host
