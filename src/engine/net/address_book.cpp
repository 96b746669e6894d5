/*
 * Keeps one entry per address with its counts and refusal times. admit both checks and counts a
 * peer, while for versions and rooms the caller asks the may... method first and then reports the
 * use. Each use needs its matching release, leaveVersion or roomRemoved, or the entry stays. Those
 * three receive no time, so they judge refusals by the last one passed to admit, refuse or expire.
 */
#include "engine/net/address_book.hpp"

#include <algorithm>

namespace engine {

const AddressBook::Entry* AddressBook::find(PeerAddress a) const {
  auto it = entries_.find(a);
  return it == entries_.end() ? nullptr : &it->second;
}

void AddressBook::tidy(PeerAddress a, double now) {
  auto it = entries_.find(a);
  if (it == entries_.end()) return;
  const Entry& e = it->second;
  if (e.peers == 0 && e.rooms == 0 && e.versions.empty() && now >= e.refusedUntil + e.refusal)
    entries_.erase(it);
}

bool AddressBook::admit(PeerAddress a, double now) {
  lastNow_ = now;
  if (refused(a, now)) return false;
  const Entry* e = find(a);
  if (e && e->peers >= limits_.peers) return false;
  // The entry is created only after the checks, so a rejected address gains none.
  ++entries_[a].peers;
  return true;
}

void AddressBook::release(PeerAddress a) {
  auto it = entries_.find(a);
  if (it == entries_.end()) return;
  if (it->second.peers > 0) --it->second.peers;
  tidy(a, lastNow_);
}

void AddressBook::refuse(PeerAddress a, double now) {
  lastNow_ = now;
  Entry& e = entries_[a];
  // A refusal is remembered for its own length after it ends. With the default 10 seconds, one at
  // time 0 ends at 10 and is remembered until 20; another at 15 lasts 20 seconds, until 35.
  const bool remembered = e.refusal > 0 && now < e.refusedUntil + e.refusal;
  e.refusal =
      remembered ? std::min(e.refusal * 2, limits_.maxRefusalSeconds) : limits_.refusalSeconds;
  e.refusedUntil = now + e.refusal;
}

bool AddressBook::refused(PeerAddress a, double now) const {
  const Entry* e = find(a);
  return e && now < e->refusedUntil;
}

bool AddressBook::mayUseVersion(PeerAddress a, const std::string& version) const {
  const Entry* e = find(a);
  if (!e) return limits_.versions > 0;
  return e->versions.contains(version) || static_cast<int>(e->versions.size()) < limits_.versions;
}

void AddressBook::useVersion(PeerAddress a, const std::string& version) {
  ++entries_[a].versions[version];
}

void AddressBook::leaveVersion(PeerAddress a, const std::string& version) {
  auto it = entries_.find(a);
  if (it == entries_.end()) return;
  auto v = it->second.versions.find(version);
  // The version is erased with its last peer, since mayUseVersion counts the map's keys against
  // the limit.
  if (v != it->second.versions.end() && --v->second <= 0) it->second.versions.erase(v);
  tidy(a, lastNow_);
}

bool AddressBook::mayCreateRoom(PeerAddress a) const {
  const Entry* e = find(a);
  return (e ? e->rooms : 0) < limits_.rooms;
}

void AddressBook::roomCreated(PeerAddress a) { ++entries_[a].rooms; }

void AddressBook::roomRemoved(PeerAddress a) {
  auto it = entries_.find(a);
  if (it == entries_.end()) return;
  if (it->second.rooms > 0) --it->second.rooms;
  tidy(a, lastNow_);
}

void AddressBook::expire(double now) {
  lastNow_ = now;
  std::erase_if(entries_, [&](const auto& kv) {
    const Entry& e = kv.second;
    return e.peers == 0 && e.rooms == 0 && e.versions.empty() && now >= e.refusedUntil + e.refusal;
  });
}

}  // namespace engine
