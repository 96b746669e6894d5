/*
 * Checks that encodeMessage and decodeMessage agree on valid messages and that the decoder turns
 * down bad ones. A set of hand-written samples feeds the round trip and later serves as the seeds
 * that the fuzz loop mutates. The limit cases also go through the encoder, so they reach the
 * decoder as bytes, and a few raw byte vectors are handed to it directly. A refusal shows as an
 * empty optional.
 */
#include "engine/net/protocol.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/net/state_record.hpp"

using namespace engine;

namespace {

std::vector<std::uint8_t> sampleRecord() {
  StateWriter w;
  w.writeUnit(0.3f);
  w.writePosition({1, 2, 3});
  w.writeQuat(Quat::euler(10, 20, 30));
  w.writeVelocity({4, 5, 6});
  return w.encode();
}

// One message of every type, with fields set.
std::vector<Message> sampleMessages() {
  PlayerRecord p{2, "Player42", {{"car", 0}, {"spawn", 1}}};
  return {
      msg::Hello{kProtocolRevision, "v1.2", "Player7"},
      msg::JoinLobby{},
      msg::CreateRoom{"Player7-Desert", 2, true, false},
      msg::JoinRoom{"Player7-Desert"},
      msg::LeaveRoom{},
      msg::SetNickname{"Player7-2"},
      msg::SetProperties{2, {{"spawn", 1}, {"car", -5}, {"score", 2'000'000'000}}},
      msg::Instantiate{1001, "Vehicles/Saleen", {1.5f, -2, 300}, Quat::euler(0, 90, 0), 3},
      msg::Destroy{1001},
      msg::RemoteCall{0, "winGame"},
      msg::State{2001, sampleRecord()},
      msg::Welcome{},
      msg::Refused{netcode::kProtocolMismatch, "protocol revision differs"},
      msg::LobbyJoined{},
      msg::RoomList{{{"a-Desert", 1, 2, true}, {"b-City", 2, 2, false}}},
      msg::RoomJoined{"a-Desert", true, 1, 1, 2, {p, PlayerRecord{1, "x", {}}}},
      msg::JoinFailed{netcode::kRoomFull, "room is full"},
      msg::CreateFailed{netcode::kRoomNameTaken, "room name already taken"},
      msg::PlayerEntered{p},
      msg::PlayerLeft{1, 2},
      msg::PlayerUpdated{p},
      msg::ObjectCreated{2001, 2, "Vehicles/Saleen", {0, 1, 0}, Quat::identity(), 0},
      msg::ObjectRemoved{2001},
      msg::RemoteCallFrom{2, 0, "looseGame"},
      msg::StateFrom{2001, sampleRecord()},
      msg::Error{netcode::kNotAllowed, "no"},
      msg::Redirect{"10.0.0.2:47821", "Player7-Desert"},
      msg::SubmitRun{std::string(kPlayerKeyLength, 'a'), "Ann", 30000, 12288, {1, 2, 0, 255}},
      msg::QueryBoard{"Saleen/3", std::string(kPlayerKeyLength, 'b'), 5},
      msg::FetchRun{"Saleen/3", 1},
      msg::RunReceipt{0, "the run waits for its check"},
      msg::BoardReply{0,
                      "Saleen/3",
                      12,
                      {{1, "Ann", 61.25f, 3}, {2, "Bob", 70, 2}},
                      msg::BoardRow{9, "Cid", 90.5f, 1}},
      msg::RunPiece{0, "Saleen/3", 1, 4, 0, {9, 8, 7, 6}},
  };
}

}  // namespace

TEST(Protocol, EveryMessageTypeRoundTrips) {
  auto messages = sampleMessages();
  // A type added to Message without a sample here makes the counts differ and stops the test
  // before the loop.
  ASSERT_EQ(messages.size(), std::variant_size_v<Message>);
  for (const auto& m : messages) {
    auto decoded = decodeMessage(encodeMessage(m));
    ASSERT_TRUE(decoded.has_value()) << "type " << m.index();
    EXPECT_EQ(*decoded, m) << "type " << m.index();
  }
  EXPECT_TRUE(isClientMessage(msg::State{}));
  EXPECT_FALSE(isClientMessage(msg::Welcome{}));
  EXPECT_TRUE(isClientMessage(msg::SubmitRun{}));
  EXPECT_FALSE(isClientMessage(msg::RunPiece{}));
  EXPECT_TRUE(isBoardMessage(msg::FetchRun{}));
  EXPECT_FALSE(isBoardMessage(msg::JoinRoom{}));
}

TEST(Protocol, DecoderEnforcesTheLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PropertyList tooMany;
  // The bound is inclusive, so the list ends up one entry over the limit. The keys k0, k1 and so
  // on differ, which keeps the duplicate-key rule from being the cause of the refusal.
  for (std::size_t i = 0; i <= kMaxProperties; ++i)
    tooMany.emplace_back("k" + std::to_string(i), 1);
  std::vector<RoomListEntry> longList(kMaxListedRooms + 1, RoomListEntry{"r", 1, 2, true});
  std::vector<PlayerRecord> crowd(kMaxPlayersPerRoom + 1);
  struct Case {
    const char* name;
    Message m;
  };
  // Cases built from a limit constant use that constant plus one, to pin the boundary. In the case
  // named piece past the end, 3 bytes at offset 8 would finish at 11 in a run of 10.
  const Case cases[] = {
      {"long version", msg::Hello{1, std::string(kMaxVersionLength + 1, 'v'), "n"}},
      {"long nickname", msg::SetNickname{std::string(kMaxNicknameLength + 1, 'n')}},
      {"control character", msg::SetNickname{"bad\nname"}},
      {"long room name", msg::JoinRoom{std::string(kMaxRoomNameLength + 1, 'r')}},
      {"too many players", msg::CreateRoom{"r", kMaxPlayersPerRoom + 1, true, true}},
      {"too many properties", msg::SetProperties{1, tooMany}},
      {"duplicate keys", msg::SetProperties{1, {{"car", 1}, {"car", 2}}}},
      {"empty key", msg::SetProperties{1, {{"", 1}}}},
      {"NaN position", msg::Instantiate{1001, "Vehicles/Saleen", {nan, 0, 0}, Quat::identity(), 0}},
      {"non-unit rotation", msg::Instantiate{1001, "Vehicles/Saleen", {}, Quat{0, 0, 0, 3}, 0}},
      {"NaN rotation", msg::ObjectCreated{1001, 1, "p", {}, Quat{nan, 0, 0, 1}, 0}},
      {"long path",
       msg::Instantiate{1001, std::string(kMaxTemplatePathLength + 1, 'p'), {}, {}, 0}},
      {"long call name", msg::RemoteCall{0, std::string(kMaxRemoteCallNameLength + 1, 'c')}},
      {"empty state", msg::State{1001, {}}},
      {"long room list", msg::RoomList{longList}},
      {"crowded room", msg::RoomJoined{"r", false, 1, 1, 2, crowd}},
      {"player id out of range", msg::PlayerLeft{kMaxPlayerId + 1, 1}},
      {"run over the limit", msg::SubmitRun{"k", "n", kMaxRunBytes + 1, 0, {1}}},
      {"piece over the limit",
       msg::SubmitRun{"k", "n", 90000, 0, std::vector<std::uint8_t>(kRunPieceBytes + 1)}},
      {"piece past the end", msg::SubmitRun{"k", "n", 10, 8, {1, 2, 3}}},
      {"long player name",
       msg::SubmitRun{"k", std::string(kMaxPlayerNameLength + 1, 'n'), 1, 0, {1}}},
      {"no rows asked", msg::QueryBoard{"Saleen/3", "", 0}},
      {"too many rows asked", msg::QueryBoard{"Saleen/3", "", kMaxBoardRows + 1}},
      {"rank 0", msg::FetchRun{"Saleen/3", 0}},
      {"NaN board time", msg::BoardReply{0, "b", 1, {{1, "Ann", nan, 3}}, {}}},
      {"four stars", msg::BoardReply{0, "b", 1, {{1, "Ann", 1, 4}}, {}}},
      {"long board",
       msg::BoardReply{
           0, "b", 1, std::vector<msg::BoardRow>(kMaxBoardRows + 1, {1, "A", 1, 1}), {}}},
      {"redirect nowhere", msg::Redirect{"", "room"}},
  };
  for (const auto& c : cases) EXPECT_FALSE(decodeMessage(encodeMessage(c.m)).has_value()) << c.name;

  auto good = encodeMessage(msg::JoinRoom{"room"});
  auto trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(decodeMessage(trailing));
  // Type indices run from 0 to the variant's size minus one, so the size itself is the first
  // unknown type.
  good[0] = static_cast<std::uint8_t>(std::variant_size_v<Message>);  // unknown type
  EXPECT_FALSE(decodeMessage(good));
  EXPECT_FALSE(decodeMessage({}));
  std::vector<std::uint8_t> huge(kMaxMessageBytes + 1, 1);
  EXPECT_FALSE(decodeMessage(huge));
  // A varint longer than five bytes.
  std::vector<std::uint8_t> longVarint = {8, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01};
  // After the type byte 8, five 0xff bytes each have the continuation bit set, so the number would
  // go on into a sixth byte, 0x01.
  EXPECT_FALSE(decodeMessage(longVarint));
}

// The decoder's fuzz property, run deterministically: no input crashes it, and whatever it
// accepts re-encodes to a message that decodes to the same value.
TEST(Protocol, DecoderSurvivesRandomAndMutatedInput) {
  // The fixed seed makes a failure repeatable with the same standard library. The distributions
  // are implementation-defined, so another library may produce other bytes.
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> byte(0, 255);
  // Returns whether the decoder accepted the bytes; a refusal is a valid outcome. Values are
  // compared, not bytes, so input whose re-encoding differs from it still passes.
  auto check = [](const std::vector<std::uint8_t>& bytes) {
    auto m = decodeMessage(bytes);
    if (!m) return false;
    auto again = decodeMessage(encodeMessage(*m));
    EXPECT_TRUE(again.has_value());
    if (again) {
      EXPECT_EQ(*again, *m);
    }
    return true;
  };
  int accepted = 0;
  for (int i = 0; i < 100000; ++i) {
    std::vector<std::uint8_t> bytes(std::uniform_int_distribution<int>(0, 64)(rng));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
    // Keeps most inputs from failing on the type byte alone: with 33 types it becomes 0 to 34, so
    // 255 turns into 10, while 33 and 34 still try unknown types.
    if (!bytes.empty()) bytes[0] %= std::variant_size_v<Message> + 2;
    accepted += check(bytes);
  }
  auto seeds = sampleMessages();
  for (int i = 0; i < 200000; ++i) {
    // Encoded anew each time, so edits never pile up across rounds. One to four edits follow; as
    // 33 samples and 4 edit counts share no factor, 132 rounds pair each sample with each count.
    auto bytes = encodeMessage(seeds[i % seeds.size()]);
    int edits = 1 + i % 4;
    for (int e = 0; e < edits; ++e) {
      int kind = byte(rng) % 4;
      // Picked again for each edit because inserts and erasures change the size. One random byte
      // gives the position, so it stays below 256. An empty vector gives 0, where an insert is
      // still valid and the other kinds are skipped.
      std::size_t at = bytes.empty() ? 0 : static_cast<std::size_t>(byte(rng)) % bytes.size();
      if (kind == 0 && !bytes.empty()) bytes[at] = static_cast<std::uint8_t>(byte(rng));
      // Unlike the overwrite, which may draw the value already there, a flipped bit is certain to
      // change the byte.
      if (kind == 1 && !bytes.empty())
        bytes[at] ^= static_cast<std::uint8_t>(1u << (byte(rng) % 8));
      if (kind == 2)
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(byte(rng)));
      if (kind == 3 && !bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    accepted += check(bytes);
  }
  // The mutations must reach past the first checks for the property to mean anything.
  EXPECT_GT(accepted, 10000);
}
