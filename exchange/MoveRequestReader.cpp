/*
 * Turns a JSON text into a MoveRequest, or into a description of where and why reading stopped.
 * readMoveRequest passes a handler to readJson, whose callbacks fill the request as the values
 * arrive. key() notes the member in pending_, and the value after it is judged by that, by
 * inSources_ and by skipDepth_, which is tested first so that nothing inside a skipped value
 * touches the request. A callback that refuses goes through fail(), which keeps the text for
 * failureReason().
 */
#include <cstddef>

#include "exchange/JsonReader.h"
#include "exchange/MemberSet.h"
#include "exchange/MoveRequest.h"

namespace skiffwise {

namespace {

// The indexes below are positions in this list, so the two change together.
constexpr MemberSet<3> kMembers({"op", "dest", "sources"});
constexpr std::size_t kOp = 0;
constexpr std::size_t kDest = 1;
constexpr std::size_t kSources = 2;
constexpr std::size_t kSkipped = decltype(kMembers)::kSkipped;
constexpr std::size_t kNoMember = decltype(kMembers)::kNone;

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
    if (pending_ == kSources) return inSources_ = true;
    return container("an array");
  }

  bool objectEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    // Only the outer object gets here: a nested one is either skipped or refused at its start.
    if (const std::size_t missing = seen_.firstMissing(); missing != kSkipped) {
      return fail("document", "missing member \"" + std::string(kMembers.name(missing)) + "\"");
    }
    return true;
  }

  bool arrayEnd() override {
    if (skipDepth_ > 0) return leaveSkipped();
    // A request moves something, or it is no request.
    if (request.sources.empty()) return fail("sources", "expected at least one source");
    inSources_ = false;
    pending_ = kNoMember;
    return true;
  }

  bool key(std::string_view name) override {
    if (skipDepth_ > 0) return true;
    pending_ = kMembers.find(name);
    // An unknown name is not recorded in seen_, so it may repeat.
    if (pending_ == kSkipped) return true;
    if (!seen_.take(pending_)) return fail(name, "duplicate member");
    return true;
  }

  bool string(std::string_view text) override {
    if (skipDepth_ > 0) return true;
    if (inSources_) {
      request.sources.emplace_back(text);
      return true;
    }
    switch (pending_) {
      case kOp:
        request.op = text;
        break;
      case kDest:
        request.dest = text;
        break;
      case kSkipped:
        break;
      // A string given for "sources", or as the whole document, lands here; scalar() picks the
      // reason.
      default:
        return scalar("a string");
    }
    pending_ = kNoMember;
    return true;
  }

  bool number() override { return scalar("a number"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool null() override { return scalar("null"); }

  std::string failureReason() const override { return reason_; }

 private:
  bool container(const char* what) {
    if (pending_ == kSkipped) {
      // For an unknown member with the value [{}] the depth goes 1, 2, 1, 0; at 0 leaveSkipped()
      // clears pending_.
      skipDepth_ = 1;
      return true;
    }
    return wrongType(what);
  }

  bool scalar(const char* what) {
    if (skipDepth_ > 0) return true;
    if (!inObject_) return fail("document", "the document is not an object");
    if (pending_ == kSkipped && !inSources_) {
      pending_ = kNoMember;
      return true;
    }
    return wrongType(what);
  }

  bool wrongType(const char* what) {
    if (inSources_) return fail("sources", std::string("expected a string, found ") + what);
    const bool wantsArray = pending_ == kSources;
    // kNoMember lies past the end of the names, so everything but kOp and kDest is looked up as
    // kSources.
    return fail(kMembers.name(pending_ == kOp || pending_ == kDest ? pending_ : kSources),
                std::string(wantsArray ? "expected an array, found " : "expected a string, found ") + what);
  }

  bool leaveSkipped() {
    if (--skipDepth_ == 0) pending_ = kNoMember;
    return true;
  }

  bool fail(std::string_view where, const std::string& reason) {
    reason_ = std::string(where) + ": " + reason;
    return false;
  }

  bool inObject_ = false;
  bool inSources_ = false;
  // The member whose value is due: an index into kMembers, kSkipped or kNoMember. It stays
  // kSources until the array ends.
  std::size_t pending_ = kNoMember;
  decltype(kMembers)::Seen seen_;
  // Containers open within a skipped value, its outermost included; a skipped scalar leaves this
  // at 0.
  std::size_t skipDepth_ = 0;
  std::string reason_;
};

}  // namespace

std::variant<MoveRequest, Unreadable> readMoveRequest(std::string_view document) {
  MoveRequestHandler handler;
  if (const auto error = readJson(document, handler)) {
    return Unreadable{error->description()};
  }
  // A member of a local is not moved implicitly, so without std::move the strings would be copied.
  return std::move(handler.request);
}

}  // namespace skiffwise
