// The room service's limits, driven directly with a clock of the test: what one source address
// may hold, the Hello deadline, strikes and refusals, and what peers may create and call.
#include "engine/net/room_service.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "net_test_support.hpp"

using namespace engine;

namespace {

// A service with every message it sends and every client it drops recorded.
struct Service {
  RoomServiceConfig config;
  std::map<ClientId, std::vector<Message>> sent;
  std::set<ClientId> dropped;
  // Declared after sent and dropped, so it is destroyed before them, while the containers its
  // callbacks write to still exist.
  std::unique_ptr<RoomService> rooms;
  // Seconds, moved only by the tests. Deadlines, refusals and rates are therefore exact, with no
  // waiting.
  double now = 1000;
  // Starts at 1 because connect returns 0 for a refused connection.
  ClientId nextId = 1;

  explicit Service(RoomServiceConfig c = testConfig()) : config(std::move(c)) {
    // Both callbacks capture this, so a Service has to stay where it was built. A drop is only
    // recorded here: the service hears of the disconnect when the test calls gone.
    rooms = std::make_unique<RoomService>(
        config, [this](ClientId id, const Message& m) { sent[id].push_back(m); },
        [this](ClientId id, bool) { dropped.insert(id); });
  }
  static RoomServiceConfig testConfig() {
    RoomServiceConfig c;
    c.allowedRemoteCalls = net_test::testRemoteCalls();
    c.allowedTemplates = net_test::testTemplates();
    return c;
  }

  // A new connection from `address`; 0 when refused.
  ClientId connect(PeerAddress address) {
    // The id is used up even when the connection is refused, so what was recorded for one client
    // never mixes with a later one.
    ClientId id = nextId++;
    return rooms->connected(id, address, now) ? id : 0;
  }
  // A nonzero id says only that the connection was accepted. The Hello may still be answered with
  // Refused, so tests that care look for the Welcome with last.
  ClientId welcomed(PeerAddress address, const std::string& version = "v") {
    ClientId id = connect(address);
    if (id) rooms->handle(id, msg::Hello{kProtocolRevision, version, "p"}, now);
    return id;
  }
  // Gone, as the transport reports a dropped client.
  void gone(ClientId id) { rooms->disconnected(id); }

