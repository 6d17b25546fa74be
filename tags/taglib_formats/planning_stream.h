// A TagLib stream over a file that TagLib may save to without the file being
// changed: reads come from the file, and every write is kept as a patch.
// When all that a save wrote rewrites bytes the file has, in their place
// (the new tags took the room the old ones had, their padding included),
// the patches can be applied to the file itself; a write that would grow,
// move or cut the file makes the plan one that cannot be.
#pragma once

#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>

#include <vector>

#include "tags/toolkit/file_patch.h"

namespace tags::taglib_formats {

class PlanningStream : public TagLib::IOStream {
 public:
  explicit PlanningStream(const char* path) : file_(path, true) {}

  // True when every write so far rewrote bytes of the file in place.
  bool InPlace() const { return inPlace_; }
  const std::vector<BytePatch>& Patches() const { return patches_; }

  TagLib::FileName name() const override { return file_.name(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override;
  void removeBlock(unsigned long, unsigned long) override { inPlace_ = false; }
  bool readOnly() const override { return false; }
  bool isOpen() const override { return file_.isOpen(); }
  void seek(long offset, Position p) override { file_.seek(offset, p); }
  void clear() override { file_.clear(); }
  long tell() const override { return file_.tell(); }
  long length() override { return file_.length(); }
  void truncate(long) override { inPlace_ = false; }

 private:
  void Keep(long offset, const TagLib::ByteVector& data);

  TagLib::FileStream file_;
  std::vector<BytePatch> patches_;
  bool inPlace_ = true;
};

}  // namespace tags::taglib_formats
