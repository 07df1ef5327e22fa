// File operations of the save file: whole-file reads with a size limit, crash-safe replacement
// (temporary file, flush, rename, folder sync) and moving a damaged file aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Helpers::SaveFile
{
inline constexpr size_t MAX_FILE_BYTES = size_t(64) << 20; // a save is a few KB; anything this big is not one

enum class ReadStatus
{
    Ok,
    Missing, // no file: a new install, not damage
    Failed,  // there is a file, but it cannot be read (error says why)
};

ReadStatus ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   size_t maxBytes = MAX_FILE_BYTES);

// The temporary file WriteAtomic writes first: one fixed name beside the target, so a write
// killed half-way leaves at most this one file, which the next write truncates.
std::string TemporaryPath(const std::string& path);

// Replaces the file at `path` with `bytes`: creates the folder if needed, writes the temporary
// file (truncated), flushes it to disk, renames it over `path` and syncs the folder. On failure
// the old file is untouched and `error` says what failed.
bool WriteAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Renames `path` to `<path>.damaged-<UTC time>` (e.g. Tollbrook.dat.damaged-20261222T224500Z,
// with a counter when that name is taken). Returns the new path, or "" with `error` set.
std::string MoveAside(const std::string& path, int64_t utcTicks, std::string& error);

// "20261222T224500Z" for 100-ns ticks since 0001-01-01 UTC.
std::string FormatUtcCompact(int64_t utcTicks);
} // namespace Helpers::SaveFile
