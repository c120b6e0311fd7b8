// libFuzzer entry point for the event-stream and JSON-to-tree target.
#include <cstddef>
#include <cstdint>

#include "clients/rtdb/fuzz/StreamFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rtdb::StreamFuzzOne(data, size);
}
