// The leaderboards in Redis:
//   velmorine:runs               stream of submitted runs (player, name, replay), consumer group
//                                "verifiers"; a run leaves it when it is finished
//   velmorine:done:<run>         set once a run is finished (by whom), so it is decided once
//   velmorine:finished           capped stream of finished runs (outcome, reason, verifier)
//   velmorine:board:<board>      sorted set: player key -> rank key
//   velmorine:entry:<board>:<player>   hash: name, time, stars, run, verifier
//   velmorine:replay:<board>:<player>  the listed run's replay
//   velmorine:verifiers          sorted set: verifier -> end of its lease
// Board names and player keys are checked before they get here and hold no ':'.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/boards/leaderboard_store.hpp"

namespace engine {

namespace {

const std::string kRuns = "velmorine:runs";
const std::string kGroup = "verifiers";
const std::string kFinished = "velmorine:finished";
const std::string kVerifiers = "velmorine:verifiers";

std::string boardKey(const std::string& board) { return "velmorine:board:" + board; }
// Neither part holds ':', so two different pairs of board and player cannot form the same key.
std::string entryKey(const std::string& board, const std::string& player) {
  return "velmorine:entry:" + board + ":" + player;
}
std::string replayKey(const std::string& board, const std::string& player) {
  return "velmorine:replay:" + board + ":" + player;
}

// Seventeen significant digits bring a double back exactly when it is parsed, so a rank key
// compares in Redis just as it does here. 0.1 is written as 0.10000000000000001.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Decides a run atomically: marks it done (or finds it done already), lists it when it beats the
// player's entry, records the outcome, and takes it off the stream.
// KEYS: runs, done marker, finished, board, entry, replay.
// ARGV: run id, group, verifier, "reproduced" or "", reason, rank key, time, stars, player key,
//       player name, replay, board, finished runs kept.
constexpr const char* kFinishScript = R"lua(
if not redis.call('SET', KEYS[2], ARGV[3], 'NX', 'EX', 604800) then
  redis.call('XACK', KEYS[1], ARGV[2], ARGV[1])
  redis.call('XDEL', KEYS[1], ARGV[1])
  return 'finished'
end
local outcome = 'rejected'
if ARGV[4] == 'reproduced' then
  local old = redis.call('ZSCORE', KEYS[4], ARGV[9])
  if not old or tonumber(ARGV[6]) < tonumber(old) then
    redis.call('ZADD', KEYS[4], ARGV[6], ARGV[9])
    redis.call('HSET', KEYS[5], 'name', ARGV[10], 'time', ARGV[7], 'stars', ARGV[8],
               'run', ARGV[1], 'verifier', ARGV[3])
    redis.call('SET', KEYS[6], ARGV[11])
    outcome = 'listed'
  else
    outcome = 'kept'
  end
end
redis.call('XADD', KEYS[3], 'MAXLEN', '~', ARGV[13], '*', 'run', ARGV[1], 'name', ARGV[10],
           'board', ARGV[12], 'outcome', outcome, 'reason', ARGV[5], 'verifier', ARGV[3])
redis.call('XACK', KEYS[1], ARGV[2], ARGV[1])
redis.call('XDEL', KEYS[1], ARGV[1])
return outcome
)lua";

// Turns the words of kFinishScript back into outcomes, both from its direct answer and from the
// finished stream. "kept" means the player's earlier entry stayed. Any other word, "rejected"
// included, counts as Rejected, so a new word in the script needs a line here.
RunOutcome outcomeFromName(const std::string& s) {
  if (s == "listed") return RunOutcome::Listed;
  if (s == "kept") return RunOutcome::NotBetter;
  if (s == "finished") return RunOutcome::AlreadyFinished;
  return RunOutcome::Rejected;
}

// Field `name` of a flat field-value array, or "".
std::string field(const RedisReply& fields, std::string_view name) {
  // Names sit at even places and their values right after them. The bound drops a name without a
  // value. A missing field and an empty one give the same "".
  for (std::size_t i = 0; i + 1 < fields.elements.size(); i += 2)
    if (fields.elements[i].text == name) return fields.elements[i + 1].text;
  return "";
}

class RedisLeaderboard final : public LeaderboardStore {
 public:
  // Serves twice: as the client's timeout, and in claim() as the ceiling for a blocking read.
  static constexpr double kTimeoutSeconds = 5;
  explicit RedisLeaderboard(const RedisEndpoint& endpoint) : redis_(endpoint, kTimeoutSeconds) {}

