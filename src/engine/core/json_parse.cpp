#include "engine/core/json_parse.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;

// Recursive descent over the text where values are built, one loop where they are only checked
// (skip). Any failure, nesting deeper than kMaxDepth included, gives up; the caller then asks
// nlohmann, whose verdict on a text that is not plainly valid is the one to keep.
class Parser {
 public:
  Parser(std::string_view text, const JsonParseOptions& options)
      : at_(text.data()),
        end_(text.data() + text.size()),
        deferred_(options.deferred),
        keepItem_(options.keepItem) {}

  bool document(json& out) {
    // A byte-order mark is skipped, as nlohmann does.
    if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
    space();
    rootIsObject_ = at_ < end_ && *at_ == '{';
    if (!value(&out, 0)) return false;
    space();
    return at_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 512;

  const char* at_;
  const char* end_;
  const std::set<std::string, std::less<>>& deferred_;
  const std::function<bool(std::string_view)>& keepItem_;
  bool rootIsObject_ = false;
  std::string scratch_;     // a string with escapes or non-ASCII bytes, being decoded
  std::vector<char> open_;  // the containers skip() is inside, '{' or '['

  void space() {
    while (at_ < end_ && isSpace(*at_)) ++at_;
  }

  // A quarter of a scene file's bytes are spaces and line ends: one test for the four, a bit per
  // character up to the space.
  static bool isSpace(char c) {
    constexpr std::uint64_t kSpaces =
        (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kSpaces >> u) & 1u);
  }

  bool literal(const char* word, std::size_t n) {
    if (std::size_t(end_ - at_) < n || std::memcmp(at_, word, n) != 0) return false;
    at_ += n;
    return true;
  }

