#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/JsonReader.h"
#include "exchange/JsonText.h"
#include "exchange/MemberSet.h"
#include "exchange/Snapshot.h"
#include "exchange/SnapshotAssembly.h"
#include "exchange/Utf8.h"

namespace skiffwise {

namespace {

constexpr MemberSet<2> kSnapshotMembers({"generated", "roots"});
constexpr std::size_t kGenerated = 0;
constexpr std::size_t kRoots = 1;
constexpr MemberSet<3> kNodeMembers({"name", "path", "children"});
constexpr std::size_t kName = 0;  // then "path"
constexpr std::size_t kChildren = 2;
// Between members, or before the first.
constexpr std::size_t kNoMember = 8;

// The deepest nodes stand in 255 levels: the document and "roots" are two
// containers, and each level adds an object and its "children".
constexpr std::size_t kMaxNodeLevels = (kMaxJsonDepth - 2) / 2;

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

// Where the decoded bytes of a string go. Names and paths are packed at the
// front of the document itself. Every one of them lies in a node in
// "roots", so at least {"roots":[{"name":" (19 bytes) is read before the
// first is written, no byte is written before it is read, and the writing
// stays 19 bytes or more behind the reading: a word stored whole never
// reaches a byte still to be read.
struct PackedText {
  static constexpr bool kKeepsTheText = false;
  char* const first;
  char* out;
  void word(const char*, std::uint64_t word, std::size_t count) {
    std::memcpy(out, &word, 8);
    out += count;
  }
  void bytes(const char* from, std::size_t count) {
    std::memmove(out, from, count);
    out += count;
  }
  void put(char c) { *out++ = c; }
};

// A string that is only checked.
struct NoText {
  static constexpr bool kKeepsTheText = true;
  void word(const char*, std::uint64_t, std::size_t) {}
  void bytes(const char*, std::size_t) {}
  void put(char) {}
};

// A member name or date with escapes in it, which are rare.
struct ScratchText {
  static constexpr bool kKeepsTheText = true;
  std::string& text;
  void word(const char* from, std::uint64_t, std::size_t count) { text.append(from, count); }
  void bytes(const char* from, std::size_t count) { text.append(from, count); }
  void put(char c) { text += c; }
};

// One pass over the document that checks every rule and builds the nodes
// as it goes, with the open nodes on a fixed stack: no depth of nesting
// reaches the C stack.
class Reader {
 public:
  Reader(char* text, std::size_t size) : text_(text), size_(size) {}

  // True when the document is a snapshot; refusal() then says why not.
  [[nodiscard]] bool read() { return readDocument(); }

  [[nodiscard]] Snapshot snapshot(ByteBuffer document) {
    const auto before = reinterpret_cast<std::uintptr_t>(document.data());
    document.shrink(out_);
    const auto after = reinterpret_cast<std::uintptr_t>(document.data());
    if (after != before) {
      // The views are made anew from where the texts now stand; of the old
      // ones only the addresses, as numbers, are used.
      for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        SnapshotNode& node = nodes_.node(i);
        node.name = moved(node.name, before, document.data());
        node.path = moved(node.path, before, document.data());
      }
    }
    return nodes_.finish(generated_, rootCount_, std::move(document), pathBytes_);
  }

  [[nodiscard]] SnapshotRefusal refusal() {
    return SnapshotRefusal(line_, errorAt_ - lineStart_ + 1, reason_, found_, member_, std::move(path_));
  }

 private:
  struct Frame {
    std::uint32_t node;
    std::uint32_t children;
    std::size_t pending;
    decltype(kNodeMembers)::Seen seen;
    bool inChildren;
  };

  static std::string_view moved(std::string_view text, std::uintptr_t before, const char* after) {
    return {after + (reinterpret_cast<std::uintptr_t>(text.data()) - before), text.size()};
  }