  // The newest message of type T sent to the client, or null if there was none. The pointer leads
  // into the client's vector in sent, so another message to that client may invalidate it: look it
  // up again after further calls.
  template <class T>
  const T* last(ClientId id) const {
    auto it = sent.find(id);
    if (it == sent.end()) return nullptr;
    for (auto m = it->second.rbegin(); m != it->second.rend(); ++m)
      if (auto* x = std::get_if<T>(&*m)) return x;
    return nullptr;
  }
  // Counts everything since the Service was made, so a test of one step compares the count before
  // and after it.
  template <class T>
  int count(ClientId id) const {
    int n = 0;
    if (auto it = sent.find(id); it != sent.end())
      for (const auto& m : it->second) n += std::holds_alternative<T>(m);
    return n;
  }
  // Returns the id whether or not the room was made; RoomJoined or CreateFailed tells which. When
  // the connection was refused, the CreateRoom still goes in under id 0, and the limits test
  // counts on that granting nothing.
  ClientId inRoom(PeerAddress address, const std::string& room) {
    ClientId id = welcomed(address);
    rooms->handle(id, msg::CreateRoom{room, 2, true, true}, now);
    return id;
  }
};

TEST(RoomService, OneAddressCannotFillTheServerWideTables) {
  struct Case {
    const char* what;
    int limit;                                   // what one address may hold
    int (*holdOne)(Service&, PeerAddress, int);  // 1 when the i-th holding was granted
  };
  // The limits are written out, and testConfig leaves them at their defaults, so changing a
  // default means changing the number here too.
  const Case cases[] = {
      {"connections", 8, [](Service& s, PeerAddress a, int) { return s.connect(a) ? 1 : 0; }},
      {"versions", 2,
       [](Service& s, PeerAddress a, int i) {
         // A new version string each time, so each connection asks for a version group of its own.
         ClientId id = s.welcomed(a, "v" + std::to_string(i));
         return s.last<msg::Welcome>(id) ? 1 : 0;
       }},
      {"rooms", 4,
       [](Service& s, PeerAddress a, int i) {
         ClientId id = s.inRoom(a, "room" + std::to_string(i) + "-" + std::to_string(a));
         return s.last<msg::RoomJoined>(id) ? 1 : 0;
       }},
  };
  for (const auto& c : cases) {
    // A fresh service for each case, so the connections made for one limit do not count towards
    // the next.
    Service s;
    int granted = 0;
    // Twenty tries exceed the largest limit, 8: there, 8 are granted and 12 refused. Nothing is
    // released in between.
    for (int i = 0; i < 20; ++i) granted += c.holdOne(s, 7, i);
    EXPECT_EQ(granted, c.limit) << c.what;
    // Another address still gets its share.
    EXPECT_EQ(c.holdOne(s, 8, 99), 1) << c.what;
  }
}

TEST(RoomService, ServerWideLimitsStillHoldAcrossAddresses) {
  RoomServiceConfig config = Service::testConfig();
  config.maxVersions = 3;
  config.maxRooms = 3;
  Service s(config);
  // One version from each address stays under the limit of 2 per address, so only the limit of 3
  // for the whole server can refuse the fourth.
  for (PeerAddress a = 1; a <= 3; ++a)
    ASSERT_NE(s.last<msg::Welcome>(s.welcomed(a, "v" + std::to_string(a))), nullptr);
  ClientId late = s.welcomed(4, "v4");
  ASSERT_NE(s.last<msg::Refused>(late), nullptr);
  EXPECT_EQ(s.last<msg::Refused>(late)->message, "too many versions");
  // A second service, since the first has used up its versions. All its clients share version "v",
  // so only the room limit is reached.
  Service r(config);
  for (PeerAddress a = 10; a <= 12; ++a) r.inRoom(a, "r" + std::to_string(a));
  ClientId fourth = r.inRoom(13, "r13");
  ASSERT_NE(r.last<msg::CreateFailed>(fourth), nullptr);
  EXPECT_EQ(r.last<msg::CreateFailed>(fourth)->message, "too many rooms");
}

TEST(RoomService, EmptyVersionGroupsRoomsAndAddressesAreReclaimed) {
  Service s;
  std::vector<ClientId> ids;
  for (int i = 0; i < 2; ++i) ids.push_back(s.inRoom(7, "r" + std::to_string(i)));
  // Three connections now hold two versions, "v" and "other", and two rooms, both in "v".
  ids.push_back(s.welcomed(7, "other"));
  EXPECT_EQ(s.rooms->versionCount(), 2);
  EXPECT_EQ(s.rooms->roomCount(), 2);
  for (ClientId id : ids) s.gone(id);
  // The counts are checked only after a flush; this test does not promise that disconnecting alone
  // brings them to zero.
  s.rooms->flush();
  EXPECT_EQ(s.rooms->versionCount(), 0);
  EXPECT_EQ(s.rooms->roomCount(), 0);
  EXPECT_EQ(s.rooms->addressCount(), 0);
  // And the address may make rooms again.
  EXPECT_NE(s.last<msg::RoomJoined>(s.inRoom(7, "again")), nullptr);
}

TEST(RoomService, APeerSilentPastTheHelloDeadlineIsDropped) {
  Service s;
  ClientId quiet = s.connect(7);
  ClientId polite = s.welcomed(8);
  // First 0.1 s short of the deadline, then 0.1 s past it. Both clients connected at the same
  // moment, so only the Hello sets them apart.
  s.now += s.config.helloSeconds - 0.1;
  s.rooms->expire(s.now);
  EXPECT_TRUE(s.dropped.empty());
  s.now += 0.2;
  s.rooms->expire(s.now);
  EXPECT_EQ(s.dropped, std::set<ClientId>{quiet});
  EXPECT_FALSE(s.dropped.contains(polite));
  EXPECT_EQ(s.rooms->counters().kicked, 1u);
  s.gone(quiet);
  // Its address is not refused: another player behind it may connect.
  EXPECT_NE(s.connect(7), 0u);
}

TEST(RoomService, AnAddressWhosePeerWasDroppedIsRefusedForAWhileAndLongerWhenAgain) {
  Service s;
  // The clock stands still during the flood, so no allowance builds up again. The cap of 1000 ends
  // the loop if the drop never comes, and gone then reports the disconnect as the transport would.
  auto flood = [&](ClientId id) {
    for (int i = 0; i < 1000 && !s.dropped.contains(id); ++i)
      s.rooms->handle(id, msg::JoinLobby{}, s.now);
    EXPECT_TRUE(s.dropped.contains(id));
    s.gone(id);
  };
  flood(s.welcomed(7));
  EXPECT_TRUE(s.rooms->refusing(7, s.now));
  EXPECT_EQ(s.connect(7), 0u);
  EXPECT_NE(s.connect(8), 0u) << "others are not refused";
  s.now += s.config.banSeconds + 0.1;
  EXPECT_FALSE(s.rooms->refusing(7, s.now));
  // Dropped again soon after: refused twice as long.
  flood(s.welcomed(7));
  // With a refusal of B seconds the first time, the second lasts 2B: still refused at B + 0.1,
  // over at 2B + 0.1. The refused attempt in between must not start the time again, or the last
  // connect would fail.
  s.now += s.config.banSeconds + 0.1;
  EXPECT_EQ(s.connect(7), 0u) << "the second refusal is longer";
  s.now += s.config.banSeconds;
  EXPECT_NE(s.connect(7), 0u);
}

TEST(RoomService, RateLimitedMessagesAreStrikesAndAPeerOverItsBudgetIsDropped) {
  Service s;
  ClientId flooder = s.welcomed(7);
  ClientId steady = s.welcomed(8);
  int sent = 0;
  while (!s.dropped.contains(flooder) && sent < 10000) {
    s.rooms->handle(flooder, msg::JoinLobby{}, s.now);
    ++sent;
  }
  ASSERT_TRUE(s.dropped.contains(flooder));
  // The control burst, then one strike each until the budget is spent.
  EXPECT_LE(sent, static_cast<int>(s.config.limits.controlBurst + s.config.strikeBudget) + 1);
  // Messages of a dropped peer are not handled any more.
  const int lists = s.count<msg::LobbyJoined>(flooder);
  // The clock is 100 s on, so a refilled rate allowance would let this through; only the drop can
  // explain the silence.
  s.rooms->handle(flooder, msg::JoinLobby{}, s.now + 100);
  EXPECT_EQ(s.count<msg::LobbyJoined>(flooder), lists);

  // A peer within its rates over a long session is never dropped, even with a strike now and
  // then (strikes are forgiven over time).
  for (int second = 0; second < 600; ++second) {
    // Ten minutes at 20 messages a second, with one invalid message each second: 600 of those in
    // all, spread out instead of arriving at once.
    s.now += 1;
    for (int i = 0; i < 20; ++i) s.rooms->handle(steady, msg::SetNickname{"n"}, s.now);
    s.rooms->invalid(steady, s.now);
  }
  EXPECT_FALSE(s.dropped.contains(steady));
}

TEST(RoomService, PeersCreateOnlyTheGamesTemplatesAndCallOnlyOnTheRoomsViewOrTheirOwn) {
  Service s;
  ClientId a = s.inRoom(7, "r");
  ClientId b = s.welcomed(8);
  s.rooms->handle(b, msg::JoinRoom{"r"}, s.now);
  // The ids return in the calls below: view 1001 belongs to a and 2001 to b. The counts also show
  // that a creator is not sent its own ObjectCreated.
  s.rooms->handle(a, msg::Instantiate{1001, "Vehicles/Saleen", {}, Quat::identity(), 0}, s.now);
  s.rooms->handle(b, msg::Instantiate{2001, "Vehicles/Nissan", {}, Quat::identity(), 0}, s.now);
  ASSERT_EQ(s.count<msg::ObjectCreated>(b), 1);  // a's car
  // The last two resemble the accepted "Vehicles/Saleen": one climbs out of the folder with "..",
  // the other differs only in case. View 2002 is not in use, so a clash of ids cannot be the
  // reason for refusal.
  for (const char* path :
       {"RaceDisplay", "Weather/Snow", "Vehicles/../RaceDisplay", "vehicles/Saleen"})
    s.rooms->handle(b, msg::Instantiate{2002, path, {}, Quat::identity(), 0}, s.now);
  EXPECT_EQ(s.count<msg::ObjectCreated>(a), 1) << "only b's car reached a";

  struct Call {
    std::int32_t view;
    bool relayed;
  };
  // View 0 is the room's, 2001 is b's own, 1001 is a's, and 5001 was never created. The method is
  // the same each time, so the view alone decides.
  for (const Call& c : {Call{0, true}, Call{2001, true}, Call{1001, false}, Call{5001, false}}) {
    const int before = s.count<msg::RemoteCallFrom>(a);
    s.rooms->handle(b, msg::RemoteCall{c.view, "winGame"}, s.now);
    EXPECT_EQ(s.count<msg::RemoteCallFrom>(a) - before, c.relayed ? 1 : 0) << "view " << c.view;
  }
}

// A lobby shared with other servers: a snapshot of their rooms as the shared lobby hands it in.
std::shared_ptr<const RemoteRooms> remoteRooms(std::vector<ServerEntry> entries) {
  // An empty list gives an empty table, not a null pointer; that is how a test takes the other
  // servers' rooms away.
  return std::make_shared<const RemoteRooms>(gatherRemoteRooms(entries));
}
// Version "v" matches the default of welcomed, so these rooms belong to the same group as the
// test's clients. There are two seats, so 2 players means full.
SharedRoom sharedRoom(const std::string& name, int players, std::int64_t createdMs,
                      bool open = true) {
  return {"v", {name, static_cast<std::uint8_t>(players), 2, open}, true, createdMs};
}

TEST(RoomService, ASharedLobbyListsEveryServersRoomsByAgeWithTheJoinableFirst) {
  Service s;
  s.inRoom(7, "here");  // made now, so newer than the rooms below
  ClientId watcher = s.welcomed(8);
  s.rooms->handle(watcher, msg::JoinLobby{}, s.now);
  s.rooms->setRemoteRooms(
      remoteRooms({{"10.0.0.2:47820", {sharedRoom("full", 2, 100), sharedRoom("old", 1, 200)}},
                   {"10.0.0.3:47820",
                    {sharedRoom("oldest", 1, 50),
                     sharedRoom("closed", 1, 60, false),
                     {"other-version", {"elsewhere", 1, 2, true}, true, 10}}}}));
  s.rooms->flush();
  const auto* list = s.last<msg::RoomList>(watcher);
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const auto& r : list->rooms) names.push_back(r.name);
  // Joinable rooms by creation time: oldest (50), old (200), here (now). Then the rest, also by
  // time: closed (60), full (100). The room made at 10 is absent because its version differs from
  // the watcher's.
  EXPECT_EQ(names, (std::vector<std::string>{"oldest", "old", "here", "closed", "full"}));

