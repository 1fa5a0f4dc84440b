// The sink that writes behind its caller: every byte in order, a seek only
// after the writes before it, a failure underneath reported and nothing
// written after it.
#include "host/write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace ironbars::host {
namespace {

// Keeps what it is given as a log of operations, and fails from its
// `failAt`th write on.
class LoggingSink final : public ByteSink {
 public:
  explicit LoggingSink(size_t failAt = SIZE_MAX) : failAt_(failAt) {}
  bool Write(std::span<const uint8_t> bytes) override {
    if (++writes >= failAt_) {
      error_ = "cannot write out.wav: No space left on device";
      return false;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    log.push_back("write " + std::to_string(bytes.size()));
    return true;
  }
  bool Seekable() const override { return true; }
  int64_t Seek(int64_t offset, int) override {
    log.push_back("seek after " + std::to_string(bytes_.size()));
    return offset;
  }
  const std::string& error() const override { return error_; }

  size_t writes = 0;
  std::vector<std::string> log;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  size_t failAt_;
  std::vector<uint8_t> bytes_;
  std::string error_;
};

// Takes bytes as a file synced when complete does. Its settles wait until
// `Release`, and each notes how many bytes it found written. `closed` is
// the completion's side: plain, so that a settle that overlaps it is a race
// (which ThreadSanitizer reports) as well as a wrong answer.
class SettlingSink final : public ByteSink {
 public:
  bool Write(std::span<const uint8_t> bytes) override {
    written += bytes.size();
    return true;
  }
  bool Seekable() const override { return true; }
  int64_t Seek(int64_t offset, int) override { return offset; }
  const std::string& error() const override { return error_; }
  bool Settles() const override { return true; }
  void Settle() override {
    std::unique_lock hold(lock_);
    settledAt.push_back(written);
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
    if (closed) settledAfterClose = true;
  }

  void WaitForASettle() {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return !settledAt.empty(); });
  }
  void Release() {
    {
      std::lock_guard hold(lock_);
      released_ = true;
    }
    changed_.notify_all();
  }

  std::atomic<uint64_t> written{0};
  std::vector<uint64_t> settledAt;
  bool closed = false;
  bool settledAfterClose = false;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool released_ = false;
  std::string error_;
};

// Writes of 1 to 300 bytes with a running byte pattern; the bytes written.
std::vector<uint8_t> WriteMany(WriteBehind& behind, size_t writes) {
  std::vector<uint8_t> all;
  std::vector<uint8_t> chunk;
  for (size_t i = 0; i < writes; ++i) {
    chunk.resize(1 + (i * 37) % 300);
    for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<uint8_t>(all.size() + k);
    if (!behind.Write(chunk)) break;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  return all;
}

TEST(WriteBehind, WritesEveryByteInOrderAndSeeksAfterTheWritesBefore) {
  LoggingSink out;
  {
    WriteBehind behind(out);
    // Many more than wait in the queue at once: the caller waits for room.
    const std::vector<uint8_t> first = WriteMany(behind, 10 * WriteBehind::kQueued);
    ASSERT_EQ(behind.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(out.log.back(), "seek after " + std::to_string(first.size()));
    EXPECT_EQ(out.bytes(), first);
    const uint8_t last[] = {1, 2, 3};
    ASSERT_TRUE(behind.Write(last));
    EXPECT_TRUE(behind.error().empty());
  }  // the destructor waits for the last write
  EXPECT_EQ(out.log.back(), "write 3");
  EXPECT_EQ(out.writes, 10 * WriteBehind::kQueued + 1);
}

TEST(WriteBehind, AFailureIsReportedAndNothingIsWrittenAfterIt) {
  LoggingSink out(5);
  WriteBehind behind(out);
  const std::vector<uint8_t> handed = WriteMany(behind, 4 + WriteBehind::kQueued);
  EXPECT_FALSE(behind.Drain());
  EXPECT_EQ(out.writes, 5u) << "the writes after the failing one do not reach the sink";
  EXPECT_EQ(out.bytes(),
            std::vector<uint8_t>(handed.begin(), handed.begin() + static_cast<std::ptrdiff_t>(out.bytes().size())));
  const uint8_t more[] = {9};
  EXPECT_FALSE(behind.Write(more));
  EXPECT_EQ(behind.Seek(0, SEEK_END), -1);
  EXPECT_EQ(behind.error(), "cannot write out.wav: No space left on device");
}

TEST(WriteBehind, SettlesBesideTheWritesAndDrainWaitsForTheSettleInFlight) {
  SettlingSink out;
  constexpr size_t kChunk = 64 * 1024;
  constexpr size_t kChunks = 4 * WriteBehind::kSettleBytes / kChunk;
  {
    WriteBehind behind(out);
    const std::vector<uint8_t> chunk(kChunk, 0x5A);
    // Many more writes than wait in the queue, while the first settle is
    // held: the writes do not wait for it.
    for (size_t i = 0; i < kChunks; ++i) ASSERT_TRUE(behind.Write(chunk));
    out.WaitForASettle();
    out.Release();
    ASSERT_TRUE(behind.Drain());
    out.closed = true;  // as the file's completion would
    EXPECT_EQ(out.written, kChunks * kChunk);
  }
  ASSERT_FALSE(out.settledAt.empty());
  EXPECT_GE(out.settledAt.front(), WriteBehind::kSettleBytes) << "a settle after a whole step written";
  EXPECT_FALSE(out.settledAfterClose) << "Drain returned while a settle ran";
}

}  // namespace
}  // namespace ironbars::host
