#pragma once
// Moves a damaged SQLite file and its side files out of the way without ever replacing a file.
#include <string>

namespace eng::store {

// Renames `path` to "<path>.corrupt-<stamp>" (or "...-<stamp>-2", "-3", ... when that name or one
// of its side-file names is taken), then its "-wal", "-shm" and "-journal" files to the same new
// name plus their suffix, so the moved set still opens as one database. Returns the new path of the
// main file, or an empty string with `*error` set. A side file that cannot be moved is an error
// too: a new database must never pick up the old one's WAL.
std::string MoveDatabaseAside(const std::string& path, const std::string& stamp,
                              std::string* error);

// The current UTC time as "YYYYMMDDTHHMMSSZ".
std::string UtcStamp();

// fsync of a directory, so a created or renamed entry in it survives a power cut. False on failure.
bool SyncDirectory(const std::string& dir);

}  // namespace eng::store
