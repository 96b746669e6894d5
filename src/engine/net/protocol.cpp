#include "engine/net/protocol.hpp"

#include <algorithm>
#include <cmath>

#include "engine/net/byte_stream.hpp"
#include "engine/net/state_record.hpp"

namespace engine {

namespace {

constexpr std::int32_t kMaxViewId = (kMaxPlayerId + 1) * kViewIdsPerPlayer;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void putVec3(ByteWriter& w, Vec3 v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
}
void putQuat(ByteWriter& w, const Quat& q) {
  w.f32(q.x);
  w.f32(q.y);
  w.f32(q.z);
  w.f32(q.w);
}
void putProperties(ByteWriter& w, const PropertyList& props) {
  w.varint(static_cast<std::uint32_t>(props.size()));
  for (const auto& [key, value] : props) {
    w.str(key);
    w.svarint(value);
  }
}
void putPlayer(ByteWriter& w, const PlayerRecord& p) {
  w.varint(static_cast<std::uint32_t>(p.id));
  w.str(p.nickname);
  putProperties(w, p.properties);
}

Vec3 getVec3(ByteReader& r) {
  Vec3 v;
  v.x = r.f32();
  v.y = r.f32();
  v.z = r.f32();
  if (!isBounded(v)) r.fail();
  return v;
}
Quat getQuat(ByteReader& r) {
  Quat q;
  q.x = r.f32();
  q.y = r.f32();
  q.z = r.f32();
  q.w = r.f32();
  if (!isValidRotation(q)) r.fail();
  return q;
}
std::int32_t getId(ByteReader& r, std::int32_t max) {
  std::uint32_t v = r.varint();
  if (v > static_cast<std::uint32_t>(max)) r.fail();
  return static_cast<std::int32_t>(v);
}
bool getFlag(ByteReader& r) {
  std::uint8_t b = r.u8();
  if (b > 1) r.fail();
  return b == 1;
}
PropertyList getProperties(ByteReader& r) {
  std::uint32_t n = r.varint();
  if (n > kMaxProperties) {
    r.fail();
    return {};
  }
  PropertyList props;
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    std::string key = r.str(kMaxPropertyKeyLength);
    if (key.empty()) r.fail();
    for (const auto& p : props)
      if (p.first == key) r.fail();
    props.emplace_back(std::move(key), r.svarint());
  }
  return props;
}
PlayerRecord getPlayer(ByteReader& r) {
  PlayerRecord p;
  p.id = getId(r, kMaxPlayerId);
  p.nickname = r.str(kMaxNicknameLength);
  p.properties = getProperties(r);
  return p;
}
std::vector<std::uint8_t> getFrame(ByteReader& r) {
  auto rest = r.rest();
  if (!parseStateFrame(rest)) {
    r.fail();
    return {};
  }
  return {rest.begin(), rest.end()};
}
std::uint8_t getMaxPlayers(ByteReader& r) {
  std::uint8_t n = r.u8();
  if (n > kMaxPlayersPerRoom) r.fail();
  return n;
}

void putRow(ByteWriter& w, const msg::BoardRow& row) {
  w.u32(row.rank);
  w.str(row.playerName);
  w.f32(row.time);
  w.u8(row.stars);
}
msg::BoardRow getRow(ByteReader& r) {
  msg::BoardRow row;
  row.rank = r.u32();
  row.playerName = r.str(kMaxPlayerNameLength);
  row.time = r.f32();
  row.stars = r.u8();
  if (row.rank == 0 || !std::isfinite(row.time) || row.stars > 3) r.fail();
  return row;
}
// The piece of a run: the rest of the message, inside its announced length.
std::vector<std::uint8_t> getPiece(ByteReader& r, std::uint32_t total, std::uint32_t offset) {
  if (total > kMaxRunBytes || offset > total) r.fail();
  auto rest = r.rest();
  if (rest.size() > kRunPieceBytes || rest.size() > total - offset) r.fail();
  if (r.failed()) return {};
  return {rest.begin(), rest.end()};
}

void encodeBody(ByteWriter& w, const Message& m) {
  std::visit(
      Overloaded{
          [&](const msg::Hello& x) {
            w.u8(x.revision);
            w.str(x.version);
            w.str(x.nickname);
          },
          [&](const msg::JoinLobby&) {},
          [&](const msg::CreateRoom& x) {
            w.str(x.name);
            w.u8(x.maxPlayers);
            w.u8(x.open);
            w.u8(x.visible);
          },
          [&](const msg::JoinRoom& x) { w.str(x.name); },
          [&](const msg::LeaveRoom&) {},
          [&](const msg::SetNickname& x) { w.str(x.nickname); },
          [&](const msg::SetProperties& x) {
            w.varint(static_cast<std::uint32_t>(x.playerId));
            putProperties(w, x.properties);
          },
          [&](const msg::Instantiate& x) {
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.str(x.path);
            putVec3(w, x.position);
            putQuat(w, x.rotation);
            w.u8(x.group);
          },
          [&](const msg::Destroy& x) { w.varint(static_cast<std::uint32_t>(x.viewId)); },
          [&](const msg::RemoteCall& x) {
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.str(x.name);
          },
          [&](const msg::State& x) {
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.raw(x.frame);
          },
          [&](const msg::Welcome&) {},
          [&](const msg::Refused& x) {
            w.u16(x.code);
            w.str(x.message);
          },
          [&](const msg::LobbyJoined&) {},
          [&](const msg::RoomList& x) {
            w.varint(static_cast<std::uint32_t>(x.rooms.size()));
            for (const auto& room : x.rooms) {
              w.str(room.name);
              w.u8(room.playerCount);
              w.u8(room.maxPlayers);
              w.u8(room.open);
            }
          },
          [&](const msg::RoomJoined& x) {
            w.str(x.name);
            w.u8(x.created);
            w.varint(static_cast<std::uint32_t>(x.localId));
            w.varint(static_cast<std::uint32_t>(x.masterId));
            w.u8(x.maxPlayers);
            w.varint(static_cast<std::uint32_t>(x.players.size()));
            for (const auto& p : x.players) putPlayer(w, p);
          },
          [&](const msg::JoinFailed& x) {
            w.u16(x.code);
            w.str(x.message);
          },
          [&](const msg::CreateFailed& x) {
            w.u16(x.code);
            w.str(x.message);
          },
          [&](const msg::PlayerEntered& x) { putPlayer(w, x.player); },
          [&](const msg::PlayerLeft& x) {
            w.varint(static_cast<std::uint32_t>(x.playerId));
            w.varint(static_cast<std::uint32_t>(x.masterId));
          },
          [&](const msg::PlayerUpdated& x) { putPlayer(w, x.player); },
          [&](const msg::ObjectCreated& x) {
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.varint(static_cast<std::uint32_t>(x.ownerId));
            w.str(x.path);
            putVec3(w, x.position);
            putQuat(w, x.rotation);
            w.u8(x.group);
          },
          [&](const msg::ObjectRemoved& x) { w.varint(static_cast<std::uint32_t>(x.viewId)); },
          [&](const msg::RemoteCallFrom& x) {
            w.varint(static_cast<std::uint32_t>(x.senderId));
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.str(x.name);
          },
          [&](const msg::StateFrom& x) {
            w.varint(static_cast<std::uint32_t>(x.viewId));
            w.raw(x.frame);
          },
          [&](const msg::Error& x) {
            w.u16(x.code);
            w.str(x.message);
          },
          [&](const msg::Redirect& x) {
            w.str(x.address);
            w.str(x.room);
          },
          [&](const msg::SubmitRun& x) {
            w.str(x.playerKey);
            w.str(x.playerName);
            w.u32(x.total);
            w.u32(x.offset);
            w.raw(x.piece);
          },
          [&](const msg::QueryBoard& x) {
            w.str(x.board);
            w.str(x.playerKey);
            w.u8(x.top);
          },
          [&](const msg::FetchRun& x) {
            w.str(x.board);
            w.u16(x.rank);
          },
          [&](const msg::RunReceipt& x) {
            w.u16(x.code);
            w.str(x.message);
          },
          [&](const msg::BoardReply& x) {
            w.u16(x.code);
            w.str(x.board);
            w.u32(x.entries);
            w.varint(static_cast<std::uint32_t>(x.top.size()));
            for (const auto& row : x.top) putRow(w, row);
            w.u8(x.own.has_value());
            if (x.own) putRow(w, *x.own);
          },
          [&](const msg::RunPiece& x) {
            w.u16(x.code);
            w.str(x.board);
            w.u16(x.rank);
            w.u32(x.total);
            w.u32(x.offset);
            w.raw(x.piece);
          },
      },
      m);
}

// Reads the body of message type `T` from `r`.
template <class T>
T decodeBody(ByteReader& r);

template <>
msg::Hello decodeBody(ByteReader& r) {
  msg::Hello x;
  x.revision = r.u8();
  x.version = r.str(kMaxVersionLength);
  x.nickname = r.str(kMaxNicknameLength);
  return x;
}
template <>
msg::JoinLobby decodeBody(ByteReader&) {
  return {};
}
template <>
msg::CreateRoom decodeBody(ByteReader& r) {
  msg::CreateRoom x;
  x.name = r.str(kMaxRoomNameLength);
  x.maxPlayers = getMaxPlayers(r);
  x.open = getFlag(r);
  x.visible = getFlag(r);
  return x;
}
template <>
msg::JoinRoom decodeBody(ByteReader& r) {
  return {r.str(kMaxRoomNameLength)};
}
template <>
msg::LeaveRoom decodeBody(ByteReader&) {
  return {};
}
template <>
msg::SetNickname decodeBody(ByteReader& r) {
  return {r.str(kMaxNicknameLength)};
}
template <>
msg::SetProperties decodeBody(ByteReader& r) {
  msg::SetProperties x;
  x.playerId = getId(r, kMaxPlayerId);
  x.properties = getProperties(r);
  return x;
}
template <>
msg::Instantiate decodeBody(ByteReader& r) {
  msg::Instantiate x;
  x.viewId = getId(r, kMaxViewId);
  x.path = r.str(kMaxTemplatePathLength);
  x.position = getVec3(r);
  x.rotation = getQuat(r);
  x.group = r.u8();
  return x;
}
template <>
msg::Destroy decodeBody(ByteReader& r) {
  return {getId(r, kMaxViewId)};
}
template <>
msg::RemoteCall decodeBody(ByteReader& r) {
  msg::RemoteCall x;
  x.viewId = getId(r, kMaxViewId);
  x.name = r.str(kMaxRemoteCallNameLength);
  return x;
}
template <>
msg::State decodeBody(ByteReader& r) {
  msg::State x;
  x.viewId = getId(r, kMaxViewId);
  x.frame = getFrame(r);
  return x;
}
template <>
msg::Welcome decodeBody(ByteReader&) {
  return {};
}
template <>
msg::Refused decodeBody(ByteReader& r) {
  msg::Refused x;
  x.code = r.u16();
  x.message = r.str(kMaxMessageTextLength);
  return x;
}
template <>
msg::LobbyJoined decodeBody(ByteReader&) {
  return {};
}
template <>
msg::RoomList decodeBody(ByteReader& r) {
  msg::RoomList x;
  std::uint32_t n = r.varint();
  if (n > kMaxListedRooms) r.fail();
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    RoomListEntry e;
    e.name = r.str(kMaxRoomNameLength);
    e.playerCount = getMaxPlayers(r);
    e.maxPlayers = getMaxPlayers(r);
    e.open = getFlag(r);
    x.rooms.push_back(std::move(e));
  }
  return x;
}
template <>
msg::RoomJoined decodeBody(ByteReader& r) {
  msg::RoomJoined x;
  x.name = r.str(kMaxRoomNameLength);
  x.created = getFlag(r);
  x.localId = getId(r, kMaxPlayerId);
  x.masterId = getId(r, kMaxPlayerId);
  x.maxPlayers = getMaxPlayers(r);
  std::uint32_t n = r.varint();
  if (n > static_cast<std::uint32_t>(kMaxPlayersPerRoom)) r.fail();
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) x.players.push_back(getPlayer(r));
  return x;
}
template <>
msg::JoinFailed decodeBody(ByteReader& r) {
  msg::JoinFailed x;
  x.code = r.u16();
  x.message = r.str(kMaxMessageTextLength);
  return x;
}
template <>
msg::CreateFailed decodeBody(ByteReader& r) {
  msg::CreateFailed x;
  x.code = r.u16();
  x.message = r.str(kMaxMessageTextLength);
  return x;
}
template <>
msg::PlayerEntered decodeBody(ByteReader& r) {
  return {getPlayer(r)};
}
template <>
msg::PlayerLeft decodeBody(ByteReader& r) {
  msg::PlayerLeft x;
  x.playerId = getId(r, kMaxPlayerId);
  x.masterId = getId(r, kMaxPlayerId);
  return x;
}
template <>
msg::PlayerUpdated decodeBody(ByteReader& r) {
  return {getPlayer(r)};
}
template <>
msg::ObjectCreated decodeBody(ByteReader& r) {
  msg::ObjectCreated x;
  x.viewId = getId(r, kMaxViewId);
  x.ownerId = getId(r, kMaxPlayerId);
  x.path = r.str(kMaxTemplatePathLength);
  x.position = getVec3(r);
  x.rotation = getQuat(r);
  x.group = r.u8();
  return x;
}
template <>
msg::ObjectRemoved decodeBody(ByteReader& r) {
  return {getId(r, kMaxViewId)};
}
template <>
msg::RemoteCallFrom decodeBody(ByteReader& r) {
  msg::RemoteCallFrom x;
  x.senderId = getId(r, kMaxPlayerId);
  x.viewId = getId(r, kMaxViewId);
  x.name = r.str(kMaxRemoteCallNameLength);
  return x;
}
template <>
msg::StateFrom decodeBody(ByteReader& r) {
  msg::StateFrom x;
  x.viewId = getId(r, kMaxViewId);
  x.frame = getFrame(r);
  return x;
}
template <>
msg::Error decodeBody(ByteReader& r) {
  msg::Error x;
  x.code = r.u16();
  x.message = r.str(kMaxMessageTextLength);
  return x;
}

