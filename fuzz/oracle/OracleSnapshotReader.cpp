/*
 * Turns the events of readJson into a tree of nodes that own their texts, and refuses documents of
 * the wrong shape. Each open object or array has a Frame; key notes in the top frame which member
 * awaits a value, and the next value event fills that member, opens a frame or fails. An unknown
 * member's value is passed over by counting its containers in skipDepth_. A handler method that
 * returns false ends the reading, and readSnapshot then returns none.
 */
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/JsonReader.h"
#include "fuzz/oracle/OracleSnapshot.h"

namespace skiffwise::oracle {

namespace {

// The member whose value a frame awaits: none between members and in arrays, skipped after a name
// the object does not know.
enum class Member : std::uint8_t { none, generated, roots, name, path, children, skipped };

// The bit of a member in Frame::seen: children is 5, so its bit is 32. With eight bits, no
// enumerator used here may exceed 7.
constexpr std::uint8_t bit(Member m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }

const char* memberName(Member m) {
  switch (m) {
    case Member::generated:
      return "generated";
    case Member::roots:
      return "roots";
    case Member::name:
      return "name";
    case Member::path:
      return "path";
    case Member::children:
      return "children";
    default:
      return "";
  }
}

// Builds the records as values arrive, keeping the open containers on an
// explicit stack so that no depth of nesting reaches the C stack.
class SnapshotHandler final : public JsonHandler {
 public:
  Snapshot snapshot;

  bool objectStart() override {
    // Inside a skipped value only the depth counts, so its contents are never checked for shape.
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (frames_.empty()) {
      frames_.push_back({Frame::snapshotObject});
      return true;
    }
    Frame& top = frames_.back();
    if (top.kind == Frame::nodeArray) {
      // Growing the stage may move earlier siblings, but their frames are already popped. The new
      // node stays in place while its own frame points to it, since its children gather in another
      // stage.
      top.nodes->emplace_back();
      frames_.push_back({Frame::nodeObject, &top.nodes->back()});
      return true;
    }
    return containerValue(top, "an object");
  }

  bool arrayStart() override {
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (frames_.empty()) return fail("the document is not an object");
    Frame& top = frames_.back();
    if (top.kind == Frame::nodeArray) return fail("a node must be an object");
    if (top.pending == Member::roots || top.pending == Member::children) {
      auto* target = top.pending == Member::roots ? &snapshot.roots : &top.node->children;
      // The stage at index openArrays_ serves the array now opening. A new one is made only when
      // nesting goes deeper than before; otherwise an emptied one is used again with its capacity.
      if (stages_.size() == openArrays_) stages_.emplace_back();
      frames_.push_back({Frame::nodeArray, nullptr, &stages_[openArrays_++], target});
      return true;
    }
    return containerValue(top, "an array");
  }

  bool objectEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    const Frame& top = frames_.back();
    const std::uint8_t required = top.kind == Frame::snapshotObject
                                      ? bit(Member::generated) | bit(Member::roots)
                                      : bit(Member::name) | bit(Member::path) | bit(Member::children);
    // The fixed order decides which name is reported when several members are missing.
    for (const Member m : {Member::generated, Member::roots, Member::name, Member::path, Member::children}) {
      if ((required & bit(m)) && !(top.seen & bit(m))) {
        return fail(std::string("missing member \"") + memberName(m) + "\"");
      }
    }
    frames_.pop_back();
    return true;
  }

  bool arrayEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    // One allocation of the exact size, instead of one per doubling.
    std::vector<Node>& stage = *frames_.back().nodes;
    frames_.back().target->assign(std::make_move_iterator(stage.begin()),
                                  std::make_move_iterator(stage.end()));
    // Must be empty before the next array at this depth takes the stage, or the moved-from nodes
    // would turn up in it.
    stage.clear();
    --openArrays_;
    frames_.pop_back();
    // The frame now on top is the object whose member held the array. It exists because arrayStart
    // refuses an array on an empty stack.
    frames_.back().pending = Member::none;
    return true;
  }

  bool key(std::string_view name) override {
    if (skipDepth_ > 0) return true;
    Frame& top = frames_.back();
    // Names count only in their own kind of object: "path" at the top level or "roots" in a node
    // is skipped like an unknown name.
    Member m = Member::skipped;
    if (top.kind == Frame::snapshotObject) {
      if (name == "generated") m = Member::generated;
      if (name == "roots") m = Member::roots;
    } else {
      if (name == "name") m = Member::name;
      if (name == "path") m = Member::path;
      if (name == "children") m = Member::children;
    }
    if (m == Member::skipped) {
      // No bit is set for a skipped name, so such members may repeat.
      skippedName_ = name;
    } else {
      if (top.seen & bit(m)) return fail(std::string("duplicate member \"") + memberName(m) + "\"");
      top.seen |= bit(m);
    }
    top.pending = m;
    return true;
  }

