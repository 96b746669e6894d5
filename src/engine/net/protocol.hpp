#pragma once
// The room service's messages, shared by the server and the client. One ENet packet carries one
// message: a type byte, then the fields. decodeMessage enforces every size, count and text limit
// below and rejects trailing bytes, so anything it returns is safe to act on.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/boards/board_names.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine {

// 3: a state message carries a frame of several records.
constexpr std::uint8_t kProtocolRevision = 3;
constexpr std::uint16_t kDefaultServerPort = 47820;

// Channels: 0 reliable and ordered (control), 1 unreliable sequenced (state records).
constexpr std::uint8_t kControlChannel = 0;
constexpr std::uint8_t kStateChannel = 1;
constexpr std::size_t kChannelCount = 2;

// Limits.
constexpr std::size_t kMaxMessageBytes = 16 * 1024;
constexpr std::size_t kMaxVersionLength = 32;
constexpr std::size_t kMaxNicknameLength = 32;
constexpr std::size_t kMaxRoomNameLength = 48;
constexpr std::size_t kMaxPropertyKeyLength = 24;
constexpr std::size_t kMaxProperties = 16;  // custom properties per player
constexpr std::size_t kMaxTemplatePathLength = 96;
constexpr std::size_t kMaxRemoteCallNameLength = 32;
constexpr std::size_t kMaxMessageTextLength = 96;
constexpr std::size_t kMaxListedRooms = 200;  // rooms in one room-list message
constexpr int kMaxPlayersPerRoom = 16;
constexpr int kMaxObjectsPerPlayer = 16;
constexpr int kViewIdsPerPlayer = 1000;  // view id = player id * 1000 + 1..999
constexpr int kMaxPlayerId = 2'000'000;  // keeps view ids inside int32
constexpr std::uint8_t kMaxGroup = 255;
constexpr std::size_t kRunPieceBytes = 12 * 1024;  // a run travels in pieces of at most this
constexpr std::uint8_t kMaxBoardRows = 10;         // rows of a board in one reply
constexpr std::size_t kMaxServerAddressLength = 64;
constexpr float kMaxCoordinate = 1e6f;  // |axis| of a networked object's position

// Failure codes carried by join and create failures and by errors.
namespace netcode {
constexpr std::uint16_t kRoomNameTaken = 32766;
constexpr std::uint16_t kRoomFull = 32765;
constexpr std::uint16_t kRoomClosed = 32764;
constexpr std::uint16_t kRoomMissing = 32758;
constexpr std::uint16_t kInvalidOperation = 32700;  // wrong state for the request
constexpr std::uint16_t kNotAllowed = 32701;        // e.g. setting another player's properties
constexpr std::uint16_t kServerFull = 32702;        // room, peer or version limits reached
constexpr std::uint16_t kBadRequest = 32703;        // invalid arguments (empty name, bad id)
constexpr std::uint16_t kProtocolMismatch = 32704;
}  // namespace netcode

using PropertyList = std::vector<std::pair<std::string, std::int32_t>>;

// Sets each changed key in `into` (adding new ones) and keeps it sorted by key.
void mergeProperties(PropertyList& into, const PropertyList& changes);

struct PlayerRecord {
  std::int32_t id = 0;
  std::string nickname;
  PropertyList properties;  // sorted by key, unique keys
  bool operator==(const PlayerRecord&) const = default;
};

struct RoomListEntry {
  std::string name;
  std::uint8_t playerCount = 0;
  std::uint8_t maxPlayers = 0;
  bool open = true;
  bool operator==(const RoomListEntry&) const = default;
};

namespace msg {
// Client to server.
struct Hello {
  std::uint8_t revision = kProtocolRevision;
  std::string version;
  std::string nickname;
  bool operator==(const Hello&) const = default;
};
struct JoinLobby {
  bool operator==(const JoinLobby&) const = default;
};
struct CreateRoom {
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool open = true;
  bool visible = true;
  bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
  std::string name;
  bool operator==(const JoinRoom&) const = default;
};
struct LeaveRoom {
  bool operator==(const LeaveRoom&) const = default;
};
struct SetNickname {
  std::string nickname;
  bool operator==(const SetNickname&) const = default;
};
struct SetProperties {
  std::int32_t playerId = 0;
  PropertyList properties;
  bool operator==(const SetProperties&) const = default;
};
struct Instantiate {
  std::int32_t viewId = 0;
  std::string path;
  Vec3 position;
  Quat rotation;
  std::uint8_t group = 0;
  bool operator==(const Instantiate&) const = default;
};
struct Destroy {
  std::int32_t viewId = 0;
  bool operator==(const Destroy&) const = default;
};
struct RemoteCall {
  std::int32_t viewId = 0;
  std::string name;
  bool operator==(const RemoteCall&) const = default;
};
struct State {
  std::int32_t viewId = 0;
  std::vector<std::uint8_t> frame;  // the object's latest records (see state_record.hpp)
  bool operator==(const State&) const = default;
};

// Server to client.
struct Welcome {
  bool operator==(const Welcome&) const = default;
};
struct Refused {
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const Refused&) const = default;
};
struct LobbyJoined {
  bool operator==(const LobbyJoined&) const = default;
};
struct RoomList {
  std::vector<RoomListEntry> rooms;
  bool operator==(const RoomList&) const = default;
};
struct RoomJoined {
  std::string name;
  bool created = false;
  std::int32_t localId = 0;
  std::int32_t masterId = 0;
  std::uint8_t maxPlayers = 0;
  std::vector<PlayerRecord> players;  // in join order
  bool operator==(const RoomJoined&) const = default;
};
struct JoinFailed {
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const JoinFailed&) const = default;
};
struct CreateFailed {
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const CreateFailed&) const = default;
};
struct PlayerEntered {
  PlayerRecord player;
  bool operator==(const PlayerEntered&) const = default;
};
struct PlayerLeft {
  std::int32_t playerId = 0;
  std::int32_t masterId = 0;
  bool operator==(const PlayerLeft&) const = default;
};
struct PlayerUpdated {
  PlayerRecord player;
  bool operator==(const PlayerUpdated&) const = default;
};
struct ObjectCreated {
  std::int32_t viewId = 0;
  std::int32_t ownerId = 0;
  std::string path;
  Vec3 position;
  Quat rotation;
  std::uint8_t group = 0;
  bool operator==(const ObjectCreated&) const = default;
};
struct ObjectRemoved {
  std::int32_t viewId = 0;
  bool operator==(const ObjectRemoved&) const = default;
};
struct RemoteCallFrom {
  std::int32_t senderId = 0;
  std::int32_t viewId = 0;
  std::string name;
  bool operator==(const RemoteCallFrom&) const = default;
};
struct StateFrom {
  std::int32_t viewId = 0;
  std::vector<std::uint8_t> frame;
  bool operator==(const StateFrom&) const = default;
};
struct Error {
  std::uint16_t code = 0;
  std::string message;
  bool operator==(const Error&) const = default;
};

