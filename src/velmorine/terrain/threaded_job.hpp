#pragma once
// One piece of work on a worker thread, collected on the main thread by polling.
//
// Created (no worker, IsDone false) -> Start -> Running (isRunning true from here on) ->
// ThreadFunction returns -> Done (IsDone true). From Done on, every Update runs OnFinished on the
// calling thread and returns true. A job runs once: a second Start is refused.
//
// Abort asks the work to stop and waits for the worker to leave: ThreadFunction polls
// abortRequested() between its steps (rows, for the heightmap) and returns early. An aborted job
// never becomes done. A class that overrides ThreadFunction must call Abort() in its destructor,
// so the worker has left before the derived object's members go away.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace velmorine {

class ThreadedJob {
 public:
  ThreadedJob() = default;
  virtual ~ThreadedJob();
  ThreadedJob(const ThreadedJob&) = delete;
  ThreadedJob& operator=(const ThreadedJob&) = delete;

  // Creates the worker thread (entry point Run) and returns at once.
  virtual void Start();
  // Stops a started worker cooperatively and joins it; does nothing before Start.
  virtual void Abort();
  // Returns IsDone; when true, calls OnFinished first (on the calling thread).
  virtual bool Update();

  // Read and written under m_Handle.
  bool IsDone() const;
  void IsDone(bool value);
  // True from Start on, also after the work has finished or was aborted.
  bool isRunning() const { return m_Thread != nullptr; }
  // True when ThreadFunction ended with an exception; the job then never becomes done.
  bool hasFailed() const { return m_Failed.load(); }
  // Blocks until the worker has left ThreadFunction (done, failed or aborted) or `timeout` has
  // passed, without spinning; true when it has left. For a caller that must wait for the result.
  bool waitForWorker(std::chrono::milliseconds timeout) const;

 protected:
  // The work; runs on the worker thread. The base does nothing.
  virtual void ThreadFunction() {}
  // Main-thread completion hook; the base does nothing.
  virtual void OnFinished() {}
  bool abortRequested() const { return m_AbortRequested.load(std::memory_order_relaxed); }

 private:
  void Run();

  bool m_IsDone = false;
  mutable std::mutex m_Handle;
  std::unique_ptr<std::thread> m_Thread;  // set by Start, never cleared
  std::atomic<bool> m_AbortRequested{false};
  std::atomic<bool> m_Failed{false};
  bool m_WorkerLeft = false;  // under m_Handle
  mutable std::condition_variable m_WorkerLeftSignal;
};

}  // namespace velmorine
