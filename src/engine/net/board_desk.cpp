/*
 * Checks the leaderboard messages of each peer and answers them from the store. handle() finds or
 * creates the peer's record and passes the message to submit(), query() or fetch(), whose answers
 * leave through send_. Submitted pieces gather in the peer's single upload until its declared
 * total is reached, and then the run is queued in the store. uploadingBytes_ is the sum of the
 * declared totals of unfinished uploads, so an upload must end through dropUpload().
 * disconnected() has to be called for a peer that leaves, or its record and its share of that sum
 * remain.
 */
#include "engine/net/board_desk.hpp"

#include <algorithm>

#include "engine/platform/log.hpp"

namespace engine {

BoardDesk::BoardDesk(BoardLimits limits, LeaderboardStore* store, Send send, Misbehaved misbehaved)
    : limits_(limits), store_(store), send_(std::move(send)), misbehaved_(std::move(misbehaved)) {}

BoardDesk::Peer& BoardDesk::peer(ClientId id, double now) {
  auto [it, added] = peers_.try_emplace(id);
  if (added) {
    // The rate is per second, so the default of 2 uploads a minute becomes about 0.033. The
    // buckets are filled only for a new peer; later messages go on drawing from the same ones.
    it->second.uploads = TokenBucket(limits_.uploadsPerMinute / 60.0, limits_.uploadBurst, now);
    it->second.queries = TokenBucket(limits_.queriesPerSecond, limits_.queryBurst, now);
  }
  return it->second;
}

void BoardDesk::disconnected(ClientId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  dropUpload(it->second);
  peers_.erase(it);
}

void BoardDesk::dropUpload(Peer& p) {
  if (!p.hasUpload) return;
  // Gives back the declared total, not the bytes received, because submit() reserved the total at
  // the first piece. The check above keeps a second call from subtracting it twice.
  uploadingBytes_ -= p.upload.total;
  p.hasUpload = false;
  p.upload = {};
}

void BoardDesk::refuseRun(ClientId id, Peer& p, const msg::SubmitRun& m, std::uint16_t code,
                          std::string why) {
  ++counters_.runsRefused;
  // Only a first piece with more to follow is remembered, so that submit() can ignore the rest and
  // the player gets one receipt instead of one per piece.
  if (m.offset == 0 && m.piece.size() < m.total) {
    p.refusedTotal = m.total;
    p.refusedKey = m.playerKey;
  }
  send_(id, msg::RunReceipt{code, std::move(why)});
}

void BoardDesk::handle(ClientId id, const Message& m, double now) {
  Peer& p = peer(id, now);
  if (auto* x = std::get_if<msg::SubmitRun>(&m)) return submit(id, p, *x, now);
  if (auto* x = std::get_if<msg::QueryBoard>(&m)) return query(id, p, *x, now);
  if (auto* x = std::get_if<msg::FetchRun>(&m)) return fetch(id, p, *x, now);
}

void BoardDesk::submit(ClientId id, Peer& p, const msg::SubmitRun& m, double now) {
  // After a refused run of 2500 bytes, the pieces at 1000 and 2000 end here; the last one reaches
  // the total and clears the mark.
  if (m.offset > 0 && !p.hasUpload && p.refusedTotal == m.total && p.refusedKey == m.playerKey) {
    if (m.offset + m.piece.size() >= m.total) p.refusedTotal = 0;
    return;
  }
  if (m.offset == 0) {
    p.refusedTotal = 0;
    dropUpload(p);  // a new upload replaces an unfinished one
    if (!store_)
      return refuseRun(id, p, m, netcode::kNotAllowed, "this server keeps no leaderboards");
    // The game checks names and keys before it sends them: a bad one is a strike.
    std::string why = playerNameProblem(m.playerName);
    if (why.empty() && !validPlayerKey(m.playerKey)) why = "the player key is not valid";
    if (why.empty() && m.total == 0) why = "the run is empty";
    if (!why.empty()) {
      misbehaved_(id);
      return refuseRun(id, p, m, netcode::kBadRequest, why);
    }
    // An invalid first piece never gets this far and so costs no token, while a run refused below
    // because the server is busy has spent one.
    if (!p.uploads.take(now)) {
      ++counters_.rateLimited;
      misbehaved_(id);
      return refuseRun(id, p, m, netcode::kServerFull, "too many runs submitted; try again later");
    }
    // The whole total is reserved before the bytes arrive: with the default cap of 32 MiB and 30
    // MiB reserved, a run of 3 MiB is refused.
    if (uploadingBytes_ + m.total > limits_.maxUploadingBytes)
      return refuseRun(id, p, m, netcode::kServerFull, "the server is busy; try again later");
    p.hasUpload = true;
    p.upload.key = m.playerKey;
    p.upload.name = m.playerName;
    p.upload.total = m.total;
    p.upload.bytes.reserve(m.total);
    uploadingBytes_ += m.total;
  } else if (!p.hasUpload || m.offset != p.upload.bytes.size() || m.total != p.upload.total ||
             m.playerKey != p.upload.key || m.playerName != p.upload.name) {
    // A piece that continues no upload of this peer: its upload (if any) is void.
    dropUpload(p);
    misbehaved_(id);
    return refuseRun(id, p, m, netcode::kBadRequest, "a piece out of order");
  }
  p.upload.bytes.append(m.piece.begin(), m.piece.end());
  if (p.upload.bytes.size() < p.upload.total) return;

  // The bytes are moved out before dropUpload() clears the upload, so the peer can start another
  // run whatever the store answers.
  RunSubmission run{p.upload.key, p.upload.name, std::move(p.upload.bytes)};
  dropUpload(p);
  // No value means the store could not tell, which is handled below like a failed enqueue; a long
  // queue is not counted as a store failure.
  const std::optional<long long> queued = store_->pending();
  if (queued && *queued >= limits_.maxQueued)
    return refuseRun(id, p, m, netcode::kServerFull,
                     "too many runs wait for a check; try again later");
  if (!queued || !store_->enqueue(run)) {
    ++counters_.storeFailures;
    log::warning("room server: a run could not be filed: " + store_->error());
    return refuseRun(id, p, m, netcode::kServerFull, "the leaderboards are unavailable right now");
  }
  ++counters_.runsQueued;
  send_(id, msg::RunReceipt{0, "the run waits for its check"});
}

void BoardDesk::query(ClientId id, Peer& p, const msg::QueryBoard& m, double now) {
  msg::BoardReply reply;
  reply.board = m.board;
  // The token is taken before any other check, so refused questions count too. Downloads draw on
  // the same bucket.
  if (!p.queries.take(now)) {
    ++counters_.rateLimited;
    reply.code = netcode::kServerFull;
    return send_(id, reply);
  }
  if (!store_) {
    reply.code = netcode::kNotAllowed;
    return send_(id, reply);
  }
  if (!validBoardName(m.board) || (!m.playerKey.empty() && !validPlayerKey(m.playerKey))) {
    reply.code = netcode::kBadRequest;
    return send_(id, reply);
  }
  ++counters_.queries;
  std::optional<BoardView> view = store_->view(m.board, m.playerKey, m.top);
  if (!view) {
    ++counters_.storeFailures;
    reply.code = netcode::kServerFull;
    return send_(id, reply);
  }
  // Stars are clamped before they are narrowed to a byte, where -1 would turn into 255.
  auto row = [](const BoardEntry& e) {
    return msg::BoardRow{static_cast<std::uint32_t>(e.rank), e.playerName, e.time,
                         static_cast<std::uint8_t>(std::clamp(e.stars, 0, 3))};
  };
  reply.entries = static_cast<std::uint32_t>(view->entries);
  for (const BoardEntry& e : view->top) reply.top.push_back(row(e));
  if (view->own && !m.playerKey.empty()) reply.own = row(*view->own);
  send_(id, reply);
}

void BoardDesk::fetch(ClientId id, Peer& p, const msg::FetchRun& m, double now) {
  msg::RunPiece head;
  head.board = m.board;
  head.rank = m.rank;
  if (!p.queries.take(now)) {
    ++counters_.rateLimited;
    head.code = netcode::kServerFull;
    return send_(id, head);
  }
  if (!store_ || !validBoardName(m.board)) {
    head.code = store_ ? netcode::kBadRequest : netcode::kNotAllowed;
    return send_(id, head);
  }
  ++counters_.downloads;
  std::optional<std::string> bytes = store_->replay(m.board, m.rank);
  if (!bytes) {
    // The store's error text separates a failure from a rank nobody holds; the latter leaves both
    // code and total at 0.
    if (!store_->error().empty()) {
      ++counters_.storeFailures;
      head.code = netcode::kServerFull;
    }
    return send_(id, head);  // total 0: no such rank
  }
  if (bytes->size() > kMaxRunBytes) {
    head.code = netcode::kServerFull;
    return send_(id, head);
  }
  head.total = static_cast<std::uint32_t>(bytes->size());
  // Offsets rise without gaps because BoardClient voids a download whose next offset is not the
  // number of bytes it already has.
  for (std::size_t at = 0; at < bytes->size(); at += kRunPieceBytes) {
    msg::RunPiece piece = head;
    piece.offset = static_cast<std::uint32_t>(at);
    const std::size_t n = std::min(kRunPieceBytes, bytes->size() - at);
    piece.piece.assign(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                       bytes->begin() + static_cast<std::ptrdiff_t>(at + n));
    send_(id, piece);
  }
}

}  // namespace engine
