#pragma once
// The room server's leaderboard desk: takes the runs players submit (in pieces) and files them in
// the leaderboard store for the verifiers, answers board queries, and hands out listed runs for
// download. Not part of the public interface.
//
// Limits: a run is at most kMaxRunBytes; each peer may start only so many uploads a minute and
// ask only so many questions a second; the bytes of unfinished uploads across all peers are
// capped, so slow uploads cannot pile up; the queue refuses runs once it is long. A player name
// or key that is not valid is refused with the reason; neither is used for anything but filing
// the run. Without a store the desk answers that this server keeps no boards.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/boards/leaderboard_store.hpp"
#include "engine/net/protocol.hpp"
#include "engine/net/rate_limiter.hpp"
#include "engine/net/room_service.hpp"

namespace engine {

struct BoardLimits {
  double uploadsPerMinute = 2, uploadBurst = 3;  // uploads a peer may start
  double queriesPerSecond = 4, queryBurst = 12;  // board views and downloads
  std::size_t maxUploadingBytes = 32u << 20;     // unfinished uploads of all peers together
  long long maxQueued = 20000;                   // runs waiting for a verifier
};

struct BoardCounters {
  std::uint64_t runsQueued = 0, runsRefused = 0, queries = 0, downloads = 0, rateLimited = 0;
  std::uint64_t storeFailures = 0;
};

class BoardDesk {
 public:
  using Send = std::function<void(ClientId, const Message&)>;
  // A peer that sent something it should not (counted against its conduct).
  using Misbehaved = std::function<void(ClientId)>;

  // `store` may be null (no boards); it is used on the caller's thread only.
  BoardDesk(BoardLimits limits, LeaderboardStore* store, Send send, Misbehaved misbehaved);

  // Handles a board message (isBoardMessage) of a welcomed client.
  void handle(ClientId id, const Message& m, double now);
  void disconnected(ClientId id);

  const BoardCounters& counters() const { return counters_; }
  std::size_t uploadingBytes() const { return uploadingBytes_; }

 private:
  struct Upload {
    std::string key, name;
    std::uint32_t total = 0;
    std::string bytes;
  };
  struct Peer {
    TokenBucket uploads, queries;
    bool hasUpload = false;
    Upload upload;
    // The rest of an upload that was refused at its first piece is let go without a word.
    std::uint32_t refusedTotal = 0;
    std::string refusedKey;
  };

  Peer& peer(ClientId id, double now);
  void submit(ClientId id, Peer& p, const msg::SubmitRun& m, double now);
  void query(ClientId id, Peer& p, const msg::QueryBoard& m, double now);
  void fetch(ClientId id, Peer& p, const msg::FetchRun& m, double now);
  void dropUpload(Peer& p);
  void refuseRun(ClientId id, Peer& p, const msg::SubmitRun& m, std::uint16_t code,
                 std::string why);

  BoardLimits limits_;
  LeaderboardStore* store_;
  Send send_;
  Misbehaved misbehaved_;
  std::unordered_map<ClientId, Peer> peers_;
  std::size_t uploadingBytes_ = 0;
  BoardCounters counters_;
};

}  // namespace engine
