/*
 * Runs the work on its own thread and publishes its end through flags under one mutex, which the
 * owner polls or waits on. Stopping is cooperative: Abort raises an atomic flag and then joins, so
 * it can block until the work notices.
 */
#include "velmorine/terrain/threaded_job.hpp"

#include <exception>
#include <string>

#include "engine/platform/log.hpp"

namespace velmorine {

ThreadedJob::~ThreadedJob() {
  Abort();
  if (m_Thread && m_Thread->joinable()) m_Thread->detach();  // destroyed by its own worker
}

void ThreadedJob::Start() {
  if (m_Thread) {
    engine::log::warning("ThreadedJob: Start called on a job that was already started");
    return;
  }
  m_Thread = std::make_unique<std::thread>([this] { Run(); });
}

void ThreadedJob::Abort() {
  if (!m_Thread) return;
  m_AbortRequested.store(true);
  // The worker may abort itself from inside ThreadFunction; it cannot join itself.
  if (m_Thread->joinable() && m_Thread->get_id() != std::this_thread::get_id()) m_Thread->join();
}

bool ThreadedJob::Update() {
  if (!IsDone()) return false;
  OnFinished();
  return true;
}

bool ThreadedJob::IsDone() const {
  std::lock_guard<std::mutex> lock(m_Handle);
  return m_IsDone;
}

void ThreadedJob::IsDone(bool value) {
  std::lock_guard<std::mutex> lock(m_Handle);
  m_IsDone = value;
}

bool ThreadedJob::waitForWorker(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_Handle);
  return m_WorkerLeftSignal.wait_for(lock, timeout, [this] { return m_WorkerLeft; });
}

void ThreadedJob::Run() {
  // An exception leaving a thread's entry function would end the program, so both handlers turn it
  // into a failed state.
  try {
    ThreadFunction();
    // Set under the mutex after the work returns, so a thread that sees IsDone true also sees the
    // results written before it.
    if (!abortRequested()) IsDone(true);
  } catch (const std::exception& e) {
    m_Failed.store(true);
    engine::log::error(std::string("ThreadedJob: the work failed: ") + e.what());
  } catch (...) {
    m_Failed.store(true);
    engine::log::error("ThreadedJob: the work failed");
  }
  {
    // Changed under the mutex so that a waiter cannot test the old value and then miss the
    // notification.
    std::lock_guard<std::mutex> lock(m_Handle);
    m_WorkerLeft = true;
  }
  m_WorkerLeftSignal.notify_all();
}

}  // namespace velmorine
