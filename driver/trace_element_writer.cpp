/*
 * Builds tab-indented XML trace text in one buffer. BeginElement leaves the start tag open so that
 * attributes can follow. The next element or EndElement closes it. open_ stacks the open elements,
 * so EndElement writes a closing tag, or "/>" when the element got no child. TakeBuffered hands
 * over the text and empties the buffer.
 */
#include "driver/trace_element_writer.h"

#include <utility>

#include "driver/trace_xml_text.h"

void CTraceElementWriter::Reset() {
  open_.clear();
  start_tag_open_ = false;
  text_.clear();
  last_start_ = 0;
}

void CTraceElementWriter::WriteRaw(std::string_view text) { text_.append(text); }

void CTraceElementWriter::CloseStartTag() {
  if (!start_tag_open_) return;
  text_.append(">\r\n");
  start_tag_open_ = false;
}

void CTraceElementWriter::BeginElement(std::string_view name) {
  CloseStartTag();
  // Marks the parent so that its end becomes a full closing tag instead of "/>".
  if (!open_.empty()) open_.back().has_children = true;
  text_.append(open_.size(), '\t');
  last_start_ = text_.size();
  text_.push_back('<');
  text_.append(name);
  open_.push_back({std::string(name), false});
  start_tag_open_ = true;
}

bool CTraceElementWriter::OpenAttribute(std::string_view name) {
  // Once a child has begun or the element has ended, attributes are dropped silently.
  if (!start_tag_open_) return false;
  text_.push_back(' ');
  text_.append(name);
  text_.append("=\"");
  return true;
}

void CTraceElementWriter::WriteAttribute(std::string_view name, std::wstring_view value) {
  if (!OpenAttribute(name)) return;
  AppendXmlAttributeText(&text_, value);
  text_.push_back('"');
}

void CTraceElementWriter::WriteAttribute(std::string_view name, std::string_view value) {
  if (!OpenAttribute(name)) return;
  AppendXmlAttributeText(&text_, value);
  text_.push_back('"');
}

void CTraceElementWriter::EndElement() {
  if (open_.empty()) return;
  const OpenElement element = std::move(open_.back());
  open_.pop_back();
  // For example, Begin("a"), Begin("b"), End, End gives "<a>", then "\t<b/>", then "</a>".
  if (element.has_children) {
    text_.append(open_.size(), '\t');
    text_.append("</").append(element.name).append(">\r\n");
  } else {
    text_.append("/>\r\n");
  }
  start_tag_open_ = false;
}

void CTraceElementWriter::EndAll() {
  while (!open_.empty()) EndElement();
}

std::string CTraceElementWriter::TakeBuffered() { return std::exchange(text_, std::string()); }
