/*
 * Loads an image file after checking the path with stat and access, so that a missing, unreadable
 * or non-regular file gets its own error before Qt tries to decode it. The decoded image then has
 * its resolution fields overwritten.
 */
#include "forms/picture.h"

#include <QImageReader>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "forms/paths.h"

namespace tavrin::forms {

namespace {

// 96 DPI in dots per metre: what a picture of one pixel per DIP says of itself.
constexpr int kDotsPerMetreAt96Dpi = 3780;

}  // namespace

// picture is assigned only on success; after an error it still holds what the caller had.
Status loadPicture(const std::string& platformPath, QImage& picture) {
    const std::string native = toNativePath(platformPath);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        const int err = errno;
        if (err == EACCES) {
            return {RunError::PermissionDenied, "cannot open " + native + ": " + std::strerror(err)};
        }
        return {RunError::FileNotFound, "file not found: " + native};
    }
    // Folders, pipes and devices stop here; opening a pipe for reading could block.
    if (!S_ISREG(st.st_mode)) return {RunError::InvalidPicture, "invalid picture: " + native};
    if (::access(native.c_str(), R_OK) != 0) {
        return {RunError::PermissionDenied, "cannot open " + native + ": " + std::strerror(errno)};
    }

    QImageReader reader(QString::fromStdString(native));
    // Orientation metadata is not applied; pixels stay as stored.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return {RunError::InvalidPicture,
                "invalid picture: " + native + ": " + reader.errorString().toStdString()};
    }
    image.setDevicePixelRatio(1.0);
    // 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded to 3780.
    image.setDotsPerMeterX(kDotsPerMetreAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMetreAt96Dpi);
    picture = std::move(image);
    return Status::ok();
}

}  // namespace tavrin::forms
