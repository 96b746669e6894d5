/*
 * Runs the leaderboard conversation with a room server over an ENet host with a single peer.
 * connect() only starts the attempt; service() must then be called repeatedly to send the Hello,
 * receive the Welcome and deliver answers. Requests pass through send(), which holds them in
 * waiting_ until the Welcome and afterwards records each as an answer due. handle() settles those
 * records as replies arrive, and failAll() settles whatever is left when the connection is
 * refused, lost or too slow to be welcomed.
 */
#include "engine/net/board_client.hpp"

#include <algorithm>

#include "engine/net/enet_support.hpp"
#include "engine/net/network_types.hpp"
#include "engine/platform/monotonic_clock.hpp"

namespace engine {

namespace {
// Covers the whole way from connect() to the Welcome, including the Hello exchange.
constexpr double kWelcomeSeconds = 3;
constexpr int kTimeoutMs = 5000;

}  // namespace

struct BoardClient::Host {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  // The peer lives inside the host, so it is disconnected before the host is destroyed. No reply
  // from the server is awaited. A null peer means there is nothing to disconnect.
  ~Host() {
    if (peer) {
      enet_peer_disconnect_now(peer, 0);
      enet_host_flush(host);
    }
    if (host) enet_host_destroy(host);
  }
};

BoardClient::BoardClient() = default;
BoardClient::~BoardClient() = default;

bool BoardClient::connecting() const { return host_ && !welcomed_; }

bool BoardClient::busy() const {
  return !waiting_.empty() || receipts_ > 0 || boards_ > 0 || !fetching_.empty();
}

// Asking again for the same address and version keeps the current connection, even one still
// waiting for its Welcome. Otherwise disconnect() clears the old state, including waiting
// requests, so call this before making requests. True means only that the attempt has started.
bool BoardClient::connect(std::string_view version, std::string_view address) {
  if (host_ && address_ == address && version_ == version) return true;
  disconnect();
  address_ = std::string(address);
  version_ = std::string(version);
  failure_.clear();
  auto parsed = parseServerAddress(address_);
  if (!parsed) {
    failure_ = "bad server address \"" + address_ + "\" (expected host:port)";
    return false;
  }
  if (!enet_support::initialise()) {
    failure_ = "the network cannot be used";
    return false;
  }
  ENetAddress target{};
  if (enet_address_set_host(&target, parsed->first.c_str()) != 0) {
    failure_ = "cannot resolve " + parsed->first;
    return false;
  }
  target.port = parsed->second;
  auto host = std::make_unique<Host>();
  host->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!host->host) {
    failure_ = "cannot open a socket";
    return false;
  }
  enet_support::configureHost(host->host);
  host->peer = enet_host_connect(host->host, &target, kChannelCount, 0);
  if (!host->peer) {
    failure_ = "cannot start the connection";
    return false;
  }
  enet_support::configurePeer(host->peer, kTimeoutMs);
  // Stored only once each step has succeeded; an earlier return destroys the local Host and leaves
  // host_ null.
  host_ = std::move(host);
  deadline_ = monotonicSeconds() + kWelcomeSeconds;
  return true;
}

void BoardClient::disconnect() {
  host_.reset();
  welcomed_ = false;
  waiting_.clear();
  receipts_ = boards_ = 0;
  fetching_.clear();
}

void BoardClient::failAll(const std::string& why) {
  failure_ = why;
  // The pending work is moved out and the state reset before any callback runs, so a callback can
  // connect or make new requests without having them wiped here.
  std::vector<Request> waiting = std::move(waiting_);
  const int receipts = receipts_, boards = boards_;
  std::vector<FetchedRun> fetching = std::move(fetching_);
  host_.reset();
  welcomed_ = false;
  waiting_.clear();
  receipts_ = boards_ = 0;
  fetching_.clear();
  const std::uint16_t code = netcode::kServerFull;
  int lostReceipts = receipts, lostBoards = boards;
  for (const Request& r : waiting) {
    // Unsent submissions are added to the receipts already due: one sent and two waiting give
    // three failed receipts.
    if (r.kind == Kind::Submit) ++lostReceipts;
    if (r.kind == Kind::Query) {
      if (onBoard) onBoard(msg::BoardReply{code, r.board, 0, {}, {}});
    }
    if (r.kind == Kind::Fetch) fetching.push_back({r.board, r.rank, code, {}});
  }
  for (int i = 0; i < lostReceipts; ++i)
    if (onReceipt) onReceipt(msg::RunReceipt{code, why});
  // Queries already sent are only counted, not remembered by name, so their failures carry an
  // empty board name, unlike the waiting ones above.
  for (int i = 0; i < lostBoards; ++i)
    if (onBoard) onBoard(msg::BoardReply{code, "", 0, {}, {}});
  for (FetchedRun& f : fetching) {
    f.code = code;
    f.bytes.clear();
    if (onRun) onRun(f);
  }
}

void BoardClient::send(Request request) {
  if (!welcomed_) {
    waiting_.push_back(std::move(request));
    return;
  }
  for (const Message& m : request.messages) enet_support::send(host_->peer, m);
  switch (request.kind) {
    case Kind::Submit: ++receipts_; break;
    case Kind::Query: ++boards_; break;
    case Kind::Fetch: fetching_.push_back({request.board, request.rank, 0, {}}); break;
  }
}