template <>
msg::Redirect decodeBody(ByteReader& r) {
  msg::Redirect x;
  x.address = r.str(kMaxServerAddressLength);
  x.room = r.str(kMaxRoomNameLength);
  if (x.address.empty() || x.room.empty()) r.fail();
  return x;
}
template <>
msg::SubmitRun decodeBody(ByteReader& r) {
  msg::SubmitRun x;
  x.playerKey = r.str(kPlayerKeyLength);
  x.playerName = r.str(kMaxPlayerNameLength);
  x.total = r.u32();
  x.offset = r.u32();
  x.piece = getPiece(r, x.total, x.offset);
  return x;
}
template <>
msg::QueryBoard decodeBody(ByteReader& r) {
  msg::QueryBoard x;
  x.board = r.str(kMaxBoardNameLength);
  x.playerKey = r.str(kPlayerKeyLength);
  x.top = r.u8();
  if (x.top < 1 || x.top > kMaxBoardRows) r.fail();
  return x;
}
template <>
msg::FetchRun decodeBody(ByteReader& r) {
  msg::FetchRun x;
  x.board = r.str(kMaxBoardNameLength);
  x.rank = r.u16();
  if (x.rank < 1) r.fail();
  return x;
}
template <>
msg::RunReceipt decodeBody(ByteReader& r) {
  msg::RunReceipt x;
  x.code = r.u16();
  x.message = r.str(kMaxMessageTextLength);
  return x;
}
template <>
msg::BoardReply decodeBody(ByteReader& r) {
  msg::BoardReply x;
  x.code = r.u16();
  x.board = r.str(kMaxBoardNameLength);
  x.entries = r.u32();
  std::uint32_t n = r.varint();
  if (n > kMaxBoardRows) r.fail();
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) x.top.push_back(getRow(r));
  if (getFlag(r)) x.own = getRow(r);
  return x;
}
template <>
msg::RunPiece decodeBody(ByteReader& r) {
  msg::RunPiece x;
  x.code = r.u16();
  x.board = r.str(kMaxBoardNameLength);
  x.rank = r.u16();
  x.total = r.u32();
  x.offset = r.u32();
  x.piece = getPiece(r, x.total, x.offset);
  return x;
}

