#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/FileSizeBounds.h"
#include "exchange/JsonScanner.h"
#include "exchange/MemberSet.h"
#include "exchange/Snapshot.h"
#include "exchange/SnapshotAssembly.h"

namespace skiffwise {

namespace {

constexpr MemberSet<2> kSnapshotMembers({"generated", "roots"});
constexpr std::size_t kGenerated = 0;
constexpr std::size_t kRoots = 1;
static_assert(kSnapshotMembers.name(kGenerated) == "generated" && kSnapshotMembers.name(kRoots) == "roots");
constexpr MemberSet<3> kNodeMembers({"name", "path", "children"});
constexpr std::size_t kName = 0;
constexpr std::size_t kPath = 1;
constexpr std::size_t kChildren = 2;
static_assert(kNodeMembers.name(kName) == "name" && kNodeMembers.name(kPath) == "path" &&
              kNodeMembers.name(kChildren) == "children");
constexpr std::size_t kNoDocumentMember = decltype(kSnapshotMembers)::kNone;
constexpr std::size_t kNoNodeMember = decltype(kNodeMembers)::kNone;

// A node of level L stands in 2 + 2L - 1 containers: the deepest that the
// bound on containers lets open is the deepest that has a frame.
static_assert(2 + 2 * kMaxSnapshotDepth - 1 <= kMaxJsonDepth &&
              2 + 2 * (kMaxSnapshotDepth + 1) - 1 > kMaxJsonDepth);

// What a value that starts with c is, for a refusal; none when no value
// starts so.
const char* valueKind(char c) {
  switch (c) {
    case '{':
      return "an object";
    case '[':
      return "an array";
    case '"':
      return "a string";
    case 't':
    case 'f':
      return "a boolean";
    case 'n':
      return "null";
    default:
      return c == '-' || (c >= '0' && c <= '9') ? "a number" : nullptr;
  }
}

// Where "generated", names and paths go once decoded: packed at the front
// of the document itself. Each lies in a member of the document, so no byte
// is written before it is read. "generated" is moved, not stored a block at
// a time; before a node's first text at least {"roots":[{"name":" is read,
// and the writing stays that far behind the reading: a block stored whole
// never reaches a byte still to be read.
constexpr std::size_t kLeastLead = std::string_view(R"({"roots":[{"name":")").size();
static_assert(kLeastLead >= json::StringBlock::kBytes);

struct PackedText {
  static constexpr bool kOverwritesTheText = true;
  char* out;
  void block(const char*, const json::StringBlock& block, std::size_t count) {
    block.store(out);
    out += count;
  }
  void bytes(const char* from, std::size_t count) {
    std::memmove(out, from, count);
    out += count;
  }
  void put(char c) { *out++ = c; }
};

// One pass over the document that checks every rule and builds the nodes
// as it goes, with the open nodes on a fixed stack: no depth of nesting
// reaches the C stack.
class Reader : private json::Scanner {
 public:
  Reader(char* text, std::size_t size) : Scanner(text, size), packed_(text) {}

  // True when the document is a snapshot; refusal() then says why not.
  [[nodiscard]] bool read() { return readDocument(); }

  // The texts are named by where they stand in the document, so that it
  // may move as it shrinks.
  [[nodiscard]] Snapshot snapshot(ByteBuffer document) {
    document.shrink(out_);
    return nodes_.finish(generated_, generatedAt_, generatedSize_, rootCount_, std::move(document),
                         pathBytes_);
  }

  [[nodiscard]] SnapshotRefusal refusal() {
    return SnapshotRefusal(fault().line, fault().column(), reason(), found_, member_, std::move(path_));
  }

 private:
  struct Frame {
    std::uint32_t node;
    std::uint32_t children;
    std::size_t pending;
    decltype(kNodeMembers)::Seen seen;
    bool inChildren;
  };

