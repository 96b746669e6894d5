/*
 * Translates messages to bytes and back. On the wire a message is one type byte, its index in the
 * Message variant, followed by its fields. encodeMessage runs the `fields` overload of the held
 * type with an Encoder; decodeMessage finds the type by that index and runs the same overload with
 * a Decoder. A broken limit only marks the shared ByteReader as failed, and decodeMessage tests
 * that mark at the end and drops the whole message. The remaining functions merge properties,
 * check vectors and rotations, and tell which group a message belongs to.
 */
#include "engine/net/protocol.hpp"

#include <algorithm>
#include <cmath>

#include "engine/net/byte_stream.hpp"
#include "engine/net/state_record.hpp"

namespace engine {

namespace {

// A view id is its owner's id times the block size plus a serial, so the ids of the highest player
// all lie below this bound.
constexpr std::int32_t kMaxViewId = (kMaxPlayerId + 1) * kViewIdsPerPlayer;

// Every message is described once, by `fields` below: the order of its fields and the kind and
// limits of each. The encoder writes what a field holds and ignores the limits (a message built
// past them still encodes, and its receiver refuses it); the decoder reads each field and fails
// on anything outside them.

class Encoder {
 public:
  void u8(const std::uint8_t& v) { w_.u8(v); }
  void u16(const std::uint16_t& v) { w_.u16(v); }
  void u32(const std::uint32_t& v) { w_.u32(v); }
  void f32(const float& v) { w_.f32(v); }
  void flag(const bool& v) { w_.u8(v); }
  // A count of players: one byte, at most `max`.
  void small(const std::uint8_t& v, std::uint8_t) { w_.u8(v); }
  void id(const std::int32_t& v, std::int32_t) { w_.varint(static_cast<std::uint32_t>(v)); }
  void text(const std::string& v, std::size_t) { w_.str(v); }
  void position(const Vec3& v) {
    w_.f32(v.x);
    w_.f32(v.y);
    w_.f32(v.z);
  }
  void rotation(const Quat& q) {
    w_.f32(q.x);
    w_.f32(q.y);
    w_.f32(q.z);
    w_.f32(q.w);
  }
  void properties(const PropertyList& props) {
    w_.varint(static_cast<std::uint32_t>(props.size()));
    for (const auto& [key, value] : props) {
      w_.str(key);
      w_.svarint(value);
    }
  }
  // A list: its length, at most `max`; the caller then visits each item.
  template <class T>
  std::size_t items(const std::vector<T>& list, std::size_t) {
    w_.varint(static_cast<std::uint32_t>(list.size()));
    return list.size();
  }
  // Whether an optional part follows; the caller then visits it.
  template <class T>
  bool present(const std::optional<T>& item) {
    w_.u8(item.has_value());
    return item.has_value();
  }
  // The state frame and a run's piece: the rest of the message.
  void frame(const std::vector<std::uint8_t>& bytes) { w_.raw(bytes); }
  void piece(const std::vector<std::uint8_t>& bytes, std::uint32_t, std::uint32_t) {
    w_.raw(bytes);
  }
  void check(bool) {}

  ByteWriter& writer() { return w_; }

 private:
  ByteWriter w_;
};

class Decoder {
 public:
  explicit Decoder(ByteReader& r) : r_(r) {}

