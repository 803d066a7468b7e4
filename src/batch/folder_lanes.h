#ifndef ARI2XLS_BATCH_FOLDER_LANES_H_
#define ARI2XLS_BATCH_FOLDER_LANES_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostfs/folder_identity.h"

namespace ari2xls {

/// The operands of a batch that are claimed and wait for a worker, in a lane for each folder.
/// Creating a file in a folder and looking up a name there both take the kernel's lock of that
/// folder, so workers in one folder wait for each other: a worker is handed the first operand of
/// a folder no other worker is in where there is one, and shares a folder only where none is
/// free. Within a lane the operands are handed out in the order they were added, so an operand
/// that has to wait for an earlier one of its folder always finds that one taken already.
///
/// `Claim` is what the claim of an operand decided, handed out with it. Not thread-safe: the
/// caller holds its own lock around every call.
template <typename Claim>
class FolderLanes {
 public:
  /// An operand as it is handed out.
  struct Taken {
    std::size_t index = 0;  ///< the operand's index in the batch
    std::size_t lane = 0;   ///< its lane, for leave()
    Claim claim{};
  };

  /// Adds operand `index`, the one after the last added (any index when none waits), of `folder`
  /// with its claim; operands of no folder that could be looked at share one lane.
  void add(std::size_t index, const std::optional<FolderIdentity>& folder, Claim claim) {
    if (window_.empty()) windowStart_ = index;
    std::size_t lane = laneOf(folder);
    window_.push_back(Entry{.claim = std::move(claim), .lane = lane});
    Lane& l = lanes_[lane];
    if (l.tail != kNone) {
      entry(l.tail).next = index;
    } else {
      l.head = index;
      (l.inFlight == 0 ? free_ : busy_).insert(index);
    }
    l.tail = index;
  }

  /// Hands out the first operand of a lane no worker is in; nullopt when there is none.
  std::optional<Taken> takeFromFreeLane() {
    if (free_.empty()) return std::nullopt;
    return take(*free_.begin());
  }

  /// Hands out the first operand of all that wait, in whichever lane; nullopt when none waits.
  std::optional<Taken> takeFirst() {
    if (!free_.empty() && (busy_.empty() || *free_.begin() < *busy_.begin())) {
      return take(*free_.begin());
    }
    if (busy_.empty()) return std::nullopt;
    return take(*busy_.begin());
  }

  /// The worker that took an operand of `lane` is done with it.
  void leave(std::size_t lane) {
    Lane& l = lanes_[lane];
    if (--l.inFlight > 0) return;
    if (l.head != kNone) {
      busy_.erase(l.head);
      free_.insert(l.head);
    } else {
      dropLane(lane);
    }
  }

  /// How many operands the window spans, from the first that waits to the last added: what
  /// the lanes hold in memory.
  std::size_t span() const { return window_.size(); }

  /// How many workers are in a lane of `folder` at once (for tests).
  std::size_t inFlight(const std::optional<FolderIdentity>& folder) const {
    if (!folder) return lanes_[kNoFolderLane].inFlight;
    auto found = laneOfFolder_.find(*folder);
    return found == laneOfFolder_.end() ? 0 : lanes_[found->second].inFlight;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kNoFolderLane = 0;

  /// An operand in the window: waiting in its lane, or handed out already.
  struct Entry {
    Claim claim{};
    std::size_t lane = 0;
    std::size_t next = kNone;  ///< the next operand of its lane, where one is added
    bool taken = false;
  };
  /// The operands of one folder that wait, linked through their entries, and the workers in it.
  struct Lane {
    std::size_t head = kNone, tail = kNone;
    std::size_t inFlight = 0;
  };
  /// Spreads folders over the map's buckets.
  struct FolderHash {
    std::size_t operator()(const FolderIdentity& folder) const {
      return static_cast<std::size_t>(folder.node * 0x9e3779b97f4a7c15ULL ^ folder.volume);
    }
  };

  Entry& entry(std::size_t index) { return window_[index - windowStart_]; }

  /// The lane of `folder`, made where it has none.
  std::size_t laneOf(const std::optional<FolderIdentity>& folder) {
    if (lanes_.empty()) lanes_.emplace_back();  // the lane of operands of no folder
    if (!folder) return kNoFolderLane;
    auto [found, added] = laneOfFolder_.try_emplace(*folder, 0);
    if (!added) return found->second;
    if (unusedLanes_.empty()) {
      found->second = lanes_.size();
      lanes_.emplace_back();
    } else {
      found->second = unusedLanes_.back();
      unusedLanes_.pop_back();
      lanes_[found->second] = Lane{};
    }
    laneFolder_.resize(lanes_.size());
    laneFolder_[found->second] = *folder;
    return found->second;
  }

  /// Forgets a lane that nothing waits in and no worker is in, so that a batch over many
  /// folders keeps only the lanes in use.
  void dropLane(std::size_t lane) {
    if (lane == kNoFolderLane) return;
    laneOfFolder_.erase(laneFolder_[lane]);
    unusedLanes_.push_back(lane);
  }

  /// Hands out `index`, the first operand of its lane.
  Taken take(std::size_t index) {
    Entry& e = entry(index);
    Lane& l = lanes_[e.lane];
    (l.inFlight == 0 ? free_ : busy_).erase(index);
    l.head = e.next;
    if (l.head == kNone) {
      l.tail = kNone;
    } else {
      busy_.insert(l.head);
    }
    ++l.inFlight;
    e.taken = true;
    Taken taken{.index = index, .lane = e.lane, .claim = std::move(e.claim)};
    while (!window_.empty() && window_.front().taken) {
      window_.pop_front();
      ++windowStart_;
    }
    return taken;
  }

  std::deque<Entry> window_;                ///< the operands from windowStart_ on
  std::size_t windowStart_ = 0;             ///< the index of window_.front()
  std::vector<Lane> lanes_;                 ///< by lane; lane 0 holds operands of no folder
  std::vector<FolderIdentity> laneFolder_;  ///< the folder of each lane
  std::vector<std::size_t> unusedLanes_;    ///< dropped lanes, to be used again
  std::unordered_map<FolderIdentity, std::size_t, FolderHash> laneOfFolder_;
  /// The first operand of each lane with operands waiting: lanes no worker is in, and the others.
  std::set<std::size_t> free_, busy_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_BATCH_FOLDER_LANES_H_
