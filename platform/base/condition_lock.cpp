#include "platform/base/condition_lock.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/base/result.h"
#include "platform/base/settings.h"

namespace Zovoru {
namespace {

struct LockedUsers {
  std::mutex mutex;
  std::condition_variable released;
  std::set<int32_t> ids;  // Guarded by mutex.
};

LockedUsers& lockedUsers() {
  static LockedUsers users;
  return users;
}

}  // namespace

int32_t QzFMConditionMutexGuard::Lock(int32_t userId) {
  const auto timeOut = settings()->poolTimeOut;
  LockedUsers& users = lockedUsers();
  std::unique_lock lock(users.mutex);
  if (!users.released.wait_for(lock, timeOut, [&] { return !users.ids.contains(userId); })) {
    return Result::Fail;
  }
  users.ids.insert(userId);
  m_lockedUser = userId;
  return Result::Ok;
}

QzFMConditionMutexGuard::~QzFMConditionMutexGuard() {
  if (!m_lockedUser) return;
  LockedUsers& users = lockedUsers();
  const std::lock_guard lock(users.mutex);
  users.ids.erase(*m_lockedUser);
  users.released.notify_all();
}

}  // namespace Zovoru