  bool readDocument() {
    skipWhiteSpace();
    if (atEnd()) return syntax(in_, "expected a value");
    if (text_[in_] != '{') {
      if (valueKind(text_[in_]) == nullptr) return syntax(in_, "expected a value");
      return record(valueAt(), "the document is not an object");
    }
    if (!enter()) return false;
    decltype(kSnapshotMembers)::Seen seen;
    skipWhiteSpace();
    if (atEnd() || text_[in_] != '}') {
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
          if (atEnd() || text_[in_] != '[') return wrongType("expected an array, found ");
          if (!readRoots()) return false;
        } else if (!skipValue()) {
          return false;
        }
        documentPending_ = kNoMember;
        bool ended = false;
        if (!nextMember(ended)) return false;
        if (ended) break;
      }
    }
    ++in_;
    --depth_;
    if (const std::size_t missing = seen.firstMissing(); missing != kSnapshotMembers.kSkipped) {
      return record(in_, "missing member", nullptr, kSnapshotMembers.name(missing));
    }
    skipWhiteSpace();
    if (!atEnd()) return syntax(in_, "text after the top-level value");
    return true;
  }

  // After a member's value: at the '}' that ends the object, or past a comma
  // to the next member.
  bool nextMember(bool& ended) {
    skipWhiteSpace();
    if (atEnd()) return syntax(in_, "the text ends inside a container");
    ended = text_[in_] == '}';
    if (ended) return true;
    if (text_[in_] != ',') return syntax(in_, "expected ',' or '}'");
    ++in_;
    skipWhiteSpace();
    return true;
  }

  bool readGenerated() {
    if (atEnd() || text_[in_] != '"') return wrongType("expected a string, found ");
    const std::size_t start = in_++;
    NoText checked;
    if (!walkString(checked)) return false;
    std::string_view text(text_ + start + 1, in_ - start - 2);
    std::string decoded;
    if (text.find('\\') != std::string_view::npos) {
      ScratchText scratch{decoded};
      in_ = start + 1;
      static_cast<void>(walkString(scratch));
      text = decoded;
    }
    const auto instant = parseDateTime(text);
    if (!instant) return record(start, "not a date-time of the form 2025-03-14T09:26:53Z");
    generated_ = *instant;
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
          if (at == At::firstElement && !atEnd() && text_[in_] == ']') {
            ++in_;
            if (closeArray()) return true;
            at = At::afterMember;
            break;
          }
          if (atEnd()) return syntax(in_, "expected a value");
          if (text_[in_] != '{') return notANode();
          if (!openNode()) return false;
          at = At::firstMember;
          break;
        }
        case At::afterElement: {
          skipWhiteSpace();
          if (atEnd()) return syntax(in_, "the text ends inside a container");
          if (text_[in_] == ',') {
            ++in_;
            at = At::element;
            break;
          }
          if (text_[in_] != ']') return syntax(in_, "expected ',' or ']'");
          ++in_;
          if (closeArray()) return true;
          at = At::afterMember;
          break;
        }
        case At::firstMember:
        case At::member: {
          skipWhiteSpace();
          if (at == At::firstMember && !atEnd() && text_[in_] == '}') {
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

  bool openNode() {
    if (!enter()) return false;
    if (!nodes_.addNode()) return record(in_, "more nodes than a snapshot holds");
    if (open_ == 0) {
      ++rootCount_;
    } else {
      ++frames_[open_ - 1].children;
    }
    frames_[open_++] = Frame{nodes_.size() - 1, 0, kNoMember, {}, false};
    return true;
  }

  bool closeNode() {
    --depth_;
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
    --depth_;
    if (open_ == 0) {
      inRoots_ = false;
      return true;
    }
    frames_[open_ - 1].inChildren = false;
    frames_[open_ - 1].pending = kNoMember;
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
      if (atEnd() || text_[in_] != '[') return wrongType("expected an array, found ");
      if (!enter()) return false;
      frame.inChildren = true;
      return true;
    }
    if (atEnd() || text_[in_] != '"') return wrongType("expected a string, found ");
    ++in_;
    PackedText packed{text_ + out_, text_ + out_};
    if (!walkString(packed)) return false;
    const std::string_view text(text_ + out_, static_cast<std::size_t>(packed.out - (text_ + out_)));
    out_ += text.size();
    SnapshotNode& node = nodes_.node(frame.node);
    if (member == kName) {
      node.name = text;
    } else {
      node.path = text;
      pathBytes_ += text.size();
    }
    frame.pending = kNoMember;
    return true;
  }

  bool notANode() {
    const char* kind = valueKind(text_[in_]);
    if (kind == nullptr) return syntax(in_, "expected a value");
    if (text_[in_] == '[') return record(valueAt(), "a node must be an object");
    return record(valueAt(), "a node must be an object, not ", kind);
  }

  bool wrongType(const char* expected) {
    const char* kind = atEnd() ? nullptr : valueKind(text_[in_]);
    if (kind == nullptr) return syntax(in_, "expected a value");
    return record(valueAt(), expected, kind);
  }

  // At a member name: finds it in members and passes the ':' after it.
  template <std::size_t N>
  bool readKey(const MemberSet<N>& members, std::size_t& member) {
    if (atEnd() || text_[in_] != '"') return syntax(in_, "expected a member name");
    const std::size_t start = ++in_;
    std::string_view name;
    std::string decoded;
    if (!plainName(name)) {
      in_ = start;
      NoText checked;
      if (!walkString(checked)) return false;
      name = std::string_view(text_ + start, in_ - start - 1);
      if (name.find('\\') != std::string_view::npos) {
        ScratchText scratch{decoded};
        in_ = start;
        static_cast<void>(walkString(scratch));
        name = decoded;
      }
    }
    member = members.find(name);
    keyEnd_ = in_;
    skipWhiteSpace();
    if (atEnd() || text_[in_] != ':') return syntax(in_, "expected ':'");
    ++in_;
    skipWhiteSpace();
    return true;
  }

  // A name of plain ASCII within two words, the common case, found
  // without a second look at its bytes.
  bool plainName(std::string_view& name) {
    for (std::size_t at = in_; at + 8 <= size_ && at < in_ + 16; at += 8) {
      const std::uint64_t special = json::specialBytes(json::loadWord(text_ + at));
      if (special == 0) continue;
      const std::size_t end = at + json::firstMarkedByte(special);
      if (text_[end] != '"') return false;
      name = std::string_view(text_ + in_, end - in_);
      in_ = end + 1;
      return true;
    }
    return false;
  }

  // From past the opening quotation mark to past the closing one, every
  // byte checked and the decoded bytes handed to sink. UTF-8 is checked on
  // the text as it stands, as it is read: it is well formed so exactly when
  // it is once decoded, since an escape is ASCII and decodes to whole
  // characters. A fault is only told once the string has ended.
  template <typename Sink>
  bool walkString(Sink& sink) {
    const std::size_t start = in_;
    const char* p = text_ + in_;
    const char* const end = text_ + size_;
    std::uint64_t state = kUtf8Accept;
    while (true) {
      p = passPlain(p, end, sink, state);
      if (p == end) return syntax(offset(p), "unterminated string");
      if (*p == '"') break;
      if (*p != '\\') return syntax(offset(p), "unescaped control character in a string");
      // The rest of the escape is ASCII and need not be stepped.
      state = utf8Step(state, '\\');
      p = escape(p, end, sink);
      if (p == nullptr) return false;
    }
    in_ = offset(p) + 1;
    if (utf8Accepted(state)) return true;
    if constexpr (Sink::kKeepsTheText) {
      const std::string_view text(text_ + start, offset(p) - start);
      return syntax(start + firstInvalidUtf8(text), "invalid UTF-8");
    } else {
      // The text itself is overwritten by now; the string is named by where it starts.
      return syntax(start - 1, "invalid UTF-8");
    }
  }

  static void stepUtf8(std::uint64_t& state, const char* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) state = utf8Step(state, p[i]);
  }

  // Up to the first byte that ends a run of plain bytes, the bytes before
  // it stepped through the UTF-8 check. One-character escapes, as every
  // "\\/" of a path is, do not end it: each word's stops are taken in
  // turn, so that an escape costs a few operations rather than a new pass
  // from where it ends.
  template <typename Sink>
  static const char* passPlain(const char* p, const char* end, Sink& sink, std::uint64_t& state) {
    while (end - p >= 8) {
      const std::uint64_t word = json::loadWord(p);
      // ASCII between whole characters leaves the check where it is.
      const bool check = (word & json::kHighs) != 0 || !utf8Accepted(state);
      std::uint64_t stops = json::everyStopByte(word);
      if (stops == 0) {
        if (check) stepUtf8(state, p, 8);
        sink.word(p, word, 8);
        p += 8;
        continue;
      }
      std::size_t from = 0;
      std::size_t next = 8;
      while (true) {
        const std::size_t at = json::firstMarkedByte(stops);
        sink.word(p + from, json::bytesFrom(word, from), at - from);
        if (p[at] != '\\') {
          if (check) stepUtf8(state, p, at);
          return p + at;
        }
        if (at == 7) {
          // The character escaped is in the next word: that one starts here.
          next = 7;
          break;
        }
        const char decoded = json::kEscapes[static_cast<unsigned char>(p[at + 1])];
        if (decoded == 0 || decoded == 'u') {
          if (check) stepUtf8(state, p, at);
          return p + at;
        }
        sink.put(decoded);
        from = at + 2;
        if (from == 8) break;
        stops = json::marksFrom(stops, from);
        if (stops == 0) {
          sink.word(p + from, json::bytesFrom(word, from), 8 - from);
          break;
        }
      }
      if (check) stepUtf8(state, p, next);
      p += next;
    }
    const char* q = p;
    while (q < end && !json::isStopByte(*q)) state = utf8Step(state, *q++);
    sink.bytes(p, static_cast<std::size_t>(q - p));
    return q;
  }

  // At a reverse solidus: past the escape, or null when it is none.
  template <typename Sink>
  const char* escape(const char* p, const char* end, Sink& sink) {
    if (end - p < 2) return failed(p + 1, "unterminated string");
    const char decoded = json::kEscapes[static_cast<unsigned char>(p[1])];
    if (decoded == 0) return failed(p + 1, "invalid escape");
    if (decoded != 'u') {
      sink.put(decoded);
      return p + 2;
    }
    std::uint32_t unit = 0;
    if (!hex4(p + 2, end, unit)) return nullptr;
    p += 6;
    std::uint32_t codePoint = unit;
    if (json::isLowSurrogate(unit)) return failed(p, "lone low surrogate escape");
    if (json::isHighSurrogate(unit)) {
      if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return failed(p, "lone high surrogate escape");
      std::uint32_t low = 0;
      if (!hex4(p + 2, end, low)) return nullptr;
      p += 6;
      if (!json::isLowSurrogate(low)) return failed(p, "lone high surrogate escape");
      codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    char utf8[4];
    sink.bytes(utf8, json::putUtf8(utf8, codePoint));
    return p;
  }

  bool hex4(const char* p, const char* end, std::uint32_t& unit) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (p + i == end) return syntax(offset(p + i), "unterminated string");
      if (json::kHexDigits[static_cast<unsigned char>(p[i])] == 0xFF) {
        return syntax(offset(p + i), "invalid \\u escape");
      }
    }
    unit = json::hex4(p);
    return true;
  }

  // Any one value, checked and passed over, its containers counted against
  // the bound; a bit a level tells objects from arrays.
  bool skipValue() {
    const std::size_t base = depth_;
    while (true) {
      if (atEnd()) return syntax(in_, "expected a value");
      const char c = text_[in_];
      if (c == '{' || c == '[') {
        if (!enter()) return false;
        objects_[depth_] = c == '{';
        skipWhiteSpace();
        if (atEnd() || text_[in_] != (c == '{' ? '}' : ']')) {
          if (c == '{' && !skipKey()) return false;
          continue;
        }
        ++in_;
        --depth_;
      } else if (!skipScalar(c)) {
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
      if (atEnd()) return syntax(in_, "the text ends inside a container");
      const bool object = objects_[depth_];
      const char c = text_[in_];
      if (c == ',') {
        ++in_;
        skipWhiteSpace();
        return !object || skipKey();
      }
      if (c != (object ? '}' : ']'))
        return syntax(in_, object ? "expected ',' or '}'" : "expected ',' or ']'");
      ++in_;
      --depth_;
    }
    return true;
  }

  bool skipKey() {
    if (atEnd() || text_[in_] != '"') return syntax(in_, "expected a member name");
    ++in_;
    NoText checked;
    if (!walkString(checked)) return false;
    skipWhiteSpace();
    if (atEnd() || text_[in_] != ':') return syntax(in_, "expected ':'");
    ++in_;
    skipWhiteSpace();
    return true;
  }

  bool skipScalar(char c) {
    if (c == '"') {
      ++in_;
      NoText checked;
      return walkString(checked);
    }
    if (c == 't') return skipLiteral("true");
    if (c == 'f') return skipLiteral("false");
    if (c == 'n') return skipLiteral("null");
    if (c == '-' || isDigit(c)) return skipNumber();
    return syntax(in_, "expected a value");
  }

  bool skipLiteral(std::string_view word) {
    if (size_ - in_ < word.size() || std::memcmp(text_ + in_, word.data(), word.size()) != 0) {
      return syntax(in_, "invalid literal");
    }
    in_ += word.size();
    return true;
  }

  bool skipNumber() { return json::passNumber({text_, size_}, in_) || syntax(in_, "invalid number"); }

  // Past a '{' or '[', counted against the bound.
  bool enter() {
    if (depth_ == kMaxJsonDepth) return syntax(in_, "nesting deeper than 512 containers");
    ++depth_;
    ++in_;
    return true;
  }

  // Lines are counted here, the only place where a line feed may stand
  // outside an error, so that a refusal knows its line without a second
  // look at the text.
  void skipWhiteSpace() {
    while (in_ < size_) {
      const char c = text_[in_];
      if (static_cast<unsigned char>(c) > ' ') return;
      if (c == '\n') {
        ++line_;
        lineStart_ = in_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++in_;
    }
  }

  // Where a value of the wrong kind is refused: inside a container, past its
  // bracket; otherwise where it starts.
  std::size_t valueAt() const { return text_[in_] == '{' || text_[in_] == '[' ? in_ + 1 : in_; }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  bool atEnd() const { return in_ >= size_; }
  std::size_t offset(const char* p) const { return static_cast<std::size_t>(p - text_); }

  // A fault of the JSON text.
  bool syntax(std::size_t at, const char* reason) {
    errorAt_ = at;
    reason_ = reason;
    return false;
  }
  const char* failed(const char* at, const char* reason) {
    syntax(offset(at), reason);
    return nullptr;
  }

  // A fault of the snapshot: with the member path to where it stands.
  bool record(std::size_t at, const char* reason, const char* found = nullptr, std::string_view member = {}) {
    syntax(at, reason);
    found_ = found;
    member_ = member;
    if (documentPending_ != kNoMember) path_.push_back({kSnapshotMembers.name(documentPending_), 0});
    if (inRoots_) {
      // An index names the element being read, or, between elements, the next.
      path_.push_back({{}, open_ > 0 ? rootCount_ - 1 : rootCount_});
      for (std::size_t i = 0; i < open_; ++i) {
        const Frame& frame = frames_[i];
        if (frame.pending == kNoMember) break;
        path_.push_back({kNodeMembers.name(frame.pending), 0});
        if (frame.inChildren) path_.push_back({{}, i + 1 < open_ ? frame.children - 1 : frame.children});
      }
    }
    if (path_.empty()) path_.push_back({"document", 0});
    return false;
  }

  char* const text_;
  const std::size_t size_;
  std::size_t in_ = 0;
  // Where the next decoded name or path goes.
  std::size_t out_ = 0;
  std::size_t depth_ = 0;
  std::array<bool, kMaxJsonDepth + 1> objects_{};

  SnapshotAssembly nodes_;
  std::array<Frame, kMaxNodeLevels> frames_;
  std::size_t open_ = 0;
  std::size_t documentPending_ = kNoMember;
  bool inRoots_ = false;
  std::uint32_t rootCount_ = 0;
  DateTime generated_{};
  std::size_t pathBytes_ = 0;

  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
  std::size_t keyEnd_ = 0;
  std::size_t errorAt_ = 0;
  const char* reason_ = "";
  const char* found_ = nullptr;
  std::string_view member_;
  std::vector<SnapshotRefusal::Step> path_;
};

}  // namespace

std::variant<Snapshot, SnapshotRefusal> readSnapshot(ByteBuffer document) {
  Reader reader(document.data(), document.size());
  if (!reader.read()) return reader.refusal();
  return reader.snapshot(std::move(document));
}

std::variant<Snapshot, SnapshotRefusal> readSnapshot(std::string_view document) {
  return readSnapshot(ByteBuffer::copyOf(document));
}

}  // namespace skiffwise
