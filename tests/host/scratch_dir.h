#pragma once
// A fresh directory of its own for each test that writes files, named after
// the test (and the run's seed, so parallel runs do not meet), removed after.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ironbars::host {

class ScratchDir : public ::testing::Test {
 protected:
  explicit ScratchDir(const std::string& prefix) : prefix_(prefix) {}

  void SetUp() override {
    const auto* unit = ::testing::UnitTest::GetInstance();
    dir = std::filesystem::temp_directory_path() /
          ("ironbars-" + prefix_ + "-" + std::to_string(unit->random_seed()) + "-" + unit->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;

 private:
  std::string prefix_;
};

}  // namespace ironbars::host
