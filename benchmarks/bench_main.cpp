// The benchmarks' main: Google Benchmark's usual run and console output,
// then a summary of the picture work against its goals, each work's time
// beside the plain 64,000-byte copy measured in the same run (so that the
// ratios hold on a busy or a quiet machine alike), and the whole
// presentation as a multiple of real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each benchmark's fastest run in seconds, and its counters.
struct Result {
  double seconds = 0;
  benchmark::UserCounters counters;
};

class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own reporter.
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto [it, added] = results_.try_emplace(run.benchmark_name(), Result{seconds, run.counters});
      if (!added && seconds < it->second.seconds) it->second = Result{seconds, run.counters};
    }
  }

  // The summary of what ran; works filtered out are left out.
  void PrintSummary() const {
    const Result* copy = Find("BM_CopyPicture");
    std::printf("\nSummary, beside a 64,000-byte copy of this run (%s):\n",
                copy != nullptr ? Micros(copy->seconds).c_str() : "not run");
    std::printf("  %-52s %10s %14s %10s\n", "work", "time", "ratio", "goal");
    if (const Result* whole = Find("BM_WholePresentation/pictures:1/card:1")) {
      const auto machine = whole->counters.find("machine_s");
      if (machine != whole->counters.end()) {
        const double times = machine->second.value / whole->seconds;
        std::printf("  %-52s %10s %13.0fx %10s  %s\n", "whole presentation, pictures + card, no files",
                    Millis(whole->seconds).c_str(), times, ">= 300x", Verdict(times >= 300));
      }
    }
    if (copy == nullptr) return;
    PrintAgainstCopy("ComposeOpeningFrame", Find("BM_ComposeOpeningFrame"), *copy, 25);
    // The model frame: the worst of the benchmarked script calls.
    const Result* worst = nullptr;
    std::string worstName;
    for (const auto& [name, result] : results_) {
      if (name.rfind("BM_ModelFrame/", 0) != 0 || (worst != nullptr && result.seconds <= worst->seconds)) continue;
      worst = &result;
      worstName = name.substr(name.find('/') + 1);
    }
    PrintAgainstCopy("model frame, worst benchmarked (" + worstName + ")", worst, *copy, 60);
    PrintAgainstCopy("melt pass", Find("BM_MeltPass"), *copy, 15);
  }

 private:
  const Result* Find(const std::string& name) const {
    const auto it = results_.find(name);
    return it != results_.end() ? &it->second : nullptr;
  }
  static std::string Micros(double seconds) { return Format("%.2f us", seconds * 1e6); }
  static std::string Millis(double seconds) { return Format("%.0f ms", seconds * 1e3); }
  static std::string Format(const char* format, double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
  }
  static const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }
  // The goal: at most `most` times the copy.
  static void PrintAgainstCopy(const std::string& work, const Result* result, const Result& copy, int most) {
    if (result == nullptr) return;
    const double ratio = result->seconds / copy.seconds;
    std::printf("  %-52s %10s %12.1fx copy %5s  %s\n", work.c_str(), Micros(result->seconds).c_str(), ratio,
                ("<= " + std::to_string(most) + "x").c_str(), Verdict(ratio <= most));
  }

  std::map<std::string, Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
