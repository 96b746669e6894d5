#pragma once
// A connection to a room server for its leaderboards only: submit a run, ask for a board, fetch a
// listed run. It keeps out of the way of an online match (a socket of its own) and of the frame
// (service() never blocks). Requests made while it connects are sent once the server has
// welcomed it; when the server cannot be reached, every waiting request fails with the reason.
// Results arrive through the callbacks, from service(), on the caller's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/protocol.hpp"

namespace engine {

struct FetchedRun {
  std::string board;
  int rank = 0;
  std::uint16_t code = 0;  // 0: done (bytes empty when the board has no such rank)
  std::string bytes;
};

class BoardClient {
 public:
  BoardClient();
  ~BoardClient();
  BoardClient(const BoardClient&) = delete;
  BoardClient& operator=(const BoardClient&) = delete;

  // Starts connecting to `address` ("host:port") as a client of `version`. False (with the
  // reason in failure()) when the address is bad or no socket can be opened.
  bool connect(std::string_view version, std::string_view address);
  // Closes the connection; waiting requests are dropped without a callback.
  void disconnect();
  void service();

  bool connected() const { return welcomed_; }
  bool connecting() const;
  // Requests sent or waiting without their answer yet.
  bool busy() const;
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

  void submitRun(const std::string& playerKey, const std::string& playerName,
                 const std::string& bytes);
  void queryBoard(const std::string& board, std::string playerKey, int top = 5);
  void fetchRun(const std::string& board, int rank);

  std::function<void(const msg::RunReceipt&)> onReceipt;
  std::function<void(const msg::BoardReply&)> onBoard;
  std::function<void(const FetchedRun&)> onRun;

 private:
  struct Host;
  enum class Kind { Submit, Query, Fetch };
  struct Request {
    Kind kind;
    std::vector<Message> messages;
    std::string board;
    int rank = 0;
  };
  void send(Request request);
  void flushWaiting();
  void handle(const Message& m);
  void failAll(const std::string& why);

  std::unique_ptr<Host> host_;
  std::string address_, version_, failure_;
  bool welcomed_ = false;
  double deadline_ = 0;
  std::vector<Request> waiting_;   // until the welcome
  int receipts_ = 0, boards_ = 0;  // answers due
  std::vector<FetchedRun> fetching_;
};

}  // namespace engine