// The room is on another server: connect there (same version) and join it.
struct Redirect {
  std::string address;  // "host:port"
  std::string room;
  bool operator==(const Redirect&) const = default;
};

// Leaderboards, client to server. A run (a replay file) goes up in pieces, in order; the first
// piece (offset 0) starts a new upload and the last completes it.
struct SubmitRun {
  std::string playerKey;
  std::string playerName;
  std::uint32_t total = 0;  // the run's length, at most kMaxRunBytes
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> piece;  // at most kRunPieceBytes, ending by `total`
  bool operator==(const SubmitRun&) const = default;
};
struct QueryBoard {
  std::string board;
  std::string playerKey;  // "" for nobody in particular
  std::uint8_t top = 5;   // 1..kMaxBoardRows
  bool operator==(const QueryBoard&) const = default;
};
struct FetchRun {
  std::string board;
  std::uint16_t rank = 1;  // from 1
  bool operator==(const FetchRun&) const = default;
};

// Leaderboards, server to client. Code 0 is success; otherwise a netcode and the reason.
struct RunReceipt {
  std::uint16_t code = 0;  // 0: the run waits for its check
  std::string message;
  bool operator==(const RunReceipt&) const = default;
};
struct BoardRow {
  std::uint32_t rank = 0;
  std::string playerName;
  float time = 0;
  std::uint8_t stars = 0;
  bool operator==(const BoardRow&) const = default;
};
struct BoardReply {
  std::uint16_t code = 0;
  std::string board;
  std::uint32_t entries = 0;
  std::vector<BoardRow> top;
  std::optional<BoardRow> own;
  bool operator==(const BoardReply&) const = default;
};
// A listed run, in pieces; `total` 0 with code 0: the board has no such rank.
struct RunPiece {
  std::uint16_t code = 0;
  std::string board;
  std::uint16_t rank = 1;
  std::uint32_t total = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> piece;
  bool operator==(const RunPiece&) const = default;
};
}  // namespace msg

using Message =
    std::variant<msg::Hello, msg::JoinLobby, msg::CreateRoom, msg::JoinRoom, msg::LeaveRoom,
                 msg::SetNickname, msg::SetProperties, msg::Instantiate, msg::Destroy,
                 msg::RemoteCall, msg::State, msg::Welcome, msg::Refused, msg::LobbyJoined,
                 msg::RoomList, msg::RoomJoined, msg::JoinFailed, msg::CreateFailed,
                 msg::PlayerEntered, msg::PlayerLeft, msg::PlayerUpdated, msg::ObjectCreated,
                 msg::ObjectRemoved, msg::RemoteCallFrom, msg::StateFrom, msg::Error, msg::Redirect,
                 msg::SubmitRun, msg::QueryBoard, msg::FetchRun, msg::RunReceipt, msg::BoardReply,
                 msg::RunPiece>;

// True for the messages a client sends (the server accepts only these).
bool isClientMessage(const Message& m);
// True for the client's leaderboard requests (served apart from the rooms).
bool isBoardMessage(const Message& m);

// The wire form. Messages built past the limits (too many properties, long texts) still encode;
// the receiving decoder rejects them.
std::vector<std::uint8_t> encodeMessage(const Message& m);
std::optional<Message> decodeMessage(std::span<const std::uint8_t> bytes);

// A rotation sent in full: finite and of unit length (within 1e-3 after normalising).
bool isValidRotation(const Quat& q);
bool isFinite(Vec3 v);
// Finite and within +-kMaxCoordinate on every axis (positions of networked objects).
bool isBounded(Vec3 v);

}  // namespace engine
