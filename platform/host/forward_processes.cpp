#include "platform/host/forward_processes.h"

#include <optional>

#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

std::optional<SProcInfo> parseProcess(std::string_view text) {
  const StringList pieces = ZeltUtils::split(text, ',');
  SProcInfo process;
  if (pieces.size() != process.Values.size()) return std::nullopt;
  size_t position = 0;
  for (const std::string& piece : pieces) {
    const std::optional<int32_t> number = parseNumber(piece);
    if (!number) return std::nullopt;
    process.Values[position++] = *number;
  }
  return process;
}

}  // namespace

std::list<SProcInfo> parseForwardProcInfo(std::string_view text) {
  std::list<SProcInfo> processes;
  for (const std::string& piece : ZeltUtils::split(text, ';')) {
    if (piece.empty()) continue;
    const std::optional<SProcInfo> process = parseProcess(piece);
    if (!process) {
      traceError("parseForwardProcInfo, not four numbers: %s", piece);
      return {};
    }
    processes.push_back(*process);
  }
  return processes;
}

}  // namespace Zovoru