void BoardClient::flushWaiting() {
  // Emptied before sending because send() may append to waiting_. The caller sets welcomed_ first;
  // otherwise the requests would just be queued again.
  std::vector<Request> waiting = std::move(waiting_);
  waiting_.clear();
  for (Request& r : waiting) send(std::move(r));
}

void BoardClient::submitRun(const std::string& playerKey, const std::string& playerName,
                            const std::string& bytes) {
  Request r{Kind::Submit, {}, "", 0};
  const auto total = static_cast<std::uint32_t>(bytes.size());
  std::size_t at = 0;
  // The body runs at least once, so an empty run still sends one piece with total 0. A run of two
  // and a half pieces gives three messages, at offsets of zero, one and two full pieces. They form
  // one request, so one receipt is expected for them all.
  do {
    const std::size_t n = std::min(kRunPieceBytes, bytes.size() - at);
    msg::SubmitRun piece{playerKey, playerName, total, static_cast<std::uint32_t>(at), {}};
    piece.piece.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    r.messages.push_back(std::move(piece));
    at += n;
  } while (at < bytes.size());
  send(std::move(r));
}

void BoardClient::queryBoard(const std::string& board, std::string playerKey, int top) {
  // Clamped before narrowing to 8 bits, where 256 would wrap to 0.
  const auto rows = static_cast<std::uint8_t>(std::clamp<int>(top, 1, kMaxBoardRows));
  send({Kind::Query, {msg::QueryBoard{board, std::move(playerKey), rows}}, board, 0});
}

void BoardClient::fetchRun(const std::string& board, int rank) {
  // The clamped rank is also the one kept for matching replies, so a request for rank 0 is
  // reported back as rank 1.
  const auto at = static_cast<std::uint16_t>(std::clamp(rank, 1, 65535));
  send({Kind::Fetch, {msg::FetchRun{board, at}}, board, at});
}

void BoardClient::handle(const Message& m) {
  if (std::holds_alternative<msg::Welcome>(m)) {
    welcomed_ = true;
    flushWaiting();
  } else if (auto* refused = std::get_if<msg::Refused>(&m)) {
    failAll("the server refused: " + refused->message);
  } else if (auto* runReceipt = std::get_if<msg::RunReceipt>(&m)) {
    if (receipts_ > 0) --receipts_;
    if (onReceipt) onReceipt(*runReceipt);
  } else if (auto* boardReply = std::get_if<msg::BoardReply>(&m)) {
    if (boards_ > 0) --boards_;
    if (onBoard) onBoard(*boardReply);
  } else if (auto* runPiece = std::get_if<msg::RunPiece>(&m)) {
    // Replies are matched by board and rank. If the same run was requested twice, pieces go to the
    // earlier entry until it is finished and erased, then to the next.
    auto it = std::find_if(fetching_.begin(), fetching_.end(), [&](const FetchedRun& f) {
      return f.board == runPiece->board && f.rank == runPiece->rank;
    });
    if (it == fetching_.end()) return;
    // Pieces come in order on the reliable channel; anything else voids the download.
    const bool fits = runPiece->offset == it->bytes.size() && runPiece->total <= kMaxRunBytes;
    if (runPiece->code != 0 || runPiece->total == 0 || !fits) {
      FetchedRun done = std::move(*it);
      fetching_.erase(it);
      // The server's own code comes first. A fitting piece with total 0 ends with code 0 and no
      // bytes; one that does not fit becomes a bad request.
      done.code = runPiece->code != 0 ? runPiece->code : fits ? 0 : netcode::kBadRequest;
      done.bytes.clear();
      if (onRun) onRun(done);
      return;
    }
    it->bytes.append(runPiece->piece.begin(), runPiece->piece.end());
    if (it->bytes.size() >= runPiece->total) {
      // Taken out of the list before onRun, because the callback may call fetchRun() and change
      // fetching_.
      FetchedRun done = std::move(*it);
      fetching_.erase(it);
      if (onRun) onRun(done);
    }
  }
}

void BoardClient::service() {
  if (!host_) return;
  ENetEvent event;
  // The zero timeout keeps the call from blocking, and the cap of 256 events bounds the work of
  // one call. host_ is tested each round because handling a message can reset it.
  for (int i = 0; i < 256 && host_ && enet_host_service(host_->host, &event, 0) > 0; ++i) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_support::send(host_->peer, msg::Hello{kProtocolRevision, version_, "boards"});
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        auto m = decodeMessage(enet_support::bytes(event.packet));
        enet_packet_destroy(event.packet);
        if (m && !isClientMessage(*m)) handle(*m);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        // Cleared so that ~Host does not disconnect a peer that is already gone.
        host_->peer = nullptr;
        failAll(welcomed_ ? "the server closed the connection"
                          : "no leaderboard server answers at " + address_);
        return;
      default: break;
    }
  }
  if (host_ && !welcomed_ && monotonicSeconds() > deadline_)
    failAll("no leaderboard server answers at " + address_);
  // Sends what was queued during this call now instead of leaving it for the next one.
  if (host_) enet_host_flush(host_->host);
}

}  // namespace engine
