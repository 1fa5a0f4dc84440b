/*
 * Passes a caller's bytes to another sink through a bounded queue. Write queues a copy in a
 * recycled buffer, Serve writes the copies out in order on one thread, and SettleWhenAsked runs
 * the sink's Settle on another. One mutex guards the state they share, and all waiters use one
 * condition variable, hence notify_all.
 */
#include "host/write_behind.h"

namespace ironbars::host {

WriteBehind::WriteBehind(ByteSink& out)
    : out_(out), seekable_(out.Seekable()), settles_(out.Settles()), thread_([this] { Serve(); }) {
  if (settles_) settler_ = std::thread([this] { SettleWhenAsked(); });
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard hold(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (settler_.joinable()) settler_.join();
}

void WriteBehind::Serve() {
  std::unique_lock hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return !queue_.empty() || ending_; });
    if (queue_.empty()) return;  // ending, with everything written
    std::vector<uint8_t> bytes = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    bool written = true;
    // After a failure the remaining buffers are still taken out but not written, so that Drain and
    // error() see the queue empty.
    if (!failed_) {
      hold.unlock();
      written = out_.Write(bytes);
      hold.lock();
    }
    busy_ = false;
    if (!written && !failed_) {
      failed_ = true;
      error_ = out_.error();
    }
    if (written && !failed_) {
      written_ += bytes.size();
      // With writes of 300,000 bytes, the fourth reaches 1,200,000, past 1,048,576, and asks for a
      // settle; the next count starts from 1,200,000.
      if (settles_ && written_ - settleFrom_ >= kSettleBytes) {
        settleFrom_ = written_;
        settleAsked_ = true;
      }
    }
    bytes.clear();
    spare_.push_back(std::move(bytes));
    changed_.notify_all();
  }
}

void WriteBehind::SettleWhenAsked() {
  std::unique_lock hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return settleAsked_ || ending_; });
    // A settle already asked for still runs before the thread ends.
    if (!settleAsked_) return;
    settleAsked_ = false;
    settling_ = true;
    hold.unlock();
    out_.Settle();
    hold.lock();
    settling_ = false;
    changed_.notify_all();
  }
}

bool WriteBehind::Write(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> copy;
  {
    std::lock_guard hold(lock_);
    if (failed_) return false;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Copied without the lock, so Serve is not held up meanwhile.
  copy.assign(bytes.begin(), bytes.end());
  {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return queue_.size() < kQueued || failed_; });
    if (failed_) return false;
    queue_.push_back(std::move(copy));
  }
  changed_.notify_all();
  return true;
}

bool WriteBehind::Drain() {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [this] { return queue_.empty() && !busy_; });
  // A settle not yet begun is left to the closing sync, which covers it.
  settleAsked_ = false;
  // A settle under way cannot be called off, only waited out.
  changed_.wait(hold, [this] { return !settling_; });
  return !failed_;
}

int64_t WriteBehind::Seek(int64_t offset, int whence) {
  if (!Drain()) return -1;
  // Nothing is being written now, and nothing is until the caller's next Write.
  return out_.Seek(offset, whence);
}

const std::string& WriteBehind::error() const {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [this] { return queue_.empty() && !busy_; });
  if (failed_) return error_;
  return out_.error();
}

}  // namespace ironbars::host
