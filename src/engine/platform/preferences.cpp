/*
 * Implements the shared write outcome, the blocking writes built on submit and flush, the
 * in-memory store and the process-wide facade. A facade setter wraps its value in a change and
 * submits it to the installed store, which answers with a PendingWrite. The blocking forms submit,
 * flush and then wait on that same kind of result. A facade getter asks the store and falls back
 * to the caller's default.
 */
#include "engine/platform/preferences.hpp"

#include <condition_variable>

namespace engine {

// ---- PreferenceChange ----

PreferenceChange PreferenceChange::set(std::string_view key, PreferenceValue value) {
  return {Kind::Set, std::string(key), std::move(value)};
}
PreferenceChange PreferenceChange::remove(std::string_view key) {
  // The zero only fills the value field; stores go by the kind and ignore it.
  return {Kind::Remove, std::string(key), 0};
}
PreferenceChange PreferenceChange::clear() { return {Kind::Clear, {}, 0}; }

// ---- PendingWrite ----

struct PendingWrite::State {
  mutable std::mutex mutex;
  mutable std::condition_variable doneSignal;
  // The mutex guards this and the two fields below, which are set together so that no reader sees
  // a half-reported outcome.
  bool done = false;
  bool ok = false;
  std::string error;
};

PendingWrite PendingWrite::started() {
  PendingWrite w;
  w.state_ = std::make_shared<State>();
  return w;
}

PendingWrite PendingWrite::failed(std::string error) {
  // Completed before it is returned, so waiting on it never blocks.
  PendingWrite w = started();
  w.complete(false, std::move(error));
  return w;
}

bool PendingWrite::done() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

bool PendingWrite::wait() const {
  if (!state_) return true;
  std::unique_lock lock(state_->mutex);
  // The condition is tested before sleeping and after each wake-up, so a completion that came
  // earlier is not missed and a spurious wake-up is harmless.
  state_->doneSignal.wait(lock, [&] { return state_->done; });
  return state_->ok;
}

std::string PendingWrite::error() const {
  if (!state_) return {};
  std::lock_guard lock(state_->mutex);
  // Also empty while the write is pending, so an empty text alone does not prove success.
  if (!state_->done || state_->ok) return {};
  // A failure reported without a reason still gets a text.
  return state_->error.empty() ? "the write failed" : state_->error;
}

void PendingWrite::complete(bool ok, std::string error) {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->done) return;
    state_->done = true;
    state_->ok = ok;
    state_->error = ok ? std::string() : std::move(error);
  }
  // Signalled after the lock is released, so a woken waiter does not run straight into it.
  state_->doneSignal.notify_all();
}

// ---- PreferenceStore ----

bool PreferenceStore::write(std::vector<PreferenceChange> changes) {
  // The result comes from this submission's own outcome, not from flush, whose answer also covers
  // earlier submissions. The flush must come before the wait so that the changes are committed on
  // this thread.
  PendingWrite w = submit(std::move(changes));
  flush();
  return w.wait();
}

bool PreferenceStore::set(std::string_view key, const PreferenceValue& value) {
  // Goes through the virtual write, as remove and clear do, so a store that overrides write
  // changes all three.
  return write({PreferenceChange::set(key, value)});
}
bool PreferenceStore::remove(std::string_view key) {
  return write({PreferenceChange::remove(key)});
}
bool PreferenceStore::clear() { return write({PreferenceChange::clear()}); }

// ---- MemoryPreferenceStore ----

std::optional<PreferenceValue> MemoryPreferenceStore::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, PreferenceValue>> MemoryPreferenceStore::all() const {
  std::lock_guard lock(mutex_);
  return {values_.begin(), values_.end()};
}

PendingWrite MemoryPreferenceStore::submit(std::vector<PreferenceChange> changes) {
  // Held for the whole batch, so readers see all of its changes or none.
  std::lock_guard lock(mutex_);
  for (auto& c : changes) {
    switch (c.kind) {
      // Replaces the old value even if it was of another kind. Changes apply in order: a clear
      // followed by a set leaves just that key.
      case PreferenceChange::Kind::Set: values_.insert_or_assign(c.key, std::move(c.value)); break;
      case PreferenceChange::Kind::Remove: values_.erase(c.key); break;
      case PreferenceChange::Kind::Clear: values_.clear(); break;
    }
  }
  // Counts submissions, not changes: a batch of three adds one.
  ++commits_;
  // A default PendingWrite is already done and successful, which fits because the changes are in
  // place by now.
  return {};
}

PreferenceStats MemoryPreferenceStore::stats() const {
  std::lock_guard lock(mutex_);
  return {commits_, 0, 0};  // nothing here ever reaches a disk
}

// ---- Preferences facade ----

namespace {
// Returns the owning pointer by reference so that install can replace it. It starts with a memory
// store, so store() can be used before any install.
std::unique_ptr<PreferenceStore>& installed() {
  static std::unique_ptr<PreferenceStore> store = std::make_unique<MemoryPreferenceStore>();
  return store;
}
}  // namespace

void Preferences::install(std::unique_ptr<PreferenceStore> store) {
  // The replaced store is destroyed here, so references obtained earlier from store() must not be
  // used afterwards.
  installed() = store ? std::move(store) : std::make_unique<MemoryPreferenceStore>();
}

std::unique_ptr<PreferenceStore> Preferences::exchange(std::unique_ptr<PreferenceStore> store) {
  // Moved out first so that install does not destroy it. The slot is empty until install fills it,
  // so no other thread may use the facade during the exchange.
  std::unique_ptr<PreferenceStore> old = std::move(installed());
  install(std::move(store));
  return old;
}

PreferenceStore& Preferences::store() { return *installed(); }

bool Preferences::hasKey(std::string_view key) { return store().get(key).has_value(); }

int Preferences::getInt(std::string_view key, int defaultValue) {
  auto v = store().get(key);
  // The kind must match exactly, with no conversion: a stored float 3.0 read as an int gives the
  // default. The other getters do the same.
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

PendingWrite Preferences::setInt(std::string_view key, int value) {
  return write({PreferenceChange::set(key, value)});
}
PendingWrite Preferences::setFloat(std::string_view key, float value) {
  return write({PreferenceChange::set(key, value)});
}
PendingWrite Preferences::setString(std::string_view key, std::string_view value) {
  // Copied into a string, so the change does not depend on the caller's text staying alive.
  return write({PreferenceChange::set(key, std::string(value))});
}
PendingWrite Preferences::deleteKey(std::string_view key) {
  return write({PreferenceChange::remove(key)});
}
PendingWrite Preferences::deleteAll() { return write({PreferenceChange::clear()}); }
PendingWrite Preferences::write(std::vector<PreferenceChange> changes) {
  // Returns without waiting, unlike PreferenceStore::write, which blocks for the outcome.
  return store().submit(std::move(changes));
}
bool Preferences::flush() { return store().flush(); }

}  // namespace engine
