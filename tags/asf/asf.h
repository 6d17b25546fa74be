// The ASF attribute layer: the descriptive attributes of a current ASF (WMA)
// file, read from its header object and written back by rebuilding that
// header; every data packet is copied untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asf {

// Attribute value types as the attribute interface codes them.
enum AttributeType : std::uint32_t {
  kTypeDword = 0,
  kTypeString = 1,  // UTF-16LE with terminator
  kTypeBinary = 2,
  kTypeBool = 3,
  kTypeQword = 4,
  kTypeWord = 5,
  kTypeGuid = 6,
};

// One attribute's value, as the attribute interface hands it out: a text
// is UTF-16LE with its terminator.
struct Attribute {
  std::uint32_t type = kTypeString;
  std::string value;
};

class HeaderModel;

// The attributes of one file: Title, Author, Copyright, Description and
// Rating live in the Content Description object, all others in the Extended
// Content Description object (read also from the Metadata and Metadata
// Library objects of the header extension, stream 0).
class InfoObject {
 public:
  // Reads the file's header; null when the file cannot be opened or holds
  // no current ASF header.
  static std::unique_ptr<InfoObject> Create(const std::string& path);
  ~InfoObject();
  InfoObject(const InfoObject&) = delete;
  InfoObject& operator=(const InfoObject&) = delete;

  // The attribute's whole value, of any length (a picture in the Metadata
  // Library object may pass 64 KiB); of several values of the name, the
  // first. Empty when the file has none.
  std::optional<Attribute> QueryAttribute(std::u16string_view name) const;
  // Every value of the name in the order the file holds them (two artists
  // are two values).
  std::vector<Attribute> QueryAll(std::u16string_view name) const;
  // Stores a value of any length, replacing every earlier value of the
  // name: in the Extended Content Description object when it fits there,
  // else in the Metadata Library object (made when the header has none).
  // Raises TagError when the type or its length breaks the attribute rules
  // (a content description field is a text; a number has its width).
  void StoreAttribute(std::u16string_view name, std::uint32_t type, std::string value);
  // Stores several texts of one name as separate values, replacing every
  // earlier value; a content description field keeps the first. Empty
  // texts are left out, so no text removes the attribute.
  void StoreTexts(std::u16string_view name, std::vector<std::string> values);  // UTF-8
  // Removes every value of the attribute (a content description field
  // becomes empty).
  void RemoveAttribute(std::u16string_view name);
  // When attributes were stored, replaces the file atomically with one whose
  // header holds them (header size and object count, and the file size in
  // the File Properties object, fixed). Raises TagError with the cause when
  // the file cannot be rewritten; it is then left as it was.
  void FinishInfo();

 private:
  InfoObject();
  std::string path_;
  std::unique_ptr<HeaderModel> model_;
  bool changed_ = false;
};

}  // namespace asf
