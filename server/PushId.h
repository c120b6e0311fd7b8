#pragma once
// Push ids for POST: 20 characters, 8 of the creation time in milliseconds and 12 random, in an
// alphabet whose text order is its value order, so ids sort by creation. Two ids made in the same
// millisecond take the previous random part plus one, so they stay unique and in order across
// every thread of the process.
#include <cstdint>
#include <string>

namespace rtdb::server {

std::string NextPushId(uint64_t nowMs);

}  // namespace rtdb::server
