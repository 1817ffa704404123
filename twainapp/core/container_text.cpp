/*
 * Converts TWAIN capability containers between their packed bytes and readable text.
 * DescribeContainer reads the item type from the first two bytes, checks the size against the
 * layout of the given container kind, and only then prints items through ItemText. BuildOneValue
 * goes the other way, from a type and a text to a one-value container. Both depend on the type
 * table for item sizes, and a type absent from it is refused. Fields are read and written byte by
 * byte, as they lie at offsets such as 2 that are not aligned for 32-bit access.
 */
#include "container_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "twain_protocol.h"

namespace qvscan {

namespace {

struct TypeInfo {
  uint16_t type;
  const char* name;
  size_t size;
};

// A new type needs its row here, and also a case in ItemText and BuildOneValue unless their
// default branches suit it. The size serves both as the step between packed items and as the bound
// of a string field.
const TypeInfo kTypes[] = {
    {TWTY_INT8, "int8", 1},     {TWTY_INT16, "int16", 2},   {TWTY_INT32, "int32", 4},
    {TWTY_UINT8, "uint8", 1},   {TWTY_UINT16, "uint16", 2}, {TWTY_UINT32, "uint32", 4},
    {TWTY_BOOL, "bool", 2},     {TWTY_FIX32, "fix32", 4},   {TWTY_FRAME, "frame", 16},
    {TWTY_STR32, "str32", 34},  {TWTY_STR64, "str64", 66},  {TWTY_STR128, "str128", 130},
    {TWTY_STR255, "str255", 256},
};

const TypeInfo* Find(uint16_t type) {
  for (const TypeInfo& t : kTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The low half is the signed whole part and the high half an unsigned count of 65536ths that is
// always added. So -1.5 is stored as whole -2 and fraction 32768, giving -2 + 0.5.
std::string Fix32Text(uint32_t item) {
  int16_t whole = static_cast<int16_t>(item & 0xFFFF);
  uint16_t frac = static_cast<uint16_t>(item >> 16);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", whole + frac / 65536.0);
  return buf;
}

// The value of one item of the type at p (size already checked).
std::string ItemText(uint16_t type, const uint8_t* p) {
  char buf[64];
  switch (type) {
    case TWTY_INT8:
      std::snprintf(buf, sizeof buf, "%d", static_cast<int8_t>(p[0]));
      return buf;
    case TWTY_UINT8:
      std::snprintf(buf, sizeof buf, "%u", p[0]);
      return buf;
    case TWTY_INT16:
    // A boolean is printed as its number, so a source's value other than 0 or 1 stays visible.
    case TWTY_BOOL:
      std::snprintf(buf, sizeof buf, "%d", static_cast<int16_t>(U16(p)));
      return buf;
    case TWTY_UINT16:
      std::snprintf(buf, sizeof buf, "%u", U16(p));
      return buf;
    case TWTY_INT32:
      std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<int32_t>(U32(p))));
      return buf;
    case TWTY_UINT32:
      std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(U32(p)));
      return buf;
    case TWTY_FIX32:
      return Fix32Text(U32(p));
    case TWTY_FRAME:
      return Fix32Text(U32(p)) + "," + Fix32Text(U32(p + 4)) + "," + Fix32Text(U32(p + 8)) +
             "," + Fix32Text(U32(p + 12));
    default: {
      // Strings: up to their field's size, terminated or not.
      size_t max = ItemSize(type);
      // The scan stops at the field's end, so a string that fills its field without a terminator
      // is not read past.
      size_t n = 0;
      while (n < max && p[n]) ++n;
      return "\"" + std::string(reinterpret_cast<const char*>(p), n) + "\"";
    }
  }
}

std::string Malformed(const char* what) { return std::string("malformed ") + what; }

bool ParseLong(const std::string& text, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 accepts hexadecimal with 0x and octal with a leading zero. The result is wider than any
  // item type, so the caller can compare it with the type's limits before narrowing it.
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool ParseFix32(const std::string& text, uint32_t* item) {
  if (text.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  // The whole part has 16 signed bits, so 32768 itself is out of range. The negated test also
  // refuses "nan", and a number too large for a double arrives as infinity and fails here as well.
  if (*end != '\0' || !(d >= -32768.0 && d < 32768.0)) return false;
  TW_FIX32 f = DoubleToFix32(d);
  *item = static_cast<uint32_t>(static_cast<uint16_t>(f.Whole)) |
          (static_cast<uint32_t>(f.Frac) << 16);
  return true;
}

}  // namespace

// Zero means an unknown type, as no table row has that size. Callers must rule it out before
// dividing by it.
size_t ItemSize(uint16_t itemType) {
  const TypeInfo* t = Find(itemType);
  return t ? t->size : 0;
}

const char* ItemTypeName(uint16_t itemType) {
  const TypeInfo* t = Find(itemType);
  return t ? t->name : nullptr;
}

bool ItemTypeFromName(const std::string& name, uint16_t* itemType) {
  for (const TypeInfo& t : kTypes) {
    if (name == t.name) {
      *itemType = t.type;
      return true;
    }
  }
  return false;
}

std::string DescribeContainer(uint16_t conType, const uint8_t* bytes, size_t size) {
  // Two bytes are the least that can hold the item type, which is read next.
  if (!bytes || size < 2) return Malformed("container");
  const uint16_t type = U16(bytes);
  const char* typeName = ItemTypeName(type);
  if (!typeName) return "unknown item type " + std::to_string(type);
  const size_t itemSize = ItemSize(type);
  std::string out;
  switch (conType) {
    case TWON_ONEVALUE: {
      // The item starts at offset 2; types wider than 4 bytes run on.
      if (size < 2 + (itemSize < 4 ? 4 : itemSize)) return Malformed("onevalue");
      return std::string("onevalue ") + typeName + " " + ItemText(type, bytes + 2);
    }
    case TWON_RANGE: {
      // The item type and five four-byte slots: 2 + 5 * 4 = 22. A slot has the same width whatever
      // the type, so frames and strings cannot be held in a range.
      if (size < 22) return Malformed("range");
      if (itemSize > 4) return Malformed("range");
      static const char* const kFields[] = {"min", "max", "step", "default", "current"};
      out = std::string("range ") + typeName;
      for (int i = 0; i < 5; ++i) out += std::string(" ") + kFields[i] + " " + ItemText(type, bytes + 2 + 4 * i);
      return out;
    }
    case TWON_ENUMERATION:
    case TWON_ARRAY: {
      const bool isEnum = conType == TWON_ENUMERATION;
      // Both start with the type (2 bytes) and the item count (4). An enumeration adds the current
      // and default indexes, 4 bytes each, before its items.
      const size_t head = isEnum ? 14 : 6;
      if (size < head) return Malformed(isEnum ? "enumeration" : "array");
      const uint32_t count = U32(bytes + 2);
      // Dividing the space left, instead of multiplying the count, keeps a huge count from
      // wrapping round: 20 bytes of uint16 enumeration leave (20 - 14) / 2 = 3 items at most.
      if (count > (size - head) / itemSize) return Malformed(isEnum ? "enumeration" : "array");
      out = std::string(isEnum ? "enumeration " : "array ") + typeName + " items";
      // Items here are packed at their own size, unlike the four-byte slots of a range.
      for (uint32_t i = 0; i < count; ++i) out += " " + ItemText(type, bytes + head + i * itemSize);
      if (isEnum) {
        // These two are positions in the item list counted from 0, not values: items 100 200 300
        // with current 1 means 200.
        out += " current " + std::to_string(U32(bytes + 6));
        out += " default " + std::to_string(U32(bytes + 10));
      }
      return out;
    }
    default:
      return "unknown container " + std::to_string(conType);
  }
}

bool BuildOneValue(uint16_t itemType, const std::string& text, std::vector<uint8_t>* out) {
  const size_t itemSize = ItemSize(itemType);
  if (itemSize == 0) return false;
  // The zero fill supplies the unused bytes of the slot and the terminator and padding of a
  // string. It happens before the text is parsed, so *out is already overwritten when a bad value
  // makes this return false.
  out->assign(2 + (itemSize < 4 ? 4 : itemSize), 0);
  uint8_t* p = out->data();
  Put16(p, itemType);
  switch (itemType) {
    case TWTY_FIX32: {
      uint32_t item;
      if (!ParseFix32(text, &item)) return false;
      Put32(p + 2, item);
      return true;
    }
    case TWTY_FRAME: {
      size_t start = 0;
      for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        // Exactly four numbers are required: a comma must follow each of the first three and none
        // may follow the fourth. Only the range of each number is checked here, not whether the
        // edges are in order.
        if ((i < 3) != (comma != std::string::npos)) return false;
        uint32_t item;
        if (!ParseFix32(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                      : comma - start),
                        &item)) {
          return false;
        }
        Put32(p + 2 + 4 * i, item);
        start = comma + 1;
      }
      return true;
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
      // One byte is kept for the terminating zero, so the 34-byte str32 field takes at most 33
      // characters.
      if (text.size() >= itemSize) return false;
      std::memcpy(p + 2, text.data(), text.size());
      return true;
    default: {
      long long v;
      if (!ParseLong(text, &v)) return false;
      long long lo = 0, hi = 0;
      switch (itemType) {
        case TWTY_INT8: lo = -128; hi = 127; break;
        case TWTY_UINT8: lo = 0; hi = 255; break;
        case TWTY_INT16: lo = -32768; hi = 32767; break;
        case TWTY_BOOL: lo = 0; hi = 1; break;
        case TWTY_UINT16: lo = 0; hi = 65535; break;
        case TWTY_INT32: lo = -2147483648LL; hi = 2147483647LL; break;
        case TWTY_UINT32: lo = 0; hi = 4294967295LL; break;
      }
      // Checked at full width, before the cast below could turn 256 as a uint8 into some other
      // value.
      if (v < lo || v > hi) return false;
      // All four bytes of the slot are written, low byte first. An int16 of -1 fills them with FF,
      // and ItemText reads back just the two low bytes, which again give -1.
      Put32(p + 2, static_cast<uint32_t>(v));
      return true;
    }
  }
}

}  // namespace qvscan
