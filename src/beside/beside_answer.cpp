// The answer record as bytes: each number in the machine's own order (both ends are the
// same program), each string and list after its length.
#include "beside/beside_answer.h"

#include <cstring>
#include <type_traits>

namespace {

template <typename T>
void Put(std::string& out, const T& value) {
  // Stops a string or vector from being passed here, whose raw bytes would be pointers that mean
  // nothing to the reader.
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutString(std::string& out, const std::string& text) {
  // The length is always eight bytes, so "abc" takes 11 bytes and an empty string 8.
  Put(out, static_cast<std::uint64_t>(text.size()));
  out += text;
}

template <typename T>
void PutList(std::string& out, const std::vector<T>& list) {
  Put(out, static_cast<std::uint64_t>(list.size()));
  for (const T& item : list) Put(out, item);
}

// `at` never passes the end of `bytes`, so the subtractions below cannot wrap. Once `ok` is false
// it stays false and later reads change nothing but to empty lists, so the caller checks once at
// the end.
struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;

  template <typename T>
  void Get(T& value) {
    if (!ok || bytes.size() - at < sizeof value) {
      ok = false;
      return;
    }
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
  }
  // A length no larger than what is left, so that a bad one cannot ask for unbounded memory.
  std::size_t Length(std::size_t itemSize) {
    std::uint64_t n = 0;
    Get(n);
    // Dividing what is left avoids the overflow that n * itemSize could have: with 20 bytes left
    // and 8-byte items, n may be at most 2.
    if (!ok || n > (bytes.size() - at) / itemSize) {
      ok = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  void GetString(std::string& text) {
    const std::size_t n = Length(1);
    if (!ok) return;
    text.assign(bytes, at, n);
    at += n;
  }
  template <typename T>
  void GetList(std::vector<T>& list) {
    const std::size_t n = Length(sizeof(T));
    list.resize(n);
    for (T& item : list) Get(item);
  }
};

}  // namespace

// Nothing in the bytes names a field, so DecodeBesideAnswer must read the same types in this same
// order; change both together.
std::string EncodeBesideAnswer(const BesideAnswer& a) {
  std::string out;
  PutString(out, a.line);
  Put(out, a.exact);
  Put(out, a.frames);
  PutString(out, a.wayLog);
  PutList(out, a.path);
  Put(out, a.closesFrame);
  PutString(out, a.clearanceLog);
  for (const int v : {a.regionLeft, a.regionTop, a.regionRight, a.regionBottom}) Put(out, v);
  Put(out, a.closesX);
  Put(out, a.closesY);
  PutList(out, a.safe);
  Put(out, a.clearance);
  PutList(out, a.clearancePath);
  PutList(out, a.clearanceSafe);
  return out;
}

bool DecodeBesideAnswer(const std::string& bytes, BesideAnswer& a) {
  Reader in{bytes};
  // Clears what an earlier answer left. After a failure the fields read so far stay filled, so use
  // `a` only on true.
  a = BesideAnswer{};
  in.GetString(a.line);
  in.Get(a.exact);
  in.Get(a.frames);
  in.GetString(a.wayLog);
  in.GetList(a.path);
  in.Get(a.closesFrame);
  in.GetString(a.clearanceLog);
  in.Get(a.regionLeft);
  in.Get(a.regionTop);
  in.Get(a.regionRight);
  in.Get(a.regionBottom);
  in.Get(a.closesX);
  in.Get(a.closesY);
  in.GetList(a.safe);
  in.Get(a.clearance);
  in.GetList(a.clearancePath);
  in.GetList(a.clearanceSafe);
  // Bytes left over also fail the record.
  return in.ok && in.at == bytes.size();
}
