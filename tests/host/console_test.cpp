#include "host/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>

namespace ironbars::host {
namespace {

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

TEST(StdoutConsole, CrLfBecomesTheHostLineEndAndTheTextModeSetStartsAFreshLine) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    StdoutConsole console(f);
    console.Write("Run for your life...");
    console.PutCharAtCursor('|', 1);  // not a terminal: left out
    // The text so far ends in mid-line, so this clear adds the \n seen before " Title".
    console.Clear();
    console.Write(" Title\r\n\r\n line\r\n");
    console.Clear();  // already at a line start: nothing added
    // A lone \r, with no \n after it, passes through unchanged.
    console.Write("a\rb");
  }
  EXPECT_EQ(Contents(f), "Run for your life...\n Title\n\n line\na\rb");
  std::fclose(f);
}

// A standard output handed over non-blocking, a pipe whose reader comes
// only once it is full: the text waits for it, whole, as an output does.
TEST(WriteText, WaitsForANonBlockingPipeToTakeMore) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::string text;
  for (int i = 0; text.size() < 3 * static_cast<size_t>(capacity); ++i) text += "line " + std::to_string(i) + "\n";
  std::string read;
  std::thread reader([&] {
    // The sign that the writer has met a full pipe.
    for (int queued = 0; queued < capacity; ioctl(ends[0], FIONREAD, &queued)) std::this_thread::yield();
    std::array<char, 4096> chunk{};
    for (ssize_t n; (n = ::read(ends[0], chunk.data(), chunk.size())) > 0;)
      read.append(chunk.data(), static_cast<size_t>(n));
  });
  std::FILE* out = fdopen(ends[1], "w");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WriteText(out, text), 0);
  std::fclose(out);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(read.size(), text.size());
  EXPECT_TRUE(read == text);
}

}  // namespace
}  // namespace ironbars::host
