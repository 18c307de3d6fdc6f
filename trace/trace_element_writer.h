// CTraceElementWriter: writes the elements of the trace file into a text
// buffer that its owner hands on to the file. Lines end with "\r\n"; an
// element stands on a line of its own, indented by one tab per level, with its
// attributes on the line of its start tag; an element without children ends
// with "/>".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CTraceElementWriter {
 public:
  // Forgets every open element and the buffered text.
  void Reset();
  // Text written as it stands (the declaration and processing instructions).
  // REQUIRES: no element open.
  void WriteRaw(std::string_view text);

  // Closes an open start tag with ">\r\n", then starts "<name" on a new line.
  void BeginElement(std::string_view name);
  // ` name="value"`, the value escaped; only while a start tag is open (else
  // nothing is written).
  void WriteAttribute(std::string_view name, std::wstring_view value);
  void WriteAttribute(std::string_view name, std::string_view value);
  // Ends the innermost element: "/>\r\n", or its end tag on a line of its own
  // when it has children. Nothing when no element is open.
  void EndElement();
  // Ends every open element.
  void EndAll();
  // The text that EndAll would write now.
  std::string ClosingText() const;

  // Open elements, the outermost counted.
  size_t Depth() const { return open_.size(); }
  // Where the "<" of the last element begun stands in the buffer.
  size_t LastElementStart() const { return last_start_; }
  // The text not yet handed on.
  const std::string& Buffered() const { return text_; }
  // Hands the buffered text on and empties the buffer.
  std::string TakeBuffered();

 private:
  struct OpenElement {
    std::string name;
    bool has_children = false;
  };
  void CloseStartTag();
  // The end of `element`, standing at `depth`.
  static void AppendEnd(std::string* text, const OpenElement& element, size_t depth);
  // Writes ` name="` while a start tag is open.
  bool OpenAttribute(std::string_view name);

  std::vector<OpenElement> open_;
  bool start_tag_open_ = false;
  std::string text_;
  size_t last_start_ = 0;
};
