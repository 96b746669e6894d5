/*
 * Finds a player's property by linear search, and splits a server address at its last colon into
 * host and port.
 */
#include "engine/net/network_types.hpp"

namespace engine {

std::optional<std::int32_t> NetPlayer::property(std::string_view key) const {
  for (const auto& [k, v] : properties)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<std::pair<std::string, std::uint16_t>> parseServerAddress(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    return std::nullopt;
  std::string_view portText = text.substr(colon + 1);
  // At most five digits keep the sum below 100000, so the int cannot overflow; "00080" still
  // passes, as port 80.
  if (portText.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return std::make_pair(std::string(text.substr(0, colon)), static_cast<std::uint16_t>(port));
}

}  // namespace engine
