#pragma once

// POSIX helpers shared by the file statements of this layer. Every function returns 0 or the errno
// value of the call that failed.

#include <cstddef>
#include <string>

#include "forms/status.h"

namespace tavrin::forms {

// The error a failed call with this errno value raises, and the message "<what> <path>: <reason>".
Status errnoStatus(int err, RunError fallback, const std::string& what, const std::string& path);

// Writes all bytes, going on after interrupted or partial writes.
int writeAll(int fd, const void* data, std::size_t size);

// Renames temporary over final and makes both the file and the rename durable: fsync of the file
// before, fsync of the folder after. temporaryFd is closed in every case.
int commitTemporary(int temporaryFd, const std::string& temporary, const std::string& final);

// Makes the entries of a folder durable (the files and folders made, renamed or removed in it).
int syncFolder(const std::string& folder);

// The folder part of a native path ("." when it has none).
std::string folderOf(const std::string& nativePath);

}  // namespace tavrin::forms
