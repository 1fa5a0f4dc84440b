/*
 * Checks the wrapper around a whole run: a normal return passes through in silence, while an
 * exception becomes the internal-error status and one line of text. The error stream is handed in,
 * so the tests compare that line word for word.
 */
#include "host/session.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/clock.h"

namespace ironbars::host {
namespace {

TEST(RunReportingInternalErrors, PassesTheRunsExitStatusAndSaysNothing) {
  std::ostringstream err;
  EXPECT_EQ(RunReportingInternalErrors([] { return kExitOutputFailed; }, err), kExitOutputFailed);
  EXPECT_EQ(err.str(), "");
}

TEST(RunReportingInternalErrors, AMachineThatRefusesItsConfigIsAnInternalErrorNotAUsageError) {
  // The parser refuses every configuration the machine cannot hold; one that
  // gets past it is the program's fault.
  std::ostringstream err;
  const int status = RunReportingInternalErrors(
      [] {
        platform::VirtualClock clock;
        platform::PcConfig config;
        // A carriage return ends a DOS command tail, so it cannot stand inside one; the machine's
        // constructor throws on it.
        config.commandTail = "\r";
        platform::Pc pc(clock, config);
        return 0;
      },
      err);
  EXPECT_EQ(status, kExitInternal);
  EXPECT_EQ(err.str(), "ironbars: internal error: the command tail cannot hold a carriage return\n");
}

TEST(RunReportingInternalErrors, AnythingThrownIsReportedOnOneLine) {
  std::ostringstream err;
  // The lambda names its return type because a body that only throws would deduce void. An int
  // carries no message, hence the fixed wording.
  EXPECT_EQ(RunReportingInternalErrors([]() -> int { throw 42; }, err), kExitInternal);
  EXPECT_EQ(err.str(), "ironbars: internal error: an exception that is not a std::exception\n");
}

}  // namespace
}  // namespace ironbars::host
