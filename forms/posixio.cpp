/*
 * Wraps the POSIX calls behind durable file output and maps errno values to run-time errors. A
 * durable replacement goes through commitTemporary(), which syncs the temporary file, renames it
 * and then syncs the folder. The helpers hand back plain errno values, which callers turn into a
 * Status with errnoStatus().
 */
#include "forms/posixio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrin::forms {

Status errnoStatus(int err, RunError fallback, const std::string& what, const std::string& path) {
    RunError code = fallback;
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS: code = RunError::PermissionDenied; break;
        case ENOENT:
        // A fallback of FileNotFound marks a caller that expects an existing file. For the others,
        // which create the file, a missing name means that the folder is absent.
        case ENOTDIR: code = fallback == RunError::FileNotFound ? RunError::FileNotFound
                                                               : RunError::PathNotFound;
                      break;
        case EISDIR: code = RunError::PathFileAccessError; break;
        case ENOSPC:
        case EDQUOT:
        case EIO: code = RunError::DeviceIoError; break;
        default: break;
    }
    return {code, what + " " + path + ": " + std::strerror(err)};
}

int writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // After a partial write the rest follows: 4 of 10 bytes written leaves 6, starting at p +
        // 4.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string folderOf(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/a.txt" would give an empty folder name.
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

int commitTemporary(int temporaryFd, const std::string& temporary, const std::string& final) {
    int err = 0;
    // Must come before the rename; otherwise a crash could leave the final name on content not yet
    // on the disk.
    if (::fsync(temporaryFd) != 0) err = errno;
    // Closes even after a failed fsync, but keeps the first error.
    if (::close(temporaryFd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && std::rename(temporary.c_str(), final.c_str()) != 0) err = errno;
    // Up to here final is unchanged, so removing the temporary file restores the earlier state.
    if (err != 0) {
        ::unlink(temporary.c_str());
        return err;
    }
    return syncFolder(folderOf(final));
}

int syncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int err = 0;
    if (::fsync(dir) != 0) err = errno;
    ::close(dir);
    return err;
}

}  // namespace tavrin::forms
