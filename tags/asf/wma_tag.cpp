/*
 * Reports the attribute layer as always present and builds each file's info object from its
 * header, null when no current ASF header is read.
 */
#include "tags/asf/wma_tag.h"

// Always true, so readers and writers always try the attribute layer first.
bool WMASdkAvailable() { return true; }

std::unique_ptr<asf::InfoObject> WMAudioCreateInfo(const std::string& fileName) {
  return asf::InfoObject::Create(fileName);
}