template <std::size_t I = 0>
std::optional<Message> decodeIndex(std::size_t index, ByteReader& r) {
  if constexpr (I < std::variant_size_v<Message>) {
    if (index == I)
      return Message{std::in_place_index<I>, decodeBody<std::variant_alternative_t<I, Message>>(r)};
    return decodeIndex<I + 1>(index, r);
  } else {
    return std::nullopt;
  }
}

}  // namespace

void mergeProperties(PropertyList& into, const PropertyList& changes) {
  for (const auto& change : changes) {
    auto it = std::find_if(into.begin(), into.end(),
                           [&](const auto& p) { return p.first == change.first; });
    if (it != into.end())
      it->second = change.second;
    else
      into.push_back(change);
  }
  std::sort(into.begin(), into.end());
}

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool isBounded(Vec3 v) {
  return isFinite(v) && std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
         std::fabs(v.z) <= kMaxCoordinate;
}

bool isValidRotation(const Quat& q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    return false;
  float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return std::fabs(len2 - 1.0f) <= 2e-3f;
}

bool isClientMessage(const Message& m) {
  return m.index() <= 10 || std::holds_alternative<msg::SubmitRun>(m) ||
         std::holds_alternative<msg::QueryBoard>(m) || std::holds_alternative<msg::FetchRun>(m);
}

bool isBoardMessage(const Message& m) {
  return std::holds_alternative<msg::SubmitRun>(m) || std::holds_alternative<msg::QueryBoard>(m) ||
         std::holds_alternative<msg::FetchRun>(m);
}

std::vector<std::uint8_t> encodeMessage(const Message& m) {
  ByteWriter w;
  w.u8(static_cast<std::uint8_t>(m.index()));
  encodeBody(w, m);
  return w.take();
}

std::optional<Message> decodeMessage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return std::nullopt;
  ByteReader r(bytes);
  std::size_t type = r.u8();
  auto m = decodeIndex(type, r);
  if (!m || r.failed() || !r.atEnd()) return std::nullopt;
  return m;
}

}  // namespace engine
