/*
 * Turns the platform's path texts into native ones and creates or tests folders and files with
 * them. Each function here does its own conversion, so callers pass the platform text unchanged.
 * makeFolder() reports failures as a Status, while the two tests answer false for any failure of
 * stat, a missing path and a denied one alike.
 */
#include "forms/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "forms/posixio.h"

namespace tavrin::forms {

std::string toNativePath(std::string_view platformPath) {
    std::string out(platformPath);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

Status makeFolder(const std::string& platformPath) {
    const std::string native = toNativePath(platformPath);
    if (::mkdir(native.c_str(), 0777) == 0) {
        // The new folder's entry in its parent is on the disk before anything is written in it.
        if (const int err = syncFolder(folderOf(native)); err != 0) {
            return {RunError::DeviceIoError, "cannot create the folder " + native + ": " + std::strerror(err)};
        }
        return Status::ok();
    }
    // Saved before the strings below are built, since that may change errno.
    const int err = errno;
    // Kept for causes not listed below, such as EEXIST when the name is already taken.
    RunError code = RunError::PathFileAccessError;
    if (err == ENOENT || err == ENOTDIR) code = RunError::PathNotFound;
    if (err == EACCES || err == EPERM || err == EROFS) code = RunError::PermissionDenied;
    return {code, "cannot create the folder " + native + ": " + std::strerror(err)};
}

// stat follows symbolic links, so a link to a folder counts as a folder; fileExists() treats a
// link to a regular file likewise.
bool folderExists(const std::string& platformPath) {
    struct stat st {};
    return ::stat(toNativePath(platformPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& platformPath) {
    struct stat st {};
    return ::stat(toNativePath(platformPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace tavrin::forms
