// The rule set in force, the delay of timed rules and the start of the daily task.
#include <tuple>

#include "fm/auto_acknowledge.h"
#include "platform/base/memory.h"
#include "platform/base/named_guard.h"
#include "platform/base/trace.h"
#include "platform/host/timers.h"
#include "platform/sql/guard.h"

namespace Zovoru {
namespace {

// Keeps the mode, the delay and the daily start time both as rows of the parameter table and as
// members. Loading creates a missing row from a default, while the later writers only update and
// report failure when no row matches. setAckMode writes the row before it changes the members, so
// memory does not run ahead of the table. The start time also has to reach the host's timer, which
// takes two steps, setting the task's parameters and restarting it. m_timerIsBehind marks a task
// that may not follow the held time, and makes naming that same time again count as a change.
constexpr const char* kDelayRow = "AckDelayTime";
constexpr const char* kModeRow = "AckMode";
constexpr const char* kStartTimeRow = "AutoAckStartTime";

constexpr const char* kTaskName = "AutoConfirmTask";

// These give the host's answer.
int32_t setTimer(const std::string& startTime) {
  const QzFMAutoTaskMgr& timers = *QzFMAutoTaskMgr::Instance();
  TimerParam parameters{.TaskName = kTaskName, .Enabled = 1, .Repeating = 1};
  if (timers.GetTimeParam(startTime, parameters) != Result::Ok) {
    traceError("QzFMAutoConfirmTaskImpl::init, GetTimeParam fail.");
    return Result::Fail;
  }
  // This changes only the task's parameters; the running task takes them up with restartTimer.
  return timers.setTaskLocalParam(kTaskName, parameters);
}

int32_t restartTimer() { return QzFMAutoTaskMgr::Instance()->restartTimer(kTaskName); }

// A missing row is not created: only the loading does that. Throws SAException.
bool storeParam(SAConnection& db, const std::string& table, const std::string& name,
                const std::string& value) {
  traceInfo("QzFMAutoAckAlarm::updateParamToDB paramName:%s, paramValue:%s", name, value);
  const std::string update = "update " + table + " set value = :value where name = :name";
  return executeSql(db, update, value, name) > 0;
}

}  // namespace

int32_t QzFMAutoAckAlarm::loadParameters() {
  const auto load = [this](const char* row, const char* label, std::string& value) {
    const int32_t result = queryParamsFromDB(row, value);
    if (result != Result::Ok) {
      traceError("QzFMAutoAckAlarm::Init, queryParamsFromDB %s fail, return:%d", label, result);
    }
    return result;
  };

  // The held value goes in as the default, so a missing row is created with it and the member
  // keeps its value.
  std::string delay = LongToString(m_lDelayTime);
  if (const int32_t result = load(kDelayRow, "lDelayTime", delay); result != Result::Ok) {
    return result;
  }
  m_lDelayTime = leadingNumber(delay);

  std::string mode = LongToString(m_lAckMode);
  if (const int32_t result = load(kModeRow, "lAckMode", mode); result != Result::Ok) return result;
  // Both are set from the row, so a reread also ends a mode that was put in force in memory alone.
  m_storedAckMode = m_lAckMode = leadingNumber(mode);

  std::string startTime = kDefaultStartTime;
  const int32_t result = load(kStartTimeRow, "strAckStartTime", startTime);
  // A start time that fails the check is not held and the earlier one stays, yet the result is
  // still that of the query.
  if (checkAutoTaskTimeValid(startTime)) {
    MutexGuard guard(m_mtxStartTime);
    m_strAckStartTime = startTime;
  }
  return result;
}

// The value goes both in and out: a found row replaces it, and a missing row is created from it.
int32_t QzFMAutoAckAlarm::queryParamsFromDB(const std::string& name, std::string& value) {
  return withConnection("QzFMAutoAckAlarm::queryParamsFromDB", Result::Fail, [&](SAConnection& db) {
    SACommand command(db, "select name, value from " + m_strParamTable + " where name = :name");
    command.Execute(name);
    if (command.FetchNext()) {
      value = command.Field("value").asString();
      traceInfo("QzFMAutoAckAlarm::queryParamsFromDB paramName:%s, paramValue:%s", name, value);
      return Result::Ok;
    }
    // Without a column list, the insert relies on the table having just the columns name and
    // value, in that order.
    command.setCommandText("insert into " + m_strParamTable + " values (:name, :value)");
    command.Execute(name, value);
    traceInfo("QzFMAutoAckAlarm::queryParamsFromDB, strSql:%s", command.CommandText());
    return Result::Ok;
  });
}

// Opens its own connection, for a single change outside any transaction; storeParam is the form
// for a caller that already has one.
int32_t QzFMAutoAckAlarm::updateParamToDB(const std::string& name, const std::string& value) {
  return withConnection("QzFMAutoAckAlarm::updateParamToDB", Result::Fail, [&](SAConnection& db) {
    return storeParam(db, m_strParamTable, name, value) ? Result::Ok : Result::Fail;
  });
}

// A mode that equals the stored one counts as written without touching the database.
// m_storedAckMode is not changed here, so it has to be brought up to date once the write stands.
bool QzFMAutoAckAlarm::storeAckMode(SAConnection& db, int32_t mode) const {
  return mode == m_storedAckMode || storeParam(db, m_strParamTable, kModeRow, LongToString(mode));
}

int32_t QzFMAutoAckAlarm::setAckMode(int32_t mode) {
  return answeringOutOfMemory("QzFMAutoAckAlarm::setAckMode", [&]() -> int32_t {
    const CFMMutexGuard changing(kChangeGuard);
    if (const int32_t read = inLine(); read != Result::Ok) return read;
    // The mode in force says nothing about the row, since setAckCond4Lumo changes only the former.
    if (mode != m_storedAckMode && updateParamToDB(kModeRow, LongToString(mode)) != Result::Ok) {
      // The reread brings memory back to what the table holds after the failed write. Its own
      // result is dropped because the answer is Fail either way.
      std::ignore = inLine();
      return Result::Fail;
    }
    holdAckMode(mode);
    return Result::Ok;
  });
}

bool QzFMAutoAckAlarm::storeParameters(SAConnection& db, int32_t delayDays,
                                       const std::string& startTime) const {
  // A negative delay and an empty start time both mean no change, so -1 with an empty text writes
  // nothing and succeeds. With 3 held, a delay of 3 is skipped and 5 is written.
  const bool newDelay = delayDays >= 0 && delayDays != m_lDelayTime;
  if (newDelay && !storeParam(db, m_strParamTable, kDelayRow, LongToString(delayDays))) {
    traceError("QzFMAutoAckAlarm::setAckCond update lDelayTime:%d to DB failed!", delayDays);
    return false;
  }
  // Unlike the delay, the start time is written even when it equals the held one. If this write
  // fails, a new delay has already been written on the same connection, and undoing it is up to
  // the caller's transaction.
  if (!startTime.empty() && !storeParam(db, m_strParamTable, kStartTimeRow, startTime)) {
    traceError("QzFMAutoAckAlarm::setAckCond update strAckStartTime:%s to DB failed!", startTime);
    return false;
  }
  return true;
}

void QzFMAutoAckAlarm::holdParameters(int32_t delayDays, const std::string& startTime) {
  if (delayDays >= 0) m_lDelayTime = delayDays;
  if (!isNewStartTime(startTime)) return;
  {
    // Taken only after isNewStartTime has released the same mutex; calling that method under this
    // guard would lock it twice in one thread.
    MutexGuard guard(m_mtxStartTime);
    m_strAckStartTime = startTime;
  }
  // Clearing the mark is right only if the timer has already been moved to this start time, so the
  // caller has to move it first.
  m_timerIsBehind = false;
}

void QzFMAutoAckAlarm::getAutoAckStartTime(std::string& startTime) const {
  MutexGuard guard(m_mtxStartTime);
  startTime = m_strAckStartTime;
}

bool QzFMAutoAckAlarm::isNewStartTime(const std::string& startTime) const {
  MutexGuard guard(m_mtxStartTime);
  // The held time counts as new while the timer is behind, which lets a client repair the task by
  // giving the same time again.
  return !startTime.empty() && (startTime != m_strAckStartTime || m_timerIsBehind);
}

int32_t QzFMAutoAckAlarm::restartAutoConfirmTask(const std::string& startTime) {
  return answeringOutOfMemory("QzFMAutoAckAlarm::restartAutoConfirmTask", [&] {
    // Keeps two restarts from mixing their steps: setting the parameters, restarting the task and
    // updating the mark belong together.
    const MutexGuard timing(m_mtxTimer);
    const std::string held = heldStartTime();
    if (!moveTimer(startTime, held)) return Result::Fail;
    // Started at another time than the held one, the task is put back by the next change that
    // names the held time.
    m_timerIsBehind = startTime != held;
    return Result::Ok;
  });
}

bool QzFMAutoAckAlarm::moveTimer(const std::string& startTime, const std::string& previous) {
  // When this first step fails there is nothing to take back. When only the restart fails, the
  // parameters already name the new time and are set to the previous one below.
  if (setTimer(startTime) != Result::Ok) return false;
  if (restartTimer() == Result::Ok) return true;
  traceError(
      "QzFMAutoAckAlarm::setAckCond restartAutoConfirmTask, strAckStartTime:%s to DB failed!",
      startTime);
  // The task runs as it did, and its parameters say so again.
  if (setTimer(previous) != Result::Ok) noteTimerBehind(previous);
  return false;
}

void QzFMAutoAckAlarm::putTimerBack() {
  const std::string held = heldStartTime();
  // Both steps are needed here, unlike after a failed restart in moveTimer, because the task may
  // already be running with the other time.
  if (setTimer(held) != Result::Ok || restartTimer() != Result::Ok) noteTimerBehind(held);
}

void QzFMAutoAckAlarm::noteTimerBehind(const std::string& held) {
  m_timerIsBehind = true;
  traceError("QzFMAutoAckAlarm, the daily task may not start at %s until its start time is set",
             held);
}

std::string QzFMAutoAckAlarm::heldStartTime() const {
  std::string startTime;
  getAutoAckStartTime(startTime);
  return startTime;
}

}  // namespace Zovoru
