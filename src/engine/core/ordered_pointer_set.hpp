#pragma once
// An insertion-ordered set of pointers: add, remove and contains take constant time on average,
// and items() lists the members in the order they were added. Removals are applied to the list
// lazily, in one pass at the next items() (or before a removed pointer is added again), so
// tearing down a large scene one member at a time stays linear.
#include <unordered_set>
#include <vector>

namespace engine {

template <class T>
class OrderedPointerSet {
 public:
  // False when `p` is already a member.
  bool add(T* p) {
    if (members_.contains(p)) return false;
    if (removed_.contains(p)) compact();  // re-added: it goes to the end, as a new member
    members_.insert(p);
    items_.push_back(p);
    return true;
  }
  // False when `p` is not a member.
  bool remove(T* p) {
    if (members_.erase(p) == 0) return false;
    removed_.insert(p);
    return true;
  }
  bool contains(T* p) const { return members_.contains(p); }
  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  void clear() {
    items_.clear();
    // Clearing a hash set sweeps every bucket even when it holds nothing, and a set that once
    // held a scene's worth keeps that many buckets: clear only what has members.
    if (!members_.empty()) members_.clear();
    if (!removed_.empty()) removed_.clear();
  }
  // The members in the order they were added. The reference stays valid until the next add.
  const std::vector<T*>& items() {
    compact();
    return items_;
  }

 private:
  void compact() {
    if (removed_.empty()) return;
    std::erase_if(items_, [this](T* p) { return removed_.contains(p); });
    removed_.clear();
  }

  std::vector<T*> items_;
  std::unordered_set<T*> members_;
  std::unordered_set<T*> removed_;
};

}  // namespace engine
