#pragma once
// Applying writes to a stored tree at a path: put (replace, null deletes) and patch (several
// children at once). Both keep the stored form: emptied parents vanish.
#include "rtdb/Path.h"
#include "rtdb/Value.h"

namespace rtdb {

// The value at `path`, or nullptr when there is none.
const Value* Find(const Value& root, const Path& path);
// A copy of the value at `path` (null when there is none).
Value GetAt(const Value& root, const Path& path);
// Replaces the value at `path` with a normalized value; null deletes it.
void PutAt(Value& root, const Path& path, Value normalized);
// Applies a normalized patch (NormalizePatch) at `path`: each key, which may be a path, is put.
void PatchAt(Value& root, const Path& path, const Value& normalizedPatch);

}  // namespace rtdb