  bool readDocument() {
    skipWhiteSpace();
    if (atEnd()) return fail(in_, "expected a value");
    if (peek() != '{') {
      if (valueKind(peek()) == nullptr) return fail(in_, "expected a value");
      return record(valueAt(), "the document is not an object");
    }
    if (!enter()) return false;
    decltype(kSnapshotMembers)::Seen seen;
    skipWhiteSpace();
    if (!nextIs('}')) {
      while (true) {
        std::size_t member = 0;
        if (!readKey(kSnapshotMembers, member)) return false;
        if (member != kSnapshotMembers.kSkipped && !seen.take(member)) {
          return record(keyEnd_, "duplicate member", nullptr, kSnapshotMembers.name(member));
        }
        if (member == kGenerated) {
          documentPending_ = member;
          if (!readGenerated()) return false;
        } else if (member == kRoots) {
          documentPending_ = member;
          if (!nextIs('[')) return wrongType("expected an array, found ");
          if (!readRoots()) return false;
        } else if (!skipValue()) {
          return false;
        }
        documentPending_ = kNoDocumentMember;
        bool ended = false;
        if (!nextMember(ended)) return false;
        if (ended) break;
      }
    }
    ++in_;
    leave();
    if (const std::size_t missing = seen.firstMissing(); missing != kSnapshotMembers.kSkipped) {
      return record(in_, "missing member", nullptr, kSnapshotMembers.name(missing));
    }
    skipWhiteSpace();
    if (!atEnd()) return fail(in_, "text after the top-level value");
    return true;
  }

  // After a member's value: at the '}' that ends the object, or past a comma
  // to the next member.
  bool nextMember(bool& ended) {
    skipWhiteSpace();
    if (atEnd()) return fail(in_, "the text ends inside a container");
    ended = peek() == '}';
    if (ended) return true;
    if (peek() != ',') return fail(in_, "expected ',' or '}'");
    ++in_;
    skipWhiteSpace();
    return true;
  }

  // Read as member names are, so that a fault is told at its byte, then
  // packed beside the names and paths.
  bool readGenerated() {
    if (!nextIs('"')) return wrongType("expected a string, found ");
    const std::size_t start = in_++;
    std::string_view text;
    if (!readString(scratch_, text)) return false;
    std::memmove(packed_ + out_, text.data(), text.size());
    text = std::string_view(packed_ + out_, text.size());
    out_ += text.size();
    const auto instant = parseDateTime(text);
    if (!instant) return record(start, "not a date-time of the form 2025-03-14T09:26:53Z");
    generated_ = *instant;
    generatedAt_ = static_cast<std::size_t>(text.data() - packed_);
    generatedSize_ = text.size();
    return true;
  }

  // At the '[' of "roots": the whole tree, up to its ']'.
  bool readRoots() {
    if (!enter()) return false;
    inRoots_ = true;
    enum class At { firstElement, element, afterElement, firstMember, member, afterMember };
    At at = At::firstElement;
    while (true) {
      switch (at) {
        case At::firstElement:
        case At::element: {
          skipWhiteSpace();
          if (at == At::firstElement && nextIs(']')) {
            ++in_;
            if (closeArray()) return true;
            at = At::afterMember;
            break;
          }
          if (atEnd()) return fail(in_, "expected a value");
          if (peek() != '{') return notANode();
          if (!openNode()) return false;
          at = At::firstMember;
          break;
        }
        case At::afterElement: {
          skipWhiteSpace();
          if (atEnd()) return fail(in_, "the text ends inside a container");
          if (peek() == ',') {
            ++in_;
            at = At::element;
            break;
          }
          if (peek() != ']') return fail(in_, "expected ',' or ']'");
          ++in_;
          if (closeArray()) return true;
          at = At::afterMember;
          break;
        }
        case At::firstMember:
        case At::member: {
          skipWhiteSpace();
          if (at == At::firstMember && nextIs('}')) {
            ++in_;
            if (!closeNode()) return false;
            at = At::afterElement;
            break;
          }
          if (!readNodeMember()) return false;
          at = frames_[open_ - 1].inChildren ? At::firstElement : At::afterMember;
          break;
        }
        case At::afterMember: {
          bool ended = false;
          if (!nextMember(ended)) return false;
          if (ended) {
            ++in_;
            if (!closeNode()) return false;
            at = At::afterElement;
          } else {
            at = At::member;
          }
          break;
        }
      }
    }
  }

  // enter() refuses a node past the deepest level, before it takes a frame.
  bool openNode() {
    if (!enter()) return false;
    if (!nodes_.addNode()) return record(in_, "more nodes than a snapshot holds");
    if (open_ == 0) {
      ++rootCount_;
    } else {
      ++frames_[open_ - 1].children;
    }
    frames_[open_++] = Frame{nodes_.size() - 1, 0, kNoNodeMember, {}, false};
    return true;
  }

