// Where tests reach into every statement and commit of the process, to pause them or make them
// fail. Not for hosts.
#pragma once

#include <functional>
#include <string_view>

#include "platform/base/export.h"

namespace Zovoru {

// Sees every statement of the process just before it runs, "begin" and "commit" included, on the
// thread that runs it. By throwing SAException it makes the statement fail, which is how tests
// reach error paths. An empty function removes it.
using StatementObserver = std::function<void(std::string_view sql)>;
ZOVORU_PLATFORM_API void setStatementObserver(StatementObserver observer);

// Sees each commit of a transaction begun with begin() just after the database has taken it, on the
// thread that runs it. By throwing SAException it makes the answer look lost: the session breaks
// off as a connection does that is lost while committing, which is how tests reach an outcome that
// the caller does not know. An empty function removes it.
using CommitObserver = std::function<void()>;
ZOVORU_PLATFORM_API void setCommitObserver(CommitObserver observer);

}  // namespace Zovoru