  void u8(std::uint8_t& v) { v = r_.u8(); }
  void u16(std::uint16_t& v) { v = r_.u16(); }
  void u32(std::uint32_t& v) { v = r_.u32(); }
  void f32(float& v) { v = r_.f32(); }
  void flag(bool& v) {
    const std::uint8_t b = r_.u8();
    check(b <= 1);
    v = b == 1;
  }
  void small(std::uint8_t& v, std::uint8_t max) {
    v = r_.u8();
    check(v <= max);
  }
  void id(std::int32_t& v, std::int32_t max) {
    const std::uint32_t u = r_.varint();
    // Compared while still unsigned: a varint above the int32 range would turn negative in the
    // cast and slip under a signed limit.
    check(u <= static_cast<std::uint32_t>(max));
    v = static_cast<std::int32_t>(u);
  }
  void text(std::string& v, std::size_t maxLength) { v = r_.str(maxLength); }
  void position(Vec3& v) {
    v.x = r_.f32();
    v.y = r_.f32();
    v.z = r_.f32();
    check(isBounded(v));
  }
  void rotation(Quat& q) {
    q.x = r_.f32();
    q.y = r_.f32();
    q.z = r_.f32();
    q.w = r_.f32();
    check(isValidRotation(q));
  }
  void properties(PropertyList& props) {
    const std::uint32_t n = r_.varint();
    // A count over the limit marks the reader as failed, and the loop condition then stops before
    // the first entry.
    check(n <= kMaxProperties);
    for (std::uint32_t i = 0; i < n && !r_.failed(); ++i) {
      std::string key = r_.str(kMaxPropertyKeyLength);
      check(!key.empty());
      // Keys must be unique: mergeProperties and NetPlayer::property take the first match, so a
      // second entry of the same key would never be reached.
      for (const auto& p : props) check(p.first != key);
      props.emplace_back(std::move(key), r_.svarint());
    }
  }
  template <class T>
  std::size_t items(std::vector<T>& list, std::size_t max) {
    const std::uint32_t n = r_.varint();
    check(n <= max);
    // Must precede the resize, so that an oversized length allocates nothing; the zero also keeps
    // `list` from visiting items.
    if (r_.failed()) return 0;
    list.resize(n);
    return n;
  }
  template <class T>
  bool present(std::optional<T>& item) {
    bool there = false;
    flag(there);
    // After a failure the item stays empty and the caller skips its fields. This counts on `item`
    // arriving empty, as it does from decodeIndex.
    if (there && !r_.failed()) item.emplace();
    return item.has_value();
  }
  void frame(std::vector<std::uint8_t>& bytes) {
    auto rest = r_.rest();
    check(parseStateFrame(rest).has_value());
    if (!r_.failed()) bytes.assign(rest.begin(), rest.end());
  }
  void piece(std::vector<std::uint8_t>& bytes, std::uint32_t total, std::uint32_t offset) {
    // With offset past total, the subtraction below wraps to a large number, but the reader has
    // already failed by then and nothing is copied. With total 1000 and offset 900, at most 100
    // bytes may follow.
    check(total <= kMaxRunBytes && offset <= total);
    auto rest = r_.rest();
    check(rest.size() <= kRunPieceBytes && rest.size() <= total - offset);
    if (!r_.failed()) bytes.assign(rest.begin(), rest.end());
  }
  void check(bool ok) {
    if (!ok) r_.fail();
  }