  bool string(std::string_view text) override {
    if (skipDepth_ > 0) return true;
    if (frames_.empty()) return fail("the document is not an object");
    Frame& top = frames_.back();
    switch (top.pending) {
      case Member::skipped:
        break;
      case Member::generated:
        if (auto instant = parseDateTime(text)) {
          snapshot.generated = *instant;
          break;
        }
        return fail("not a date-time of the form 2025-03-14T09:26:53Z");
      case Member::name:
        top.node->name = std::string(text);
        break;
      case Member::path:
        top.node->path = std::string(text);
        break;
      // Reached with none pending, in a node array, or with roots or children, which want an
      // array. Either way it fails.
      default:
        return scalarValue(top, "a string");
    }
    top.pending = Member::none;
    return true;
  }

  bool number() override { return otherScalar("a number"); }
  bool boolean(bool) override { return otherScalar("a boolean"); }
  bool null() override { return otherScalar("null"); }

  std::string failureReason() const override { return reason_; }

 private:
  // node is set for a nodeObject frame, nodes and target for a nodeArray frame; the snapshot's own
  // frame needs none of them.
  struct Frame {
    enum Kind : std::uint8_t { snapshotObject, nodeObject, nodeArray } kind;
    Node* node = nullptr;
    // A node array gathers its nodes in a stage kept for its depth, then
    // moves them to the target.
    std::vector<Node>* nodes = nullptr;
    std::vector<Node>* target = nullptr;
    Member pending = Member::none;
    std::uint8_t seen = 0;
  };

  // No known member takes a number, a boolean or null, so these pass only as the value of a
  // skipped member.
  bool otherScalar(const char* what) {
    if (skipDepth_ > 0) return true;
    if (frames_.empty()) return fail("the document is not an object");
    Frame& top = frames_.back();
    if (top.pending == Member::skipped) {
      top.pending = Member::none;
      return true;
    }
    return scalarValue(top, what);
  }

  bool containerValue(Frame& top, const char* what) {
    if (top.pending == Member::skipped) {
      // Counts the container just opened. pending stays skipped until leaveSkipped brings the
      // count back to 0.
      skipDepth_ = 1;
      return true;
    }
    return wrongType(top, what);
  }

  bool scalarValue(Frame& top, const char* what) {
    if (top.kind == Frame::nodeArray) return fail(std::string("a node must be an object, not ") + what);
    return wrongType(top, what);
  }

  bool wrongType(const Frame& top, const char* what) {
    const bool wantsArray = top.pending == Member::roots || top.pending == Member::children;
    return fail(std::string(wantsArray ? "expected an array, found " : "expected a string, found ") + what);
  }

  bool leaveSkipped() {
    if (--skipDepth_ == 0) frames_.back().pending = Member::none;
    return true;
  }

  bool fail(const std::string& reason) {
    // When a value is refused, its member is still pending, so the path ends in that member's
    // name.
    reason_ = memberPath() + ": " + reason;
    return false;
  }

  // "roots[0].children[2].name", for diagnosis.
  std::string memberPath() const {
    // With a name pending in the second root, the frames give "roots", "[1]" and ".name", so the
    // path is "roots[1].name".
    std::string path;
    for (const Frame& f : frames_) {
      if (f.kind == Frame::nodeArray) {
        // The top frame is between elements; a lower one is inside its last.
        const std::size_t index = &f == &frames_.back() ? f.nodes->size() : f.nodes->size() - 1;
        path += '[' + std::to_string(index) + ']';
      } else if (f.pending != Member::none) {
        if (!path.empty()) path += '.';
        path += f.pending == Member::skipped ? std::string_view(skippedName_) : memberName(f.pending);
      }
    }
    return path.empty() ? "document" : path;
  }

  std::vector<Frame> frames_;
  std::deque<std::vector<Node>> stages_;  // stable addresses as it grows
  std::size_t openArrays_ = 0;
  std::size_t skipDepth_ = 0;
  std::string skippedName_;
  std::string reason_;
};

}  // namespace

std::optional<Snapshot> readSnapshot(std::string_view document) {
  SnapshotHandler handler;
  // A result from readJson means failure; the reason is dropped, as callers get only the verdict.
  if (readJson(document, handler)) return std::nullopt;
  // A member of a local is not moved implicitly, so without std::move the whole tree would be
  // copied.
  return std::move(handler.snapshot);
}

}  // namespace skiffwise::oracle
