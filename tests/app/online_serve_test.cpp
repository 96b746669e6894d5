// The `serve` command: its options, its ports and the game's rules it serves with.
#include "commands/serve_command.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app_context.hpp"
#include "engine/net/net_test_support.hpp"
#include "velmorine/online/online_rules.hpp"

using namespace std::chrono_literals;

TEST(ServeCommand, RejectsBadOptions) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"serve", "--port", "70000"},
        {"serve", "--port", "-1"},
        {"serve", "--bind", "not-an-address"},
        {"serve", "--max-peers", "0"},
        {"serve", "--max-peers", "4096"},
        {"serve", "--max-peers", "many"},
        {"serve", "--public-address", "127.0.0.1:47820"},
        {"serve", "--redis", "127.0.0.1:6379", "--public-address", "no-port"},
        {"serve", "--redis", "127.0.0.1:6379", "--bind", "0.0.0.0"}}) {
    const std::string shown = args.back();
    CLI::App root;
    velmorine::app::addServeCommand(root);
    std::reverse(args.begin(), args.end());  // CLI11 takes the vector back to front
    bool refused = false;
    try {
      root.parse(args);
    } catch (const CLI::ParseError&) {
      refused = true;  // a bad value
    } catch (const velmorine::app::UsageError&) {
      refused = true;  // options that do not go together
    }
    EXPECT_TRUE(refused) << shown;
  }
}

TEST(ServeCommand, ServesUntilStoppedAndReportsABusyPort) {
  engine::EmbeddedServer busy;
  ASSERT_TRUE(busy.start(net_test::testServerConfig()));
  engine::ServerConfig config = net_test::testServerConfig();
  config.port = busy.port();
  std::atomic<bool> stop{false};
  // The stop flag is still false, so this call comes back only because the start fails on the held
  // port; if it began to serve, the test would hang here.
  EXPECT_EQ(velmorine::app::runRoomServer(config, stop), 1);
  busy.stop();

  // The port is free again; serve on it and meet a client there.
  int rc = -1;
  // The server blocks its own thread while this one drives the client; rc is written there and may
  // be read only after the join.
  std::thread serving([&] { rc = velmorine::app::runRoomServer(config, stop); });
  net_test::RecordingClient c;
  ASSERT_TRUE(c.client.connect(std::string(velmorine::kOnlineVersion),
                               "127.0.0.1:" + std::to_string(config.port)));
  EXPECT_TRUE(net_test::pumpUntil([&] { c.client.service(); }, [&] { return c.has("connected"); }));
  // Must come before the join, which would otherwise wait forever.
  stop = true;
  serving.join();
  EXPECT_EQ(rc, 0);
  // The client learns that the server has gone only while it is serviced, so pumping goes on after
  // the shutdown.
  EXPECT_TRUE(
      net_test::pumpUntil([&] { c.client.service(); }, [&] { return c.has("disconnected"); }));
}
