// WMAudioInfo: seven attributes of a WMA file read into a WMATagData record
// and written back, with a parse of the legacy ASF header as the reader's
// fallback.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tags/asf/wma_tag.h"

// The file's tags (Status -1); an empty record (Status 0) when it has none.
// Raises TagError when the file cannot be opened or is no regular file;
// never changes the file.
WMATagData ReadWMATags(const std::string& fileName);

// Writes Author, Title, Album, Year, Description, Genre and the track number,
// then the `extra` string attributes (name and value, UTF-8): the file is
// replaced by one holding them, keeping its permission bits and its data
// packets. Raises TagError when the file holds no ASF header that can be
// rewritten; the file is then left as it was.
void WriteWMATags(const std::string& fileName, WMATagData tag,
                  const std::vector<std::pair<std::string, std::string>>& extra = {});

// Reads n UTF-16 units from the stream: at most the first 511 are kept, the
// rest skipped so the stream stays in step. The text ends at its first zero
// unit. False when the stream ends first.
bool ReadWideChars(std::FILE* stream, std::size_t n, std::u16string& text);
