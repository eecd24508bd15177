#include <cstdint>

#include "exchange/JsonReader.h"
#include "exchange/MoveRequest.h"

namespace skiffwise {

namespace {

// The document is one flat object; the only nested value read is the
// "sources" array, so a level counter replaces a stack.
class MoveRequestHandler final : public JsonHandler {
 public:
  MoveRequest request;

  bool objectStart() override {
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (!inObject_) return inObject_ = true;
    return container("an object");
  }

  bool arrayStart() override {
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (!inObject_) return fail("document", "the document is not an object");
    if (inSources_) return fail("sources", "expected a string, found an array");
    if (pending_ == Member::sources) return inSources_ = true;
    return container("an array");
  }

  bool objectEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    if (!(seen_ & bit(Member::op))) return fail("document", "missing member \"op\"");
    if (!(seen_ & bit(Member::dest))) return fail("document", "missing member \"dest\"");
    if (!(seen_ & bit(Member::sources))) return fail("document", "missing member \"sources\"");
    return true;
  }

  bool arrayEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    inSources_ = false;
    pending_ = Member::none;
    return true;
  }

  bool key(std::string_view name) override {
    if (skipDepth_ > 0) return true;
    pending_ = name == "op"        ? Member::op
               : name == "dest"    ? Member::dest
               : name == "sources" ? Member::sources
                                   : Member::skipped;
    if (pending_ == Member::skipped) return true;
    if (seen_ & bit(pending_)) return fail(name, "duplicate member");
    seen_ |= bit(pending_);
    return true;
  }

  bool string(std::string_view text) override {
    if (skipDepth_ > 0) return true;
    if (inSources_) {
      request.sources.emplace_back(text);
      return true;
    }
    switch (pending_) {
      case Member::op:
        request.op = text;
        break;
      case Member::dest:
        request.dest = text;
        break;
      case Member::skipped:
        break;
      default:
        return scalar("a string");
    }
    pending_ = Member::none;
    return true;
  }

  bool number() override { return scalar("a number"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool null() override { return scalar("null"); }

  std::string failureReason() const override { return reason_; }

 private:
  enum class Member : std::uint8_t { none, op, dest, sources, skipped };
  static std::uint8_t bit(Member m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }

  bool container(const char* what) {
    if (pending_ == Member::skipped) {
      skipDepth_ = 1;
      return true;
    }
    return wrongType(what);
  }

  bool scalar(const char* what) {
    if (skipDepth_ > 0) return true;
    if (!inObject_) return fail("document", "the document is not an object");
    if (pending_ == Member::skipped && !inSources_) {
      pending_ = Member::none;
      return true;
    }
    return wrongType(what);
  }

  bool wrongType(const char* what) {
    if (inSources_) return fail("sources", std::string("expected a string, found ") + what);
    const bool wantsArray = pending_ == Member::sources;
    return fail(pending_ == Member::op     ? "op"
                : pending_ == Member::dest ? "dest"
                                           : "sources",
                std::string(wantsArray ? "expected an array, found " : "expected a string, found ") + what);
  }

  bool leaveSkipped() {
    if (--skipDepth_ == 0) pending_ = Member::none;
    return true;
  }

  bool fail(std::string_view where, const std::string& reason) {
    reason_ = std::string(where) + ": " + reason;
    return false;
  }

  bool inObject_ = false;
  bool inSources_ = false;
  Member pending_ = Member::none;
  std::uint8_t seen_ = 0;
  std::size_t skipDepth_ = 0;
  std::string reason_;
};

}  // namespace

std::variant<MoveRequest, Unreadable> readMoveRequest(std::string_view document) {
  MoveRequestHandler handler;
  if (const auto error = readJson(document, handler)) {
    return Unreadable{error->description()};
  }
  return std::move(handler.request);
}

}  // namespace skiffwise