 private:
  ByteReader& r_;
};

// A placed object after its ids: the template it is made from, its pose and its group.
template <class V, class Placed>
void placement(V& v, Placed& x) {
  v.text(x.path, kMaxTemplatePathLength);
  v.position(x.position);
  v.rotation(x.rotation);
  v.u8(x.group);
}
// A remote call after the sender, if the message names one.
template <class V, class Call>
void call(V& v, Call& x) {
  v.id(x.viewId, kMaxViewId);
  v.text(x.name, kMaxRemoteCallNameLength);
}

// The fields of each message and record, in wire order.
template <class V>
void fields(V& v, PlayerRecord& x) {
  v.id(x.id, kMaxPlayerId);
  v.text(x.nickname, kMaxNicknameLength);
  v.properties(x.properties);
}
template <class V>
void fields(V& v, RoomListEntry& x) {
  v.text(x.name, kMaxRoomNameLength);
  v.small(x.playerCount, kMaxPlayersPerRoom);
  v.small(x.maxPlayers, kMaxPlayersPerRoom);
  v.flag(x.open);
}
template <class V>
void fields(V& v, msg::BoardRow& x) {
  v.u32(x.rank);
  v.text(x.playerName, kMaxPlayerNameLength);
  v.f32(x.time);
  v.u8(x.stars);
  v.check(x.rank != 0 && std::isfinite(x.time) && x.stars <= 3);
}
// A list: its length, at most `max`, then each item's fields.
template <class V, class T>
void list(V& v, std::vector<T>& items, std::size_t max) {
  const std::size_t n = v.items(items, max);
  for (std::size_t i = 0; i < n; ++i) fields(v, items[i]);
}
// Messages with nothing but their type.
template <class V, class Empty>
requires std::is_empty_v<Empty>
void fields(V&, Empty&) {}
// A code and its reason.
template <class V, class Coded>
requires requires(Coded c) {
  { c.code } -> std::same_as<std::uint16_t&>;
  { c.message } -> std::same_as<std::string&>;
}
// Chosen by the shape of the struct, not its name. Only these two fields travel, so a message of
// this shape that gains another member needs its own overload.
void fields(V& v, Coded& x) {
  v.u16(x.code);
  v.text(x.message, kMaxMessageTextLength);
}
template <class V>
void fields(V& v, msg::Hello& x) {
  v.u8(x.revision);
  v.text(x.version, kMaxVersionLength);
  v.text(x.nickname, kMaxNicknameLength);
}
template <class V>
void fields(V& v, msg::CreateRoom& x) {
  v.text(x.name, kMaxRoomNameLength);
  v.small(x.maxPlayers, kMaxPlayersPerRoom);
  v.flag(x.open);
  v.flag(x.visible);
}
template <class V>
void fields(V& v, msg::JoinRoom& x) {
  v.text(x.name, kMaxRoomNameLength);
}
template <class V>
void fields(V& v, msg::SetNickname& x) {
  v.text(x.nickname, kMaxNicknameLength);
}
template <class V>
void fields(V& v, msg::SetProperties& x) {
  v.id(x.playerId, kMaxPlayerId);
  v.properties(x.properties);
}
template <class V>
void fields(V& v, msg::Instantiate& x) {
  v.id(x.viewId, kMaxViewId);
  placement(v, x);
}
template <class V>
void fields(V& v, msg::Destroy& x) {
  v.id(x.viewId, kMaxViewId);
}
template <class V>
void fields(V& v, msg::RemoteCall& x) {
  call(v, x);
}
// A view's latest state, sent and as relayed.
template <class V, class ViewState>
requires requires(ViewState s) {
  { s.viewId } -> std::same_as<std::int32_t&>;
  { s.frame } -> std::same_as<std::vector<std::uint8_t>&>;
}
// Matched by its members, like the coded messages above. The frame has to be the last field,
// because its decoder takes all remaining bytes.
void fields(V& v, ViewState& x) {
  v.id(x.viewId, kMaxViewId);
  v.frame(x.frame);
}
template <class V>
void fields(V& v, msg::RoomList& x) {
  list(v, x.rooms, kMaxListedRooms);
}
template <class V>
void fields(V& v, msg::RoomJoined& x) {
  v.text(x.name, kMaxRoomNameLength);
  v.flag(x.created);
  v.id(x.localId, kMaxPlayerId);
  v.id(x.masterId, kMaxPlayerId);
  v.small(x.maxPlayers, kMaxPlayersPerRoom);
  list(v, x.players, kMaxPlayersPerRoom);
}
template <class V>
void fields(V& v, msg::PlayerEntered& x) {
  fields(v, x.player);
}
template <class V>
void fields(V& v, msg::PlayerLeft& x) {
  v.id(x.playerId, kMaxPlayerId);
  v.id(x.masterId, kMaxPlayerId);
}
template <class V>
void fields(V& v, msg::PlayerUpdated& x) {
  fields(v, x.player);
}
template <class V>
void fields(V& v, msg::ObjectCreated& x) {
  v.id(x.viewId, kMaxViewId);
  v.id(x.ownerId, kMaxPlayerId);
  placement(v, x);
}
template <class V>
void fields(V& v, msg::ObjectRemoved& x) {
  v.id(x.viewId, kMaxViewId);
}
template <class V>
void fields(V& v, msg::RemoteCallFrom& x) {
  v.id(x.senderId, kMaxPlayerId);
  call(v, x);
}
template <class V>
void fields(V& v, msg::Redirect& x) {
  v.text(x.address, kMaxServerAddressLength);
  v.text(x.room, kMaxRoomNameLength);
  // The text limits are only upper bounds, so emptiness needs its own test.
  v.check(!x.address.empty() && !x.room.empty());
}
template <class V>
void fields(V& v, msg::SubmitRun& x) {
  v.text(x.playerKey, kPlayerKeyLength);
  v.text(x.playerName, kMaxPlayerNameLength);
  v.u32(x.total);
  v.u32(x.offset);
  // Total and offset must be read before the piece, whose decoder checks its length against them,
  // and no field may follow it.
  v.piece(x.piece, x.total, x.offset);
}
template <class V>
void fields(V& v, msg::QueryBoard& x) {
  v.text(x.board, kMaxBoardNameLength);
  v.text(x.playerKey, kPlayerKeyLength);
  v.u8(x.top);
  v.check(x.top >= 1 && x.top <= kMaxBoardRows);
}
template <class V>
void fields(V& v, msg::FetchRun& x) {
  v.text(x.board, kMaxBoardNameLength);
  v.u16(x.rank);
  v.check(x.rank >= 1);
}
template <class V>
void fields(V& v, msg::BoardReply& x) {
  v.u16(x.code);
  v.text(x.board, kMaxBoardNameLength);
  v.u32(x.entries);
  list(v, x.top, kMaxBoardRows);
  // The own row is dereferenced only when `present` reports a value: the encoder saw one, or the
  // decoder has just created one.
  if (v.present(x.own)) fields(v, *x.own);
}
template <class V>
void fields(V& v, msg::RunPiece& x) {
  v.u16(x.code);
  v.text(x.board, kMaxBoardNameLength);
  v.u16(x.rank);
  v.u32(x.total);
  v.u32(x.offset);
  v.piece(x.piece, x.total, x.offset);
}

template <std::size_t I = 0>
std::optional<Message> decodeIndex(std::size_t index, ByteReader& r) {
  if constexpr (I < std::variant_size_v<Message>) {
    if (index != I) return decodeIndex<I + 1>(index, r);
    std::variant_alternative_t<I, Message> x{};
    Decoder d(r);
    fields(d, x);
    return Message{std::in_place_index<I>, std::move(x)};
  } else {
    return std::nullopt;
  }
}

}  // namespace

// Overwrites the keys already there and adds the rest, never removing one: {a 1, c 3} merged with
// {b 2, c 5} gives {a 1, b 2, c 5}. The number of entries is not limited here.
void mergeProperties(PropertyList& into, const PropertyList& changes) {
  for (const auto& change : changes) {
    auto it = std::find_if(into.begin(), into.end(),
                           [&](const auto& p) { return p.first == change.first; });
    if (it != into.end())
      it->second = change.second;
    else
      into.push_back(change);
  }
  // Restores the order by key that NetPlayer promises; with unique keys the values never decide
  // it.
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
  // Comparing the squared length avoids a square root; the tolerance of 0.002 allows a length
  // error of about 0.001. A length of 1.002 gives about 1.004 and is refused, as is an all-zero
  // quaternion, which is off by 1.
  return std::fabs(len2 - 1.0f) <= 2e-3f;
}

bool isClientMessage(const Message& m) {
  // Relies on the variant's order: indices 0 to 10 count as client messages, so an alternative
  // inserted among them would change the answer for others. The three board requests are tested by
  // type and may stand anywhere.
  return m.index() <= 10 || std::holds_alternative<msg::SubmitRun>(m) ||
         std::holds_alternative<msg::QueryBoard>(m) || std::holds_alternative<msg::FetchRun>(m);
}

bool isBoardMessage(const Message& m) {
  return std::holds_alternative<msg::SubmitRun>(m) || std::holds_alternative<msg::QueryBoard>(m) ||
         std::holds_alternative<msg::FetchRun>(m);
}

std::vector<std::uint8_t> encodeMessage(const Message& m) {
  Encoder e;
  e.writer().u8(static_cast<std::uint8_t>(m.index()));
  // The encoder only reads the fields it is handed.
  std::visit([&](const auto& x) { fields(e, const_cast<std::decay_t<decltype(x)>&>(x)); }, m);
  return e.writer().take();
}

std::optional<Message> decodeMessage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return std::nullopt;
  ByteReader r(bytes);
  std::size_t type = r.u8();
  auto m = decodeIndex(type, r);
  // Leftover bytes are refused too: a JoinRoom with one byte after its name yields nullopt, as
  // does an unknown type or a failed field.
  if (!m || r.failed() || !r.atEnd()) return std::nullopt;
  return m;
}

}  // namespace engine