  std::optional<std::string> enqueue(const RunSubmission& run) override {
    auto r = call({"XADD", kRuns, "*", "player", run.playerKey, "name", run.playerName, "replay",
                   run.replay});
    if (!r || !r->isString()) return refused<std::string>("enqueue", r);
    return r->text;
  }

  // Tries two sources in turn: first a run whose verifier has held it too long, then one not yet
  // delivered to the group. Either way Redis books the run to `verifier`, and it stays in the
  // stream until finish() removes it.
  std::optional<QueuedRun> claim(const std::string& verifier, double claimAfterSeconds,
                                 double waitSeconds) override {
    if (!ensureGroup()) return std::nullopt;
    // A run another verifier has held too long comes first.
    const std::string idle = std::to_string(static_cast<long long>(claimAfterSeconds * 1000));
    // Takes over at most one pending run that has been idle for `idle` milliseconds, searching
    // from the start of the pending list. A claimAfterSeconds of 60 is sent as "60000". The reply
    // holds the next cursor at 0 and the entries at 1.
    auto stale = call({"XAUTOCLAIM", kRuns, kGroup, verifier, idle, "0-0", "COUNT", "1"});
    if (stale && stale->isError() && stale->text.starts_with("NOGROUP")) {
      // Clearing the flag makes the next claim create the group again through ensureGroup(); this
      // call just ends without a run.
      groupReady_ = false;  // Redis lost its data (a restart without persistence)
      return std::nullopt;
    }
    if (!stale || !stale->isArray()) return refused<QueuedRun>("claim", stale);
    for (const RedisReply& entry : stale->at(1).elements) {
      // An element without a field list cannot be turned into a run, so it is passed over.
      if (!entry.isArray() || entry.at(1).isNil()) continue;
      QueuedRun run = fromEntry(entry);
      // The claimed entry does not carry its delivery count, so it is asked for separately. Each
      // row of the reply is id, consumer, idle time and deliveries, hence index 3. If the question
      // fails, the run is still handed out with the default count of 1.
      auto pending = call({"XPENDING", kRuns, kGroup, run.id, run.id, "1"});
      if (pending && pending->isArray() && pending->at(0).isArray())
        run.deliveries = static_cast<int>(pending->at(0).at(3).integer);
      return run;
    }
    // The wait stays below the connection's own timeout.
    const double wait = std::clamp(waitSeconds, 0.0, kTimeoutSeconds - 1);
    // At least 1 ms, because BLOCK 0 would make Redis wait without end. A waitSeconds of 0 becomes
    // "1", and 10 is cut to 4 seconds, "4000".
    const std::string block = std::to_string(std::max(1LL, static_cast<long long>(wait * 1000)));
    // The id ">" asks for entries never delivered to anyone in the group, and delivers them to
    // this verifier.
    auto fresh = call({"XREADGROUP", "GROUP", kGroup, verifier, "COUNT", "1", "BLOCK", block,
                       "STREAMS", kRuns, ">"});
    if (fresh && fresh->isError() && fresh->text.starts_with("NOGROUP")) {
      groupReady_ = false;
      return std::nullopt;
    }
    if (!fresh || fresh->isError()) return refused<QueuedRun>("claim", fresh);
    error_.clear();
    // A nil reply means the wait ran out with nothing new. That is no failure, which is why error_
    // was cleared before.
    if (fresh->isNil()) return std::nullopt;
    // The reply is a list of streams, each a pair of name and entries. Only one stream was asked
    // for, so its entries are at 0, then 1.
    const RedisReply& entries = fresh->at(0).at(1);
    if (entries.elements.empty()) return std::nullopt;
    return fromEntry(entries.at(0));
  }

