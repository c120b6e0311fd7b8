#pragma once
// One fuzz input through the event-stream parser and the JSON-to-tree path: the bytes are fed in
// chunks to the parser, its events decoded and applied to a local copy, and the bytes are also
// read as a JSON value and written into a tree. Traps when a stored-form invariant breaks.
#include <cstddef>
#include <cstdint>

namespace rtdb {
int StreamFuzzOne(const uint8_t* data, size_t size);
}
