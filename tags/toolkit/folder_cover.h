// The cover image a music folder holds beside its files: cover, folder or
// front, with the extension .jpg, .jpeg or .png, in any case.
#pragma once

#include <string>

#include "tags/toolkit/picture.h"

namespace tags {

// The front cover found in the folder of `audioPath`, read whole; empty when
// the folder has none, or only files that are no JPEG or PNG image or are
// larger than 16 MiB. Names are tried in the order cover, folder, front,
// JPEG before PNG.
TagPicture FolderCover(const std::string& audioPath);

}  // namespace tags