  bool value(json* out, int depth) {
    space();
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string_view s;
        if (!string(s)) return false;
        *out = std::string(s);
        return true;
      }
      case 't':
        if (!literal("true", 4)) return false;
        *out = true;
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        *out = false;
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        *out = nullptr;
        return true;
      default: return number(out);
    }
  }

  // Checks the value ahead as value() would with nothing to build. The other cars' missions and
  // the deferred meshes are most of a scene file: one loop with the open containers on a stack
  // takes them, instead of a call for each value.
  bool skip(int depth) {
    open_.clear();
    bool expectValue = true;  // else a value just ended: a comma or the closer comes next
    std::string_view name;    // a skipped member's name, read and dropped
    for (;;) {
      space();
      if (at_ == end_) return false;
      const char c = *at_;
      if (expectValue) {
        switch (c) {
          case '{':
          case '[': {
            if (depth + static_cast<int>(open_.size()) + 1 > kMaxDepth) return false;
            ++at_;
            space();
            if (at_ < end_ && *at_ == (c == '{' ? '}' : ']')) {
              ++at_;  // empty: a value like any other
              break;
            }
            open_.push_back(c);
            if (c == '{' && !memberName(name)) return false;
            continue;
          }
          case '"': {
            std::string_view s;
            if (!string(s)) return false;
            break;
          }
          case 't':
            if (!literal("true", 4)) return false;
            break;
          case 'f':
            if (!literal("false", 5)) return false;
            break;
          case 'n':
            if (!literal("null", 4)) return false;
            break;
          default:
            if (!number(nullptr)) return false;
        }
        if (open_.empty()) return true;
        expectValue = false;
        continue;
      }
      const bool inObject = open_.back() == '{';
      ++at_;
      if (c == ',') {
        if (inObject && !memberName(name)) return false;
        expectValue = true;
        continue;
      }
      if (c != (inObject ? '}' : ']')) return false;
      open_.pop_back();
      if (open_.empty()) return true;
    }
  }

  // A member's name and colon, ahead of its value.
  bool memberName(std::string_view& name) {
    space();
    if (at_ == end_ || *at_ != '"') return false;
    if (!string(name)) return false;
    space();
    if (at_ == end_ || *at_ != ':') return false;
    ++at_;
    return true;
  }

  // object() and array() build into `out`; a value with nothing to build goes to skip().
  bool object(json* out, int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;  // '{'
    *out = json::object();
    json::object_t* members = out->get_ptr<json::object_t*>();
    space();
    if (at_ < end_ && *at_ == '}') return ++at_, true;
    for (;;) {
      std::string_view key;
      if (!memberName(key)) return false;
      if (!member(members, key, depth)) return false;
      space();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        continue;
      }
      if (*at_ != '}') return false;
      ++at_;
      return true;
    }
  }

  // A member's value: built into `members`, or kept as text when its name is deferred and it is
  // an array or an object.
  bool member(json::object_t* members, std::string_view keyView, int depth) {
    std::string key(keyView);  // the view may be the scratch buffer the value reuses
    if (!deferred_.empty() && deferred_.find(keyView) != deferred_.end()) {
      space();
      if (at_ < end_ && (*at_ == '[' || *at_ == '{')) {
        const char* start = at_;
        if (!skip(depth)) return false;
        (*members)[std::move(key)] = json::binary(std::vector<std::uint8_t>(start, at_));
        return true;
      }
    }
    return value(&(*members)[std::move(key)], depth);
  }

  bool array(json* out, int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;  // '['
    *out = json::array();
    json::array_t* items = out->get_ptr<json::array_t*>();
    space();
    if (at_ < end_ && *at_ == ']') return ++at_, true;
    items->reserve(4);  // most arrays are vectors and colours: one allocation
    // At depth 2 in a root object, the array is one of the root's members.
    const bool filtered = keepItem_ && depth == 2 && rootIsObject_;
    for (;;) {
      if (filtered && !keptItem()) {
        if (!skip(depth)) return false;
      } else if (!value(&items->emplace_back(), depth)) {
        return false;
      }
      space();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        continue;
      }
      if (*at_ != ']') return false;
      ++at_;
      return true;
    }
  }

  // Whether the item ahead is to be built: anything but an object starting with a name that
  // keepItem refuses. Reads ahead without moving on.
  bool keptItem() {
    const char* start = at_;
    space();
    std::string_view name;
    bool named = end_ - at_ > 0 && *at_ == '{';
    if (named) {
      ++at_;
      space();
      named = literal("\"name\"", 6);
    }
    if (named) {
      space();
      named = at_ < end_ && *at_ == ':';
    }
    if (named) {
      ++at_;
      space();
      named = at_ < end_ && *at_ == '"' && string(name);
    }
    at_ = start;
    return !named || keepItem_(name);
  }

  // A string after its opening quote; `out` views the text itself or, with escapes or non-ASCII
  // bytes, the decoded scratch copy (valid until the next string).
  bool string(std::string_view& out) {
    const char* start = ++at_;
    while (at_ < end_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        out = std::string_view(start, std::size_t(at_ - start));
        ++at_;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) break;
      ++at_;
    }
    scratch_.assign(start, at_);
    if (!decodeRest(scratch_)) return false;
    out = scratch_;
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(unsigned& out) {
    if (end_ - at_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(at_[i]);
      if (d < 0) return false;
      out = out * 16 + unsigned(d);
    }
    at_ += 4;
    return true;
  }

  static void appendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += char(cp);
    } else if (cp < 0x800) {
      s += char(0xC0 | (cp >> 6));
      s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += char(0xE0 | (cp >> 12));
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
    } else {
      s += char(0xF0 | (cp >> 18));
      s += char(0x80 | ((cp >> 12) & 0x3F));
      s += char(0x80 | ((cp >> 6) & 0x3F));
      s += char(0x80 | (cp & 0x3F));
    }
  }

  // One UTF-8 sequence starting with `lead` (>= 0x80), in the ranges RFC 3629 allows.
  bool utf8(std::string& s, unsigned char lead) {
    int more;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end_ - at_ < more) return false;
    s += char(lead);
    for (int i = 0; i < more; ++i) {
      const auto c = static_cast<unsigned char>(at_[i]);
      if (c < (i == 0 ? lo : 0x80) || c > (i == 0 ? hi : 0xBF)) return false;
      s += char(c);
    }
    at_ += more;
    return true;
  }

  bool decodeRest(std::string& s) {
    while (at_ < end_) {
      const auto c = static_cast<unsigned char>(*at_++);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8(s, c)) return false;
        continue;
      }
      if (c != '\\') {
        s += char(c);
        continue;
      }
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate first
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(s, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  static bool digit(const char* p, const char* end) {
    return p < end && static_cast<unsigned char>(*p - '0') < 10;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? as a signed or unsigned integer when it has no
  // fraction or exponent and fits, otherwise as a finite double.
  bool number(json* out) {
    const char* start = at_;
    const char* p = at_;
    const bool negative = p < end_ && *p == '-';
    if (negative) ++p;
    if (!digit(p, end_)) return false;
    if (*p == '0')
      ++p;
    else
      while (digit(p, end_)) ++p;
    bool integer = true;
    if (p < end_ && *p == '.') {
      integer = false;
      ++p;
      if (!digit(p, end_)) return false;
      while (digit(p, end_)) ++p;
    }
    bool hasExponent = false;
    if (p < end_ && (*p == 'e' || *p == 'E')) {
      integer = false;
      hasExponent = true;
      ++p;
      if (p < end_ && (*p == '+' || *p == '-')) ++p;
      if (!digit(p, end_)) return false;
      while (digit(p, end_)) ++p;
    }
    at_ = p;
    // Only an exponent or some 300 digits can overflow a double: other numbers need no reading
    // to be checked.
    if (!out) return (!hasExponent && p - start < 300) || floatValue(start, p, nullptr);
    if (integer) {
      if (negative) {
        std::int64_t v;
        if (auto r = std::from_chars(start, p, v); r.ec == std::errc() && r.ptr == p) {
          *out = v;
          return true;
        }
      } else {
        std::uint64_t v;
        if (auto r = std::from_chars(start, p, v); r.ec == std::errc() && r.ptr == p) {
          *out = v;
          return true;
        }
      }
    }
    return floatValue(start, p, out);  // also an integer too large for 64 bits
  }

  // Only a finite double is valid JSON to nlohmann; an underflow reads as the nearest value, as
  // strtod gives it.
  static bool floatValue(const char* start, const char* end, json* out) {
    double v;
    auto r = std::from_chars(start, end, v);
    if (r.ec == std::errc::result_out_of_range) {
      const std::string copy(start, end);
      v = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != end) {
      return false;
    }
    if (!std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
  }
};

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, const JsonParseOptions& options) {
  nlohmann::json doc;
  if (Parser(text, options).document(doc)) return doc;
  // Not plainly valid here: nlohmann decides (and nests without a depth limit).
  doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

std::string_view deferredText(const nlohmann::json& value) {
  if (!value.is_binary()) return {};
  const auto& bytes = value.get_binary();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<nlohmann::json> expandDeferred(const nlohmann::json& value) {
  if (!value.is_binary()) return value;
  return parseJson(deferredText(value));
}

}  // namespace engine
