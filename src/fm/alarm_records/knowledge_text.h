// The form in which the knowledge base stores its texts.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/text.h"
#include "platform/sql/pool.h"

namespace Zovoru::KnowledgeText {

// How clients write a line end, and the mark that stands for it in the table.
inline constexpr std::string_view kLineEnd = "\\\n";
inline constexpr std::string_view kLineEndMark = "\x1E\n\x7F";

inline std::string toStoredForm(std::string_view text) {
  return replaceString(text, kLineEnd, kLineEndMark);
}

inline std::string toClientForm(std::string_view stored) {
  return replaceString(stored, kLineEndMark, kLineEnd);
}

// A row's text, still in stored form but without its trailing spaces.
inline std::string read(const SAField& field) {
  std::string stored = CDBMaintain::GetClobField(field);
  stored.erase(stored.find_last_not_of(' ') + 1);
  return stored;
}

inline std::string selectOneKind(const std::string& table) {
  return " select Knowlg from " + table + " where NEType = :v2 and AlarmID = :v3 ";
}

}  // namespace Zovoru::KnowledgeText
