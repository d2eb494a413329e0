/*
 * Writes the bytes to a temporary file beside the target and puts it in the target's place only
 * after the whole write has succeeded, so a failed write never touches the target.
 */
#include "forms/atomicfile.h"

#include <fcntl.h>
#include <unistd.h>

#include "forms/posixio.h"

namespace tavrin::forms {

// "a/ink.dat" gives "a/.ink.dat.tmp". Staying in the same folder matters because a rename cannot
// cross file systems.
std::string temporaryNameFor(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return nativePath.substr(0, nameStart) + "." + nativePath.substr(nameStart) + ".tmp";
}

Status writeFileAtomically(const std::string& nativePath, std::span<const std::uint8_t> bytes) {
    const std::string temporary = temporaryNameFor(nativePath);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errnoStatus(errno, RunError::PathFileAccessError, "cannot write", nativePath);
    // The code is kept in err because close and unlink may change errno.
    if (const int err = writeAll(fd, bytes.data(), bytes.size()); err != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return errnoStatus(err, RunError::DeviceIoError, "cannot write", nativePath);
    }
    if (const int err = commitTemporary(fd, temporary, nativePath); err != 0) {
        return errnoStatus(err, RunError::DeviceIoError, "cannot write", nativePath);
    }
    return Status::ok();
}

}  // namespace tavrin::forms
