// The wire form of every message type, byte for byte: peers built from other revisions of this
// code must keep understanding each other, so a change to an encoding shows up here first.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/net/protocol.hpp"

using namespace engine;

namespace {

// Gives two lower-case digits per byte, with no separators, which is the form the expected strings
// in the cases use.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Room for two digits and the terminating NUL that snprintf writes. A byte never needs more than
  // two.
  char digits[3];
  for (std::uint8_t b : bytes) {
    // The zero padding keeps byte boundaries aligned: 0x0a gives "0a", where a plain %x would give
    // "a" and shift the rest of the string.
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

// A state record written by hand (so the test does not lean on the record writer): 2 elements,
// kinds Unit8 and Position24, steering 0.5 and the position (1, -2, 0.5).
const std::vector<std::uint8_t> kRecord = {2,    0x21, 64,   0x00, 0x04, 0x00,
                                           0x00, 0xf8, 0xff, 0x00, 0x02, 0x00};

// One message and the hex of its whole encoding, starting with the type byte.
struct Golden {
  Message message;
  const char* bytes;
};

// Exactly representable values throughout, so every build computes the same bytes.
const Quat kTurn{0, 0.6f, 0, 0.8f};

}  // namespace

// Checks each case in both directions: the message must encode to the stored bytes, and those
// encoded bytes must decode to an equal message. A new message type needs a case here, or the
// final check fails.
TEST(ProtocolGolden, EveryMessageTypeKeepsItsBytes) {
  // Shared by RoomJoined, PlayerEntered and PlayerUpdated, so its bytes recur in all three.
  // Property values put the sign in the lowest bit: 3 becomes 06 and -1 becomes 01.
  const PlayerRecord p{2, "Ann", {{"car", 3}, {"spawn", -1}}};
  // Integers such as view ids take seven bits a byte, low bits first: 2001 is 15 * 128 + 81, hence
  // d1 0f. BoardReply has two cases, with and without its optional last row.
  const Golden cases[] = {
      {msg::Hello{2, "v1.2", "Ann"}, "00020476312e3203416e6e"},
      {msg::JoinLobby{}, "01"},
      {msg::CreateRoom{"Ann-Desert", 2, true, false}, "020a416e6e2d446573657274020100"},
      {msg::JoinRoom{"Ann-Desert"}, "030a416e6e2d446573657274"},
      {msg::LeaveRoom{}, "04"},
      {msg::SetNickname{"Bob"}, "0503426f62"},
      {msg::SetProperties{2, {{"car", 3}, {"score", 300}}}, "06020203636172060573636f7265d804"},
      {msg::Instantiate{2001, "Vehicles/Saleen", {1.5f, -2, 300}, kTurn, 3},
       "07d10f0f56656869636c65732f53616c65656e0000c03f000000c000009643000000009a99193f00000000cdcc4"
       "c3f03"},
      {msg::Destroy{2001}, "08d10f"},
      {msg::RemoteCall{0, "winGame"}, "09000777696e47616d65"},
      {msg::State{2001, kRecord}, "0ad10f02214000040000f8ff000200"},
      {msg::Welcome{}, "0b"},
      {msg::Refused{netcode::kProtocolMismatch, "no"}, "0cc07f026e6f"},
      {msg::LobbyJoined{}, "0d"},
      {msg::RoomList{{{"a", 1, 2, true}, {"b", 2, 2, false}}}, "0e0201610102010162020200"},
      {msg::RoomJoined{"a", true, 1, 1, 2, {p, PlayerRecord{1, "x", {}}}},
       "0f016101010102020203416e6e02036361720605737061776e0101017800"},
      {msg::JoinFailed{netcode::kRoomFull, "full"}, "10fd7f0466756c6c"},
      {msg::CreateFailed{netcode::kRoomNameTaken, "taken"}, "11fe7f0574616b656e"},
      {msg::PlayerEntered{p}, "120203416e6e02036361720605737061776e01"},
      {msg::PlayerLeft{1, 2}, "130102"},
      {msg::PlayerUpdated{p}, "140203416e6e02036361720605737061776e01"},
      {msg::ObjectCreated{2001, 2, "Vehicles/Saleen", {0, 1, 0}, kTurn, 0},
       "15d10f020f56656869636c65732f53616c65656e000000000000803f00000000000000009a99193f00000000cdc"
       "c4c3f00"},
      {msg::ObjectRemoved{2001}, "16d10f"},
      {msg::RemoteCallFrom{2, 0, "looseGame"}, "170200096c6f6f736547616d65"},
      {msg::StateFrom{2001, kRecord}, "18d10f02214000040000f8ff000200"},
      {msg::Error{netcode::kNotAllowed, "no"}, "19bd7f026e6f"},
      {msg::Redirect{"10.0.0.2:47821", "a"}, "1a0e31302e302e302e323a34373832310161"},
      {msg::SubmitRun{"key", "Ann", 300, 4, {1, 2, 0, 255}},
       "1b036b657903416e6e2c01000004000000010200ff"},
      {msg::QueryBoard{"Saleen/3", "key", 5}, "1c0853616c65656e2f33036b657905"},
      {msg::FetchRun{"Saleen/3", 2}, "1d0853616c65656e2f330200"},
      {msg::RunReceipt{0, "ok"}, "1e0000026f6b"},
      {msg::BoardReply{
           0, "Saleen/3", 12, {{1, "Ann", 61.25f, 3}}, msg::BoardRow{9, "Cid", 90.5f, 1}},
       "1f00000853616c65656e2f330c000000010100000003416e6e00007542030109000000034369640000b54201"},
      {msg::BoardReply{1, "b", 0, {}, std::nullopt}, "1f01000162000000000000"},
      {msg::RunPiece{0, "Saleen/3", 1, 4, 0, {9, 8, 7, 6}},
       "2000000853616c65656e2f330100040000000000000009080706"},
  };
  std::size_t covered = 0;
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = encodeMessage(c.message);
    // Decoding cannot stand in for this comparison: if encoder and decoder changed together, the
    // round trip below would still pass.
    EXPECT_EQ(hex(bytes), c.bytes) << "type " << c.message.index();
    auto decoded = decodeMessage(bytes);
    // Fatal, unlike the other checks, because the next line dereferences the result.
    ASSERT_TRUE(decoded.has_value()) << "type " << c.message.index();
    EXPECT_EQ(*decoded, c.message) << "type " << c.message.index();
    // One bit per variant alternative, so a type with two cases counts once.
    covered |= std::size_t{1} << c.message.index();
  }
  // With N alternatives the right side has the N lowest bits set, for example 8 - 1 = 7 for three.
  // An alternative without a case leaves its bit clear.
  EXPECT_EQ(covered, (std::size_t{1} << std::variant_size_v<Message>)-1) << "a type is missing";
}