  // Hands the whole decision to kFinishScript, which Redis runs as one unit. When two verifiers
  // finish the same run, the first sets the done marker and the second gets AlreadyFinished,
  // without touching the board or the finished stream.
  std::optional<RunOutcome> finish(const QueuedRun& run, const RunVerdict& verdict,
                                   const std::string& verifier) override {
    const std::string& board = verdict.board;
    const std::string& player = run.run.playerKey;
    // "6" tells Redis that the next six arguments are KEYS; the thirteen after them are ARGV. The
    // script reads both by position, so an argument added or moved here must be matched there. The
    // replay is sent only for a reproduced run, since the script stores it for no other.
    auto r = call({"EVAL",
                   kFinishScript,
                   "6",
                   kRuns,
                   "velmorine:done:" + run.id,
                   kFinished,
                   boardKey(board),
                   entryKey(board, player),
                   replayKey(board, player),
                   run.id,
                   kGroup,
                   verifier,
                   verdict.reproduced ? "reproduced" : "",
                   verdict.reason,
                   number(verdict.rankKey),
                   number(verdict.time),
                   std::to_string(verdict.stars),
                   player,
                   run.run.playerName,
                   verdict.reproduced ? run.run.replay : "",
                   board,
                   std::to_string(kFinishedKept)});
    if (!r || !r->isString()) return refused<RunOutcome>("finish", r);
    return outcomeFromName(r->text);
  }

  // Needs two round trips: the first finds who is on top and where the asking player stands, the
  // second fetches the rows of those top players. Redis orders equal scores by member, here the
  // player key, which gives the tie order the interface promises.
  std::optional<BoardView> view(const std::string& board, const std::string& playerKey,
                                int top) override {
    const std::string key = boardKey(board);
    auto first = pipeline({{"ZCARD", key},
                           {"ZRANGE", key, "0", std::to_string(top - 1), "WITHSCORES"},
                           {"ZRANK", key, playerKey},
                           {"HMGET", entryKey(board, playerKey), "name", "time", "stars"},
                           {"ZSCORE", key, playerKey}});
    if (!first) return std::nullopt;
    BoardView v;
    v.board = board;
    v.entries = static_cast<int>((*first)[0].integer);
    const RedisReply& range = (*first)[1];
    std::vector<RedisCommand> entries;
    std::vector<double> keys;
    // WITHSCORES gives a flat list of member, score, member, score. The loop fills `entries` and
    // `keys` in step, so that reply i of the second pipeline belongs to keys[i] and to rank i + 1.
    for (std::size_t i = 0; i + 1 < range.elements.size(); i += 2) {
      entries.push_back(
          {"HMGET", entryKey(board, range.elements[i].text), "name", "time", "stars"});
      keys.push_back(std::strtod(range.elements[i + 1].text.c_str(), nullptr));
    }
    auto rows = pipeline(entries);
    if (!rows) return std::nullopt;
    for (std::size_t i = 0; i < rows->size(); ++i)
      v.top.push_back(entry((*rows)[i], static_cast<int>(i) + 1, keys[i]));
    // ZRANK answers with an integer only when the player is on the board, and counts from 0.
    // Otherwise `own` stays empty and the replies at 3 and 4 are not used.
    if ((*first)[2].type == RedisReply::Type::Integer)
      v.own = entry((*first)[3], static_cast<int>((*first)[2].integer) + 1,
                    std::strtod((*first)[4].text.c_str(), nullptr));
    error_.clear();
    return v;
  }

  std::optional<std::string> replay(const std::string& board, int rank) override {
    error_.clear();
    // Without this check rank 0 would become index -1, which Redis reads as the last member of the
    // board.
    if (rank < 1) return std::nullopt;
    const std::string at = std::to_string(rank - 1);
    auto member = call({"ZRANGE", boardKey(board), at, at});
    if (!member || !member->isArray()) return refused<std::string>("replay", member);
    if (member->elements.empty()) return std::nullopt;
    auto bytes = call({"GET", replayKey(board, member->at(0).text)});
    if (!bytes || bytes->isError()) return refused<std::string>("replay", bytes);
    if (bytes->isNil()) return std::nullopt;
    return bytes->text;
  }

  // Counts claimed runs as well as waiting ones, because a run leaves the stream only when the
  // finish script deletes it.
  std::optional<long long> pending() override {
    auto r = call({"XLEN", kRuns});
    if (!r || r->type != RedisReply::Type::Integer) return refused<long long>("pending", r);
    return r->integer;
  }

  std::vector<FinishedRun> finished(int newest) override {
    std::vector<FinishedRun> out;
    auto r = call({"XREVRANGE", kFinished, "+", "-", "COUNT", std::to_string(newest)});
    if (!r || !r->isArray()) return out;
    // Each element is a pair of stream id and flat field list; the run's own id is the field
    // "run", not the stream id of this record.
    for (const RedisReply& e : r->elements) {
      const RedisReply& f = e.at(1);
      out.push_back({field(f, "run"), field(f, "name"), field(f, "board"),
                     outcomeFromName(field(f, "outcome")), field(f, "reason"),
                     field(f, "verifier")});
    }
    return out;
  }

