// The application's view of capability containers: a line of text for a
// container the source answered, and a one-value container built from the
// command line. Containers are read from their bytes with their size
// checked, since they come from the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvscan {

// Bytes one item of a TWAIN item type takes in an enumeration or array; 0
// for an unknown type.
size_t ItemSize(uint16_t itemType);
// "uint16", "fix32", ...; nullptr for an unknown type.
const char* ItemTypeName(uint16_t itemType);
// The type for a name; false when the name is unknown.
bool ItemTypeFromName(const std::string& name, uint16_t* itemType);

// One line describing the container, e.g.
//   "enumeration uint16 items 0 1 2 current 2 default 2"
//   "range fix32 min -1000 max 1000 step 1 default 0 current 0"
//   "onevalue str32 \"TEST FLATBED\""
// A container too short for what it claims gives "malformed ...".
std::string DescribeContainer(uint16_t conType, const uint8_t* bytes, size_t size);

// A TW_ONEVALUE container of the type holding the value written as text:
// an integer, a decimal number (fix32), "l,t,r,b" (frame) or a string.
// False when the text is not a value of that type.
bool BuildOneValue(uint16_t itemType, const std::string& text, std::vector<uint8_t>* out);

}  // namespace qvscan
