#pragma once
// Where verifiers run: `velmorine verify` in its own process, or one thread of `velmorine serve`
// when no verifier process is at work. Either way the thread that checks runs the game's
// simulation headless (set up once), and is the only thread of the process that does.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/boards/verifier_loop.hpp"

namespace velmorine::app {

// A unique verifier name for this process: "<prefix>-<host>-<pid>".
std::string verifierName(const std::string& prefix);

// Checks runs from `store` until `stop` is set. Sets up the headless simulation on the calling
// thread first.
void runVerifier(engine::LeaderboardStore& store, const engine::VerifierOptions& options,
                 const std::atomic<bool>& stop);

// A verifier on a thread of its own, with a store of its own.
class VerifierThread {
 public:
  using OpenStore = std::function<std::unique_ptr<engine::LeaderboardStore>()>;
  VerifierThread(OpenStore open, engine::VerifierOptions options);
  ~VerifierThread();
  VerifierThread(const VerifierThread&) = delete;
  VerifierThread& operator=(const VerifierThread&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velmorine::app
