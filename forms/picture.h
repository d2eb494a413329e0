#pragma once

#include <QImage>
#include <string>

#include "status.h"

namespace tavrin::forms {

// Loads a picture file (the platform's path text; "\" is mapped). The image has one pixel per
// device-independent pixel: its resolution fields are ignored and it is never scaled. A missing file
// gives FileNotFound, a file that is no picture InvalidPicture; the message names the file.
Status loadPicture(const std::string& platformPath, QImage& picture);

}  // namespace tavrin::forms