  bool closeNode() {
    leave();
    const Frame& frame = frames_[open_ - 1];
    if (const std::size_t missing = frame.seen.firstMissing(); missing != kNodeMembers.kSkipped) {
      return record(in_, "missing member", nullptr, kNodeMembers.name(missing));
    }
    nodes_.close(frame.node, frame.children);
    --open_;
    return true;
  }

  // True when the array was "roots"; otherwise the node whose children it
  // held goes on with its next member.
  bool closeArray() {
    leave();
    if (open_ == 0) {
      inRoots_ = false;
      return true;
    }
    frames_[open_ - 1].inChildren = false;
    frames_[open_ - 1].pending = kNoNodeMember;
    return false;
  }

  // One member of the top node, or, for "children", up to its '['.
  bool readNodeMember() {
    Frame& frame = frames_[open_ - 1];
    std::size_t member = 0;
    if (!readKey(kNodeMembers, member)) return false;
    if (member == kNodeMembers.kSkipped) return skipValue();
    if (!frame.seen.take(member))
      return record(keyEnd_, "duplicate member", nullptr, kNodeMembers.name(member));
    frame.pending = member;
    if (member == kChildren) {
      if (!nextIs('[')) return wrongType("expected an array, found ");
      if (!enter()) return false;
      frame.inChildren = true;
      return true;
    }
    if (!nextIs('"')) return wrongType("expected a string, found ");
    ++in_;
    const std::size_t at = out_;
    if (!packString()) return false;
    // Within the document, which the bound on its size keeps below 4 GiB.
    const auto offset = static_cast<std::uint32_t>(at);
    const auto size = static_cast<std::uint32_t>(out_ - at);
    StoredNode& node = nodes_.node(frame.node);
    if (member == kName) {
      node.nameAt = offset;
      node.nameSize = size;
    } else if (member == kPath) {
      node.pathAt = offset;
      node.pathSize = size;
      pathBytes_ += size;
    }
    frame.pending = kNoNodeMember;
    return true;
  }

  // The string from past its opening quotation mark, decoded and packed
  // after the texts before it.
  bool packString() {
    PackedText packed{packed_ + out_};
    if (!walkString(packed)) return false;
    out_ = static_cast<std::size_t>(packed.out - packed_);
    return true;
  }

  bool notANode() {
    const char* kind = valueKind(peek());
    if (kind == nullptr) return fail(in_, "expected a value");
    if (peek() == '[') return record(valueAt(), "a node must be an object");
    return record(valueAt(), "a node must be an object, not ", kind);
  }

  bool wrongType(const char* expected) {
    const char* kind = atEnd() ? nullptr : valueKind(peek());
    if (kind == nullptr) return fail(in_, "expected a value");
    return record(valueAt(), expected, kind);
  }

  // At a member name: finds it in members and passes the ':' after it.
  template <std::size_t N>
  bool readKey(const MemberSet<N>& members, std::size_t& member) {
    if (!nextIs('"')) return fail(in_, "expected a member name");
    ++in_;
    std::size_t length = 0;
    member = size_ - in_ >= members.kFrontBytes ? members.nameAtFront(text_ + in_, length) : members.kNone;
    if (member != members.kNone) {
      in_ += length + 1;
    } else {
      std::string_view name;
      if (!plainName(name) && !readString(scratch_, name)) return false;
      member = members.find(name);
    }
    // White space before the ':' may hold a line feed; the name's own
    // line is kept for a refusal.
    keyEnd_ = positionOf(in_);
    return passColon();
  }

  // A name without escapes within two blocks, the common case, found
  // without a second look at its bytes.
  bool plainName(std::string_view& name) {
    using json::StringBlock;
    for (std::size_t at = in_; size_ - at >= StringBlock::kBytes && at < in_ + 2 * StringBlock::kBytes;
         at += StringBlock::kBytes) {
      const std::uint64_t stops = StringBlock::load(text_ + at).stops();
      if (stops == 0) continue;
      const std::size_t end = at + json::firstMarked(stops);
      if (text_[end] != '"' || !checkedAsUtf8(in_, end - in_)) return false;
      name = std::string_view(text_ + in_, end - in_);
      in_ = end + 1;
      return true;
    }
    return false;
  }

