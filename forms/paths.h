#pragma once

#include <string>
#include <string_view>

#include "status.h"

namespace tavrin::forms {

// The windows build paths as texts with "\" (and such texts are written into files byte for byte).
// On disk "\" becomes "/". Names are UTF-8.
std::string toNativePath(std::string_view platformPath);

// Creates one folder (its parent must exist). Fails when it exists already, like the platform's
// MkDir.
Status makeFolder(const std::string& platformPath);

bool folderExists(const std::string& platformPath);
bool fileExists(const std::string& platformPath);

}  // namespace tavrin::forms
