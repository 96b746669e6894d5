/*
 * Drives a background job through its states with a probe whose work ends only when the test lets
 * it. Start launches the worker, Update is polled from the test's own thread and runs OnFinished
 * there, and Abort asks the work to stop and waits for it. Aborted or throwing work never counts
 * as done, while isRunning stays true once a job has been started.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/platform/log.hpp"
#include "velmorine/terrain/threaded_job.hpp"

using velmorine::ThreadedJob;

namespace {

// Counts completions; its work runs until released (or aborted).
class ProbeJob : public ThreadedJob {
 public:
  // The worker uses this class's members and its ThreadFunction, so it must have left before they
  // are destroyed, also when a test returns early.
  ~ProbeJob() override { Abort(); }
  std::atomic<bool> release{false};
  std::atomic<bool> sawAbort{false};
  std::atomic<bool> throwInWork{false};
  // A plain int is enough because OnFinished runs inside Update, on the polling thread.
  int finished = 0;

 protected:
  void ThreadFunction() override {
    if (throwInWork) throw std::runtime_error("no noise today");
    while (!release) {
      // Stopping is cooperative: Abort waits for the worker, so work that did not poll this flag
      // would block it.
      if (abortRequested()) {
        sawAbort = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  void OnFinished() override { ++finished; }
};

void waitUntilDone(ThreadedJob& job) {
  // Gives up after 20000 sleeps of 100 microseconds, about two seconds or more, without reporting
  // it; the caller has to check the job itself.
  for (int i = 0; i < 20000 && !job.IsDone(); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace

TEST(ThreadedJob, UpdateRunsOnFinishedOnEveryCallOnceDone) {
  ProbeJob job;
  EXPECT_FALSE(job.isRunning());
  EXPECT_FALSE(job.Update());
  job.Start();
  EXPECT_TRUE(job.isRunning());
  EXPECT_FALSE(job.Update());
  EXPECT_EQ(job.finished, 0);
  job.release = true;
  waitUntilDone(job);
  ASSERT_TRUE(job.IsDone());
  EXPECT_TRUE(job.isRunning());  // still true after the work has finished
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(job.Update());
  EXPECT_EQ(job.finished, 3);
}

TEST(ThreadedJob, AbortStopsTheWorkerAndTheJobNeverBecomesDone) {
  ProbeJob job;
  job.Abort();  // before Start: nothing happens
  EXPECT_FALSE(job.isRunning());
  job.Start();
  job.Abort();  // returns once the worker has left
  EXPECT_TRUE(job.sawAbort);
  EXPECT_FALSE(job.IsDone());
  EXPECT_FALSE(job.Update());
  EXPECT_TRUE(job.isRunning());
}

TEST(ThreadedJob, RunsOnceAndReportsFailedWork) {
  engine::LogCapture log;
  ProbeJob job;
  job.release = true;
  job.Start();
  job.Start();  // refused, not a second worker
  EXPECT_TRUE(log.contains("already started"));
  waitUntilDone(job);
  EXPECT_TRUE(job.Update());

  ProbeJob failing;
  // The flag is read once at the start of the work, so it must be set before Start.
  failing.throwInWork = true;
  failing.Start();
  // The exception stays in the worker and is turned into a failed state and a log line, which are
  // settled once the join returns.
  failing.Abort();  // joins
  EXPECT_TRUE(failing.hasFailed());
  EXPECT_FALSE(failing.IsDone());
  EXPECT_TRUE(log.contains("no noise today"));
}

namespace {

// A waiter sleeps until the worker leaves, however it leaves.
TEST(ThreadedJob, AWaiterWakesWhenTheWorkerLeaves) {
  ProbeJob working;
  working.Start();
  EXPECT_FALSE(working.waitForWorker(std::chrono::milliseconds(20)));  // still working
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    working.release = true;
  });
  EXPECT_TRUE(working.waitForWorker(std::chrono::seconds(10)));
  EXPECT_TRUE(working.IsDone());
  // The thread must be joined before it is destroyed or the program terminates, so the checks
  // above are EXPECTs, which do not return early.
  releaser.join();

  engine::LogCapture log;
  ProbeJob failing;
  failing.throwInWork = true;
  failing.Start();
  // The long timeout is only a limit: a throw wakes the waiter as well as a normal end does.
  EXPECT_TRUE(failing.waitForWorker(std::chrono::seconds(10)));
  EXPECT_TRUE(failing.hasFailed());
  EXPECT_FALSE(failing.IsDone());
}

}  // namespace
