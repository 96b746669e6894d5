// Verified leaderboards end to end, with real processes: `velmorine serve` alone keeps its boards
// in its data directory and checks runs itself; with Redis, `velmorine verify` workers check them,
// a verifier killed mid-check loses nothing, the boards outlive a Redis restart, and a flood of
// garbage runs is rejected while the server stays up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/net/board_client.hpp"
#include "engine/redis/redis_client.hpp"
#include "online_support.hpp"
#include "support/redis_server.hpp"
#include "support/run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using online_e2e::RaceProcess;
using online_e2e::readFile;
using online_e2e::waitFor;
using testing_support::RedisServer;

const std::string kVersion = "v1.2";
const std::string kAnn = "0123456789abcdef0123456789abcdef";

// A board client that collects its answers.
struct Boards {
  engine::BoardClient client;
  std::vector<engine::msg::RunReceipt> receipts;
  std::vector<engine::msg::BoardReply> replies;
  std::vector<engine::FetchedRun> runs;
  // The callbacks capture this, so a Boards must stay where it was built; unique_ptr keeps the
  // flood test's peers in place as their vector grows.
  explicit Boards(const std::string& address) {
    client.onReceipt = [this](const engine::msg::RunReceipt& r) { receipts.push_back(r); };
    client.onBoard = [this](const engine::msg::BoardReply& b) { replies.push_back(b); };
    client.onRun = [this](const engine::FetchedRun& f) { runs.push_back(f); };
    EXPECT_TRUE(client.connect(kVersion, address));
  }
  // Hands client.service() to the wait, so the callbacks above can run and make `done` true while
  // the test waits.
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds t = 10s) {
    return waitFor(done, t, [&] { client.service(); });
  }
  // Submits and waits for the receipt.
  engine::msg::RunReceipt submit(const std::string& key, const std::string& name,
                                 const std::string& bytes) {
    // The count before sending tells the new receipt from earlier ones. If none comes in time, the
    // code 1 returned below cannot pass for the 0 of an accepted run.
    const std::size_t before = receipts.size();
    client.submitRun(key, name, bytes);
    EXPECT_TRUE(pump([&] { return receipts.size() > before; }));
    return receipts.size() > before ? receipts.back() : engine::msg::RunReceipt{1, "none"};
  }
  // The board once it lists `entries` players (or the last answer after `t`).
  engine::msg::BoardReply waitForEntries(const std::string& board, unsigned entries,
                                         std::chrono::milliseconds t = 60s) {
    engine::msg::BoardReply last;
    // Each try asks again, since checking goes on after the receipt and an early answer may not
    // list the run yet. A try without a reply in 3 s is repeated. On timeout `last` may be a
    // default reply, so callers check its fields.
    waitFor(
        [&] {
          const std::size_t before = replies.size();
          client.queryBoard(board, kAnn, 5);
          if (!pump([&] { return replies.size() > before; }, 3s)) return false;
          last = replies.back();
          if (last.code == 0 && last.entries >= entries) return true;
          std::this_thread::sleep_for(300ms);  // within the server's question allowance
          return false;
        },
        t);
    return last;
  }
};

// Gives each test its own directory, named after the process and the test, for recordings and
// process data; it is cleared before the test and removed after it.
class BoardsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("velmorine-boards-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A won mission recorded by `velmorine race`: its replay bytes and its JSON summary.
  std::pair<std::string, nlohmann::json> recordWin(const std::string& car, int level) {
    const fs::path file = dir / (car + std::to_string(level) + ".vmr");
    const auto raced = testing_support::run(
        "race --car " + car + " --level " + std::to_string(level) + " --driver autopilot --json" +
        " --replay-out " + file.string() + " --data-dir " + (dir / "player").string());
    EXPECT_EQ(raced.status, 0) << raced.out;
    std::string last;
    std::istringstream lines(raced.out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == '{') last = line;
    return {readFile(file), nlohmann::json::parse(last, nullptr, false)};
  }

  // Returns once the log says the server is listening, or after 20 s with a failure recorded, so a
  // client can connect straight away. Using the same name again reuses the directory, which the
  // restart below depends on.
  std::unique_ptr<RaceProcess> serve(const std::string& name, std::uint16_t port,
                                     std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--port", std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<RaceProcess>(dir / name, args, "serve");
    EXPECT_TRUE(
        waitFor([&] { return p->log().find("room server listening") != std::string::npos; }, 20s))
        << p->log();
    return p;
  }

  fs::path dir;
};

