/*
 * Builds store XML text of chosen sizes by repeating one prebuilt child element, reserving the
 * expected length first.
 */
#include "store_shapes.h"

#include <string_view>

namespace {

// The shortest names first, so that a file holds the most attributes.
std::string AttributeName(size_t index) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Indexes 0 to 51 get one letter, and later ones get "x52", "x53"..., which never clash with a
  // single letter.
  if (index < kLetters.size()) return std::string(1, kLetters[index]);
  return 'x' + std::to_string(index);
}

}  // namespace

std::string StoreOfElements(size_t elements, size_t attributes) {
  std::string child = "<E";
  for (size_t index = 0; index < attributes; ++index) {
    child += ' ';
    child += AttributeName(index);
    child += "=\"\"";
  }
  child += "/>";
  std::string text = "<IviConfigStore>";
  text.reserve(text.size() + child.size() * elements + 20);
  // Starting at 1 counts the root. elements 3 with attributes 2 gives two <E a="" b=""/> children,
  // and 0 or 1 gives none.
  for (size_t index = 1; index < elements; ++index) text += child;
  return text + "</IviConfigStore>";
}

std::string StoreOfRanges(size_t ranges) {
  constexpr std::string_view kRange = "<VirtualRange Min=\"1\" Max=\"0\" StartingPhysicalIndex=\"0\"/>";
  std::string text = "<IviConfigStore><DriverSession Name=\"Ranges\"><VirtualName Name=\"V\" MapTo=\"P\">";
  text.reserve(text.size() + kRange.size() * ranges + 64);
  for (size_t index = 0; index < ranges; ++index) text += kRange;
  return text + "</VirtualName></DriverSession></IviConfigStore>";
}

std::string StoreOfNamespaces(size_t levels, size_t declarations, size_t children, size_t attributes,
                              const std::string& prefix) {
  std::string text = "<IviConfigStore>";
  for (size_t level = 0; level < levels; ++level) {
    text += "<N";
    for (size_t index = 0; index < declarations; ++index) {
      const size_t number = level * declarations + index;
      // Numbering runs across levels: levels 2 with declarations 2 puts a and n1 on the outer N,
      // and n2 and n3 on the inner one.
      text += number == 0 ? std::string(" xmlns:a") : " xmlns:n" + std::to_string(number);
      text += "=\"u\"";
    }
    text += '>';
  }
  std::string child = "<" + prefix + ":E";
  for (size_t index = 0; index < attributes; ++index) child += ' ' + prefix + ':' + AttributeName(index) + "=\"\"";
  child += "/>";
  // Each closing </N> is 4 characters.
  text.reserve(text.size() + child.size() * children + 4 * levels + 20);
  for (size_t index = 0; index < children; ++index) text += child;
  for (size_t level = 0; level < levels; ++level) text += "</N>";
  return text + "</IviConfigStore>";
}