  bool heartbeat(const std::string& verifier, double leaseSeconds) override {
    const double now = wallClockSeconds();
    // The score is the time the lease ends: at 1000 with a lease of 30 it is 1030. A repeated ZADD
    // moves the verifier's score, so it is counted once however often it reports. The second
    // command removes verifiers whose lease has ended. The times come from the caller's clock, so
    // machines sharing the store need clocks that agree closely.
    auto r = pipeline({{"ZADD", kVerifiers, number(now + leaseSeconds), verifier},
                       {"ZREMRANGEBYSCORE", kVerifiers, "-inf", number(now)}});
    return r.has_value();
  }

  std::optional<int> liveVerifiers() override {
    // The "(" leaves out the bound itself, so a lease that ends exactly now no longer counts.
    auto r = call({"ZCOUNT", kVerifiers, "(" + number(wallClockSeconds()), "+inf"});
    if (!r || r->type != RedisReply::Type::Integer) return refused<int>("verifiers", r);
    return static_cast<int>(r->integer);
  }

 private:
  // Sets error_ only when no reply came at all. An error reply from Redis is passed on, because
  // callers must tell NOGROUP and BUSYGROUP from other refusals.
  std::optional<RedisReply> call(const RedisCommand& args) {
    auto r = redis_.command(args);
    if (!r) error_ = "leaderboard: " + redis_.error();
    return r;
  }

  // Unlike call(), treats one error reply as failure of the whole batch, so callers may index the
  // replies without checking each for an error. Commands before or after the refused one may still
  // have taken effect.
  std::optional<std::vector<RedisReply>> pipeline(const std::vector<RedisCommand>& commands) {
    auto r = redis_.pipeline(commands);
    if (!r) {
      error_ = "leaderboard: " + redis_.error();
      return std::nullopt;
    }
    for (const RedisReply& reply : *r)
      if (reply.isError()) {
        error_ = "leaderboard: redis refused: " + reply.text;
        return std::nullopt;
      }
    return r;
  }

  template <class T>
  std::optional<T> refused(const char* what, const std::optional<RedisReply>& reply) {
    // Without a reply, call() has already put the connection's error in error_, and it is left as
    // it is.
    if (reply) error_ = std::string("leaderboard ") + what + ": redis refused: " + reply->text;
    return std::nullopt;
  }

  bool ensureGroup() {
    if (groupReady_) return true;
    // From the stream's start, so runs filed before the first verifier came are verified too.
    auto r = call({"XGROUP", "CREATE", kRuns, kGroup, "0", "MKSTREAM"});
    if (!r) return false;
    // BUSYGROUP means the group exists already, for instance because another verifier created it,
    // and counts as success.
    if (r->isError() && !r->text.starts_with("BUSYGROUP")) {
      error_ = "leaderboard: redis refused: " + r->text;
      return false;
    }
    groupReady_ = true;
    return true;
  }

  // Expects a stream entry: the id, then the flat list of fields that enqueue() wrote. The field
  // names here and there must agree.
  static QueuedRun fromEntry(const RedisReply& entry) {
    QueuedRun run;
    run.id = entry.at(0).text;
    const RedisReply& f = entry.at(1);
    run.run = {field(f, "player"), field(f, "name"), field(f, "replay")};
    return run;
  }

  // The columns come in the order of the HMGET calls in view(): name, time, stars. The rank key is
  // not in the hash; it is the score from the sorted set.
  static BoardEntry entry(const RedisReply& row, int rank, double rankKey) {
    return {rank, row.at(0).text, std::strtof(row.at(1).text.c_str(), nullptr),
            std::atoi(row.at(2).text.c_str()), rankKey};
  }

  RedisClient redis_;
  // True once this object has found or made the group, which saves a round trip on each claim.
  bool groupReady_ = false;
};

}  // namespace

std::unique_ptr<LeaderboardStore> openRedisLeaderboard(const RedisEndpoint& endpoint) {
  return std::make_unique<RedisLeaderboard>(endpoint);
}

}  // namespace engine