TEST_F(BoardsE2E, OneServerAloneChecksRunsAndKeepsItsBoardsInItsDataDirectory) {
  auto [run, summary] = recordWin("Saleen", 0);
  ASSERT_EQ(summary.value("result", ""), "win");
  const std::uint16_t port = testing_support::freeUdpPort();
  auto server = serve("server", port);
  Boards boards("127.0.0.1:" + std::to_string(port));
  // Eve is a separate client, so her three uploads do not count against Ann's allowance.
  Boards eve("127.0.0.1:" + std::to_string(port));
  // Plain text, half a replay and 5000 zero bytes all get code 0: a receipt says the run was taken
  // in, and the verdict comes later, in the log.
  for (const std::string& junk :
       {std::string("not a replay"), run.substr(0, run.size() / 2), std::string(5000, '\0')})
    EXPECT_EQ(eve.submit(std::string(32, 'e'), "Eve", junk).code, 0);
  const auto receipt = boards.submit(kAnn, "Ann", run);
  ASSERT_EQ(receipt.code, 0) << receipt.message;

  const auto board = boards.waitForEntries("Saleen/0", 1);
  ASSERT_EQ(board.code, 0);
  EXPECT_EQ(board.entries, 1u);  // the garbage is never listed
  ASSERT_EQ(board.top.size(), 1u);
  EXPECT_EQ(board.top[0].playerName, "Ann");
  EXPECT_FLOAT_EQ(board.top[0].time, summary["timerTime"].get<float>());
  EXPECT_EQ(board.top[0].stars, summary["stars"].get<int>());
  ASSERT_TRUE(board.own);
  EXPECT_EQ(board.own->rank, 1u);

  boards.client.fetchRun("Saleen/0", 1);
  ASSERT_TRUE(boards.pump([&] { return !boards.runs.empty(); }));
  // Compared inside EXPECT_TRUE so that a mismatch prints the size instead of the binary replay.
  EXPECT_TRUE(boards.runs[0].bytes == run) << boards.runs[0].bytes.size() << " bytes";

  // Counts the rejection lines, searching on from one past each hit; three are expected, one for
  // each piece of garbage.
  EXPECT_TRUE(waitFor(
      [&] {
        const std::string log = server->log();
        std::size_t n = 0;
        for (auto at = log.find("rejected: the replay does not read"); at != std::string::npos;
             at = log.find("rejected: the replay does not read", at + 1))
          ++n;
        return n == 3;
      },
      20s))
      << server->log();
  EXPECT_TRUE(fs::exists(dir / "server" / "boards.db"));
  // The old server must be gone before the next one takes the same port and data directory.
  server->kill();

  // The boards are the server's file: a new server on the same data directory lists the run.
  auto again = serve("server", port);
  Boards later("127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(later.waitForEntries("Saleen/0", 1).entries, 1u);
}

class RedisBoardsE2E : public BoardsE2E {
 protected:
  // A skip or a fatal failure here keeps the test body from running, so the tests can use `redis`
  // without a null check.
  void SetUp() override {
    BoardsE2E::SetUp();
    if (!RedisServer::available()) GTEST_SKIP() << "redis-server is not installed";
    redis = std::make_unique<RedisServer>(true);
    ASSERT_TRUE(redis->start());
  }
  // `name` is also the name recorded in Redis: holder() returns it and the finished entry carries
  // it as `verifier`.
  std::unique_ptr<RaceProcess> verifier(const std::string& name) {
    return std::make_unique<RaceProcess>(
        dir / name,
        std::vector<std::string>{"--redis", redis->address(), "--name", name, "--claim-after", "2"},
        "verify");
  }
  int liveVerifiers() {
    engine::RedisClient c(redis->endpoint());
    // A verifier counts as live while its score, a Unix time, is later than now; the ( makes the
    // bound exclusive. No reply gives -1, which keeps a wait for 1 going.
    auto r =
        c.command({"ZCOUNT", "velmorine:verifiers", "(" + std::to_string(time(nullptr)), "+inf"});
    return r ? static_cast<int>(r->integer) : -1;
  }
  // The verifier holding a claimed run, or "".
  std::string holder() {
    engine::RedisClient c(redis->endpoint());
    // This form of XPENDING lists each entry as id, consumer, idle time and delivery count, so
    // at(0).at(1) is the consumer. One entry is enough for the single run in the test.
    auto r = c.command({"XPENDING", "velmorine:runs", "verifiers", "-", "+", "1"});
    if (!r || !r->isArray() || r->elements.empty()) return "";
    return r->at(0).at(1).text;
  }
  std::unique_ptr<RedisServer> redis;
};

TEST_F(RedisBoardsE2E, AKilledVerifiersRunIsCheckedOnceByAnotherAndBoardsOutliveARestart) {
  auto [run, summary] = recordWin("Saleen", 0);
  ASSERT_EQ(summary.value("result", ""), "win");
  auto first = verifier("first");
  // The first verifier is live and alone before the run is sent, so it must be the one to claim
  // it; the second starts only after the kill.
  ASSERT_TRUE(waitFor([&] { return liveVerifiers() == 1; }, 20s)) << first->log();
  const std::uint16_t port = testing_support::freeUdpPort();
  auto server = serve("server", port, {"--redis", redis->address()});
  Boards boards("127.0.0.1:" + std::to_string(port));
  ASSERT_EQ(boards.submit(kAnn, "Ann", run).code, 0);

  // Killed while it holds the run, before its verdict.
  ASSERT_TRUE(waitFor([&] { return holder() == "first"; }, 20s));
  first->kill();
  engine::RedisClient peek(redis->endpoint());
  // An empty finished stream shows that the kill came before a verdict; otherwise the takeover
  // would not be tested.
  EXPECT_EQ(peek.command({"XLEN", "velmorine:finished"})->integer, 0) << "it finished first";

  auto second = verifier("second");
  const auto board = boards.waitForEntries("Saleen/0", 1);
  ASSERT_EQ(board.entries, 1u) << second->log() << server->log();
  auto finished = peek.command({"XRANGE", "velmorine:finished", "-", "+"});
  ASSERT_TRUE(finished && finished->isArray());
  ASSERT_EQ(finished->elements.size(), 1u);  // decided once
  const auto& fields = finished->at(0).at(1);
  std::map<std::string, std::string> f;
  // A stream entry is an id and a flat list of field, value, field, value, so the loop reads in
  // steps of two.
  for (std::size_t i = 0; i + 1 < fields.elements.size(); i += 2)
    f[fields.elements[i].text] = fields.elements[i + 1].text;
  EXPECT_EQ(f["verifier"], "second");
  EXPECT_EQ(f["outcome"], "listed");

  // Redis restarts (its append-only file on): the board and the run are still there.
  ASSERT_TRUE(redis->restart());
  // Server and client are the ones from before the restart, so the server must reach Redis again;
  // error answers meanwhile are retried for up to 20 s.
  const auto after = boards.waitForEntries("Saleen/0", 1, 20s);
  ASSERT_EQ(after.code, 0);
  ASSERT_EQ(after.top.size(), 1u);
  EXPECT_EQ(after.top[0].playerName, "Ann");
  boards.client.fetchRun("Saleen/0", 1);
  ASSERT_TRUE(boards.pump([&] { return !boards.runs.empty(); }));
  EXPECT_EQ(boards.runs[0].code, 0);
  EXPECT_TRUE(boards.runs[0].bytes == run) << boards.runs[0].bytes.size() << " bytes";
}

TEST_F(RedisBoardsE2E, AFloodOfGarbageRunsIsRejectedAndTheServerStaysUp) {
  auto worker = verifier("worker");
  const std::uint16_t port = testing_support::freeUdpPort();
  auto server = serve("server", port, {"--redis", redis->address()});
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // Seven peers (an address may hold eight), each past its upload allowance (three at once),
  // with garbage of every shape.
  std::vector<std::unique_ptr<Boards>> peers;
  int queued = 0;
  for (int p = 0; p < 7; ++p) {
    peers.push_back(std::make_unique<Boards>(address));
    for (int i = 0; i < 4; ++i) {
      // Lengths run from 100 to 9106 bytes and the fill byte differs for each of the 28 runs: the
      // last run of peer 2 is 9102 bytes of value 65.
      std::string junk(100 + 3000 * i + p, static_cast<char>(p * 31 + i));
      if (i == 1) junk.replace(0, 8, "VMREPLAY");
      // Keys repeat one letter from a to f, so peers 0 and 6 share a key and are still expected to
      // get three runs each: the allowance belongs to the peer.
      const auto receipt = peers.back()->submit(std::string(32, 'a' + p % 6), "Eve", junk);
      if (receipt.code == 0) ++queued;
    }
  }
  EXPECT_EQ(queued, 21);  // the fourth of each peer is over its allowance
  engine::RedisClient peek(redis->endpoint());
  ASSERT_TRUE(waitFor(
      [&] {
        return peek.command({"XLEN", "velmorine:finished"})->integer == 21;
      },
      60s))
      << worker->log();
  auto finished = peek.command({"XRANGE", "velmorine:finished", "-", "+"});
  for (const auto& e : finished->elements) {
    const auto& fields = e.at(1);
    for (std::size_t i = 0; i + 1 < fields.elements.size(); i += 2)
      if (fields.elements[i].text == "outcome") {
        EXPECT_EQ(fields.elements[i + 1].text, "rejected");
      }
  }
  EXPECT_TRUE(server->running());
  EXPECT_TRUE(worker->running());
  // With the seven peers still connected this is the eighth client, the last one the address may
  // hold.
  Boards after(address);
  after.client.queryBoard("Saleen/0", kAnn, 5);
  ASSERT_TRUE(after.pump([&] { return !after.replies.empty(); }));
  // A board without runs still answers with code 0; its zero entries show that no garbage was
  // listed.
  EXPECT_EQ(after.replies[0].code, 0);
  EXPECT_EQ(after.replies[0].entries, 0u);
}

}  // namespace