  // The other servers' rooms gone (their servers stopped): the list is this server's again.
  s.rooms->setRemoteRooms(remoteRooms({}));
  s.rooms->flush();
  ASSERT_EQ(s.last<msg::RoomList>(watcher)->rooms.size(), 1u);
}

TEST(RoomService, JoiningAnotherServersRoomRedirectsThereAndItsNameIsTakenHere) {
  Service s;
  s.rooms->setRemoteRooms(remoteRooms({{"10.0.0.2:47821",
                                        {sharedRoom("there", 1, 5), sharedRoom("packed", 2, 6),
                                         sharedRoom("shut", 1, 7, false)}}}));
  ClientId a = s.welcomed(7);
  s.rooms->handle(a, msg::JoinRoom{"there"}, s.now);
  const auto* redirect = s.last<msg::Redirect>(a);
  ASSERT_TRUE(redirect);
  EXPECT_EQ(*redirect, (msg::Redirect{"10.0.0.2:47821", "there"}));
  EXPECT_EQ(s.rooms->counters().redirects, 1u);

  // The join errors stay what one server gives.
  struct Case {
    const char* room;
    std::uint16_t code;
  };
  // "packed" is open with 2 of 2 players, "shut" has a free seat but is closed, and "nowhere" is
  // on no server. The codes differ, so an answer left from the previous case would not pass.
  for (const Case& c : {Case{"packed", netcode::kRoomFull}, Case{"shut", netcode::kRoomClosed},
                        Case{"nowhere", netcode::kRoomMissing}}) {
    s.rooms->handle(a, msg::JoinRoom{c.room}, s.now);
    ASSERT_TRUE(s.last<msg::JoinFailed>(a));
    EXPECT_EQ(s.last<msg::JoinFailed>(a)->code, c.code) << c.room;
  }
  s.rooms->handle(a, msg::CreateRoom{"there", 2, true, true}, s.now);
  ASSERT_TRUE(s.last<msg::CreateFailed>(a));
  EXPECT_EQ(s.last<msg::CreateFailed>(a)->code, netcode::kRoomNameTaken);
  // Still the one from the first join: neither the failed joins nor the failed creation sent a
  // redirect.
  EXPECT_EQ(s.count<msg::Redirect>(a), 1);
}

TEST(RoomService, TheRoomsItSharesFollowItsRoomsAsTheyChange) {
  Service s;
  EXPECT_FALSE(s.rooms->takeRoomsChanged());
  ClientId a = s.inRoom(7, "r");
  EXPECT_TRUE(s.rooms->takeRoomsChanged());
  // Asking also clears the mark, so a second call with no change between returns false.
  EXPECT_FALSE(s.rooms->takeRoomsChanged());
  ClientId b = s.welcomed(8);
  s.rooms->handle(b, msg::JoinRoom{"r"}, s.now);
  // A join counts as a change too, since the shared entry carries the number of players.
  EXPECT_TRUE(s.rooms->takeRoomsChanged());
  auto shared = s.rooms->sharedRooms();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].version, "v");
  EXPECT_EQ(shared[0].entry, (RoomListEntry{"r", 2, 2, true}));
  EXPECT_GT(shared[0].createdMs, 0);
  s.gone(a);
  s.gone(b);
  EXPECT_TRUE(s.rooms->takeRoomsChanged());
  EXPECT_TRUE(s.rooms->sharedRooms().empty());
}

}  // namespace
