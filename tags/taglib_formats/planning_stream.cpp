#include "tags/taglib_formats/planning_stream.h"

#include <algorithm>

namespace tags::taglib_formats {

// What the file holds there, with the patches kept so far laid over it, so
// a save that reads what it wrote sees its own bytes.
TagLib::ByteVector PlanningStream::readBlock(unsigned long length) {
  const long at = file_.tell();
  TagLib::ByteVector block = file_.readBlock(length);
  const std::int64_t end = at + static_cast<std::int64_t>(block.size());
  for (const BytePatch& patch : patches_) {
    const std::int64_t from = std::max<std::int64_t>(at, patch.offset);
    const std::int64_t to = std::min<std::int64_t>(end, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
    for (std::int64_t i = from; i < to; ++i) block[static_cast<unsigned>(i - at)] = patch.bytes[static_cast<std::size_t>(i - patch.offset)];
  }
  return block;
}

void PlanningStream::writeBlock(const TagLib::ByteVector& data) {
  const long at = file_.tell();
  Keep(at, data);
  file_.seek(at + static_cast<long>(data.size()));
}

void PlanningStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) {
  if (data.size() != replace) {
    inPlace_ = false;
    return;
  }
  Keep(static_cast<long>(start), data);
}

void PlanningStream::Keep(long offset, const TagLib::ByteVector& data) {
  if (offset < 0 || offset + static_cast<long>(data.size()) > file_.length()) {
    inPlace_ = false;
    return;
  }
  patches_.push_back({offset, std::string(data.data(), data.size())});
}

}  // namespace tags::taglib_formats
