/*
 * Turns one server's room list into bytes and back, then merges decoded entries into a table keyed
 * by version. The encoder writes what it is given, and the limits are applied in the decoder. Both
 * must handle the fields in the same order, and a changed layout needs a new kEntryFormat, since
 * any other first byte is refused.
 */
#include "engine/net/shared_rooms.hpp"

#include <algorithm>

#include "engine/net/byte_stream.hpp"
#include "engine/net/network_types.hpp"

namespace engine {

namespace {
constexpr std::uint8_t kEntryFormat = 1;
constexpr std::uint8_t kOpen = 1, kVisible = 2;
}  // namespace

std::vector<std::uint8_t> encodeServerEntry(const ServerEntry& entry) {
  ByteWriter w;
  w.u8(kEntryFormat);
  w.str(entry.address);
  w.varint(static_cast<std::uint32_t>(entry.rooms.size()));
  for (const SharedRoom& r : entry.rooms) {
    w.str(r.version);
    w.str(r.entry.name);
    w.u8(r.entry.playerCount);
    w.u8(r.entry.maxPlayers);
    w.u8(static_cast<std::uint8_t>((r.entry.open ? kOpen : 0) | (r.visible ? kVisible : 0)));
    const auto ms = static_cast<std::uint64_t>(r.createdMs);
    // The creation time travels as two 32-bit halves, low one first: 0x100000005 is written as 5,
    // then 1.
    w.u32(static_cast<std::uint32_t>(ms));
    w.u32(static_cast<std::uint32_t>(ms >> 32));
  }
  return w.take();
}

std::optional<ServerEntry> decodeServerEntry(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  if (r.u8() != kEntryFormat) return std::nullopt;
  ServerEntry entry;
  entry.address = r.str(kMaxServerAddressLength);
  if (r.failed() || !parseServerAddress(entry.address)) return std::nullopt;
  const std::uint32_t count = r.varint();
  if (count > kMaxSharedRooms) return std::nullopt;
  // A permitted count may still exceed what the bytes hold, so the loop also ends at a failed
  // read, which the check after it turns into a rejection.
  for (std::uint32_t i = 0; i < count && !r.failed(); ++i) {
    SharedRoom room;
    room.version = r.str(kMaxVersionLength);
    room.entry.name = r.str(kMaxRoomNameLength);
    room.entry.playerCount = r.u8();
    room.entry.maxPlayers = r.u8();
    const std::uint8_t flags = r.u8();
    const std::uint64_t low = r.u32(), high = r.u32();
    room.createdMs = static_cast<std::int64_t>(low | (high << 32));
    room.entry.open = flags & kOpen;
    room.visible = flags & kVisible;
    if (room.version.empty() || room.entry.name.empty() || room.entry.maxPlayers == 0 ||
        room.entry.maxPlayers > kMaxPlayersPerRoom ||
        room.entry.playerCount > room.entry.maxPlayers || (flags & ~(kOpen | kVisible)) != 0 ||
        room.createdMs < 0)
      return std::nullopt;
    entry.rooms.push_back(std::move(room));
  }
  if (r.failed() || !r.atEnd()) return std::nullopt;
  return entry;
}

RemoteRooms gatherRemoteRooms(const std::vector<ServerEntry>& entries) {
  RemoteRooms table;
  for (const ServerEntry& e : entries)
    for (const SharedRoom& room : e.rooms) table[room.version].push_back({room, e.address});
  // Rooms created in the same millisecond keep the order in which their entries were passed in.
  for (auto& [version, rooms] : table)
    std::stable_sort(rooms.begin(), rooms.end(), [](const RemoteRoom& a, const RemoteRoom& b) {
      return a.room.createdMs < b.room.createdMs;
    });
  return table;
}

}  // namespace engine
