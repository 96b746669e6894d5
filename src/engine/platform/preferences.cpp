#include "engine/platform/preferences.hpp"

#include <algorithm>

namespace engine {

// ---- MemoryPreferenceStore ----

std::optional<PreferenceValue> MemoryPreferenceStore::get(std::string_view key) const {
  for (const auto& [k, v] : values_)
    if (k == key) return v;
  return std::nullopt;
}

bool MemoryPreferenceStore::set(std::string_view key, const PreferenceValue& value) {
  for (auto& [k, v] : values_)
    if (k == key) {
      v = value;
      return true;
    }
  values_.emplace_back(std::string(key), value);
  return true;
}

bool MemoryPreferenceStore::remove(std::string_view key) {
  std::erase_if(values_, [&](const auto& p) { return p.first == key; });
  return true;
}

bool MemoryPreferenceStore::clear() {
  values_.clear();
  return true;
}

std::vector<std::pair<std::string, PreferenceValue>> MemoryPreferenceStore::all() const {
  auto copy = values_;
  std::sort(copy.begin(), copy.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return copy;
}

// ---- Preferences facade ----

namespace {
std::unique_ptr<PreferenceStore>& installed() {
  static std::unique_ptr<PreferenceStore> store = std::make_unique<MemoryPreferenceStore>();
  return store;
}
}  // namespace

void Preferences::install(std::unique_ptr<PreferenceStore> store) {
  installed() = store ? std::move(store) : std::make_unique<MemoryPreferenceStore>();
}

PreferenceStore& Preferences::store() { return *installed(); }

bool Preferences::hasKey(std::string_view key) { return store().get(key).has_value(); }

int Preferences::getInt(std::string_view key, int defaultValue) {
  auto v = store().get(key);
  if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
  return defaultValue;
}

float Preferences::getFloat(std::string_view key, float defaultValue) {
  auto v = store().get(key);
  if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
  return defaultValue;
}

std::string Preferences::getString(std::string_view key, std::string_view defaultValue) {
  auto v = store().get(key);
  if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
  return std::string(defaultValue);
}

void Preferences::setInt(std::string_view key, int value) { store().set(key, value); }
void Preferences::setFloat(std::string_view key, float value) { store().set(key, value); }
void Preferences::setString(std::string_view key, std::string_view value) {
  store().set(key, std::string(value));
}
void Preferences::deleteKey(std::string_view key) { store().remove(key); }
void Preferences::deleteAll() { store().clear(); }

}  // namespace engine
