/*
 * Builds trace XML in one string: BeginElement leaves its start tag open for attributes, and only
 * the next begin or end decides whether it closes with ">" or "/>". A stack of open elements keeps
 * each name and whether a child appeared, and end tags and indentation come from that stack.
 */
#include "trace/trace_element_writer.h"

#include <utility>

#include "trace/trace_xml_text.h"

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
  // The parent now has a child, so it will end with its own end tag instead of "/>".
  if (!open_.empty()) open_.back().has_children = true;
  text_.append(open_.size(), '\t');
  // Taken after the indentation tabs, so it points at the "<".
  last_start_ = text_.size();
  text_.push_back('<');
  text_.append(name);
  open_.push_back({std::string(name), false});
  start_tag_open_ = true;
}

bool CTraceElementWriter::OpenAttribute(std::string_view name) {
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

void CTraceElementWriter::AppendEnd(std::string* text, const OpenElement& element, size_t depth) {
  if (element.has_children) {
    text->append(depth, '\t');
    text->append("</").append(element.name).append(">\r\n");
  } else {
    text->append("/>\r\n");
  }
}

void CTraceElementWriter::EndElement() {
  if (open_.empty()) return;
  // Popped before AppendEnd, so the depth is the count left; a child of the root ends at depth 1,
  // one tab.
  const OpenElement element = std::move(open_.back());
  open_.pop_back();
  AppendEnd(&text_, element, open_.size());
  // The "/>" or end tag just written has finished any start tag that was open.
  start_tag_open_ = false;
}

void CTraceElementWriter::EndAll() {
  text_.append(ClosingText());
  open_.clear();
  start_tag_open_ = false;
}

std::string CTraceElementWriter::ClosingText() const {
  std::string text;
  // Innermost first, leaving the stack as it is; for an open root holding an open childless child
  // this gives "/>" and then "</root>" with no tab.
  for (size_t depth = open_.size(); depth-- > 0;) AppendEnd(&text, open_[depth], depth);
  return text;
}

std::string CTraceElementWriter::TakeBuffered() { return std::exchange(text_, std::string()); }