  // Any one value, checked and passed over, its containers counted against
  // the bound; a bit a level tells objects from arrays.
  bool skipValue() {
    const std::size_t base = depth_;
    while (true) {
      if (atEnd()) return fail(in_, "expected a value");
      const char c = peek();
      if (c == '{' || c == '[') {
        if (!enter()) return false;
        objects_[depth_] = c == '{';
        skipWhiteSpace();
        if (!nextIs(c == '{' ? '}' : ']')) {
          if (c == '{' && !skipKey()) return false;
          continue;
        }
        ++in_;
        leave();
      } else if (Scalar scalar; !readScalar(scratch_, scalar)) {
        return false;
      }
      if (!afterSkippedValue(base)) return false;
      if (depth_ == base) return true;
    }
  }

  // Closes the containers that end here; stops at the next value or once
  // back at base.
  bool afterSkippedValue(std::size_t base) {
    while (depth_ > base) {
      skipWhiteSpace();
      if (atEnd()) return fail(in_, "the text ends inside a container");
      const bool object = objects_[depth_];
      const char c = peek();
      if (c == ',') {
        ++in_;
        skipWhiteSpace();
        return !object || skipKey();
      }
      if (c != (object ? '}' : ']')) return fail(in_, object ? "expected ',' or '}'" : "expected ',' or ']'");
      ++in_;
      leave();
    }
    return true;
  }

  bool skipKey() {
    if (!nextIs('"')) return fail(in_, "expected a member name");
    ++in_;
    json::CheckedOnly checked;
    return walkString(checked) && passColon();
  }

  // Where a value of the wrong kind is refused: inside a container, past its
  // bracket; otherwise where it starts.
  std::size_t valueAt() const { return peek() == '{' || peek() == '[' ? in_ + 1 : in_; }

  // A fault of the snapshot: with the member path to where it stands.
  bool record(std::size_t offset, const char* reason, const char* found = nullptr,
              std::string_view member = {}) {
    return record(positionOf(offset), reason, found, member);
  }
  bool record(json::Position position, const char* reason, const char* found, std::string_view member) {
    fail(position, reason);
    found_ = found;
    member_ = member;
    if (documentPending_ != kNoDocumentMember) path_.push_back({kSnapshotMembers.name(documentPending_), 0});
    if (inRoots_) {
      // An index names the element being read, or, between elements, the next.
      path_.push_back({{}, open_ > 0 ? rootCount_ - 1 : rootCount_});
      for (std::size_t i = 0; i < open_; ++i) {
        const Frame& frame = frames_[i];
        if (frame.pending == kNoNodeMember) break;
        path_.push_back({kNodeMembers.name(frame.pending), 0});
        if (frame.inChildren) path_.push_back({{}, i + 1 < open_ ? frame.children - 1 : frame.children});
      }
    }
    if (path_.empty()) path_.push_back({"document", 0});
    return false;
  }

  // The document as the packed texts overwrite it.
  char* const packed_;
  // Where the next decoded text goes.
  std::size_t out_ = 0;
  std::array<bool, kMaxJsonDepth + 1> objects_{};
  std::string scratch_;

  SnapshotAssembly nodes_;
  std::array<Frame, kMaxSnapshotDepth> frames_;
  std::size_t open_ = 0;
  std::size_t documentPending_ = kNoDocumentMember;
  bool inRoots_ = false;
  std::uint32_t rootCount_ = 0;
  DateTime generated_{};
  std::size_t generatedAt_ = 0;
  std::size_t generatedSize_ = 0;
  std::size_t pathBytes_ = 0;

  // Where the member name last read ends, on its own line.
  json::Position keyEnd_;
  const char* found_ = nullptr;
  std::string_view member_;
  std::vector<SnapshotRefusal::Step> path_;
};

}  // namespace

std::variant<Snapshot, SnapshotRefusal> readSnapshot(ByteBuffer document) {
  // The nodes name their texts by 32-bit offsets into the document.
  static_assert(kMaxSnapshotFileSize <= UINT32_MAX);
  if (document.size() > kMaxSnapshotFileSize) {
    static const std::string kLarger = "larger than " + sizeText(kMaxSnapshotFileSize);
    return SnapshotRefusal(1, 1, kLarger.c_str(), nullptr, {}, {{"document", 0}});
  }
  Reader reader(document.data(), document.size());
  if (!reader.read()) return reader.refusal();
  return reader.snapshot(std::move(document));
}

std::variant<Snapshot, SnapshotRefusal> readSnapshot(std::string_view document) {
  return readSnapshot(ByteBuffer::copyOf(document));
}

}  // namespace skiffwise
