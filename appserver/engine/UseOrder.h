#pragma once
// Entries by their text, kept in the order of their use: the one unused
// longest is the first, found at once when room is made, however many there
// are.
#include <QHash>
#include <QString>
#include <iterator>
#include <list>
#include <utility>

template <class V>
class UseOrder {
 public:
  using Entry = std::pair<QString, V>;

  // The entry of `key`, or nullptr.
  Entry *find(const QString &key) {
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &*it.value();
  }
  bool contains(const QString &key) const { return index_.contains(key); }
  bool isEmpty() const { return order_.empty(); }
  qsizetype size() const { return index_.size(); }
  // Now the one used last.
  void used(const QString &key) {
    const auto it = index_.constFind(key);
    if (it != index_.constEnd())
      order_.splice(order_.end(), order_, it.value());
  }
  // In as the one used last, in place of any entry of the same key.
  void insert(const QString &key, V value) {
    erase(key);
    order_.emplace_back(key, std::move(value));
    index_.insert(key, std::prev(order_.end()));
  }
  void erase(const QString &key) {
    const auto it = index_.constFind(key);
    if (it == index_.constEnd())
      return;
    order_.erase(it.value());
    index_.erase(it);
  }
  // The one unused longest (not empty).
  Entry &oldest() { return order_.front(); }
  void dropOldest() {
    index_.remove(order_.front().first);
    order_.pop_front();
  }
  void clear() {
    index_.clear();
    order_.clear();
  }
  // Oldest first.
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }

 private:
  std::list<Entry> order_;
  QHash<QString, typename std::list<Entry>::iterator> index_;
};
