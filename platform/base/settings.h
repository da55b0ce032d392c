// Everything that a host can configure. Any thread may read or replace the settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/export.h"
#include "platform/base/trace.h"

namespace Zovoru {

// The value of ZOVORU_FM_DB, or the empty text.
ZOVORU_PLATFORM_API std::string databaseFromEnvironment();

struct Settings {
  // The path of a SQLite file or a postgresql:// URL; other forms are refused. Read when the pool
  // is created, which claims the database for this process.
  std::string database = databaseFromEnvironment();
  // How long an operation waits for a pooled connection, a write for its turn in the database while
  // nothing of this process holds the turn (a write of its own is waited for as long as it takes,
  // and so is a manager's own lock), and a statistic for another of the same user.
  std::chrono::milliseconds poolTimeOut = std::chrono::seconds(30);
  // Makes the library write mod() and bitand() in place of the operators %, | and &.
  bool oracleSqlForms = false;

  TraceLevel traceLevel = TraceLevel::Warning;

  // The management system's own NE. It is not an ancestor of the other NEs.
  std::string rootFdn = ".0";
  // False keeps cleared and acknowledged alarms in the current table until the host archives them.
  bool archiveAlarmsAtOnce = true;
  // False leaves alarms in a special state out of statistics.
  bool countSpecialAlarms = false;

  int32_t maxRedefineRules = 1000;
  // A user's board holds one template less than this.
  int32_t maxTemplatesOnBoard = 10;
  // The number of templates that may open by themselves when a user starts.
  int32_t templateWindows = 5;

  // Synchronisation of the whole network: at start-up, when a connection recovers, and every so
  // many days (0 for never).
  bool synchroniseAtStart = false;
  bool synchroniseOnRecovery = false;
  int32_t synchronisationPeriodDays = 0;
  // 0 switches pacing off.
  int32_t nesSynchronisedPerSecond = 10;
  // Passes newly synchronised alarms through the host's product alarm processor.
  bool productAlarmProcessing = false;

  // The keys of the configuration centre, by path.
  std::map<std::string, std::string> configurationCentre{};
};

// The settings in force. They stay as they are for as long as the caller keeps the pointer.
ZOVORU_PLATFORM_API std::shared_ptr<const Settings> settings();

ZOVORU_PLATFORM_API void applySettings(Settings changed);

}  // namespace Zovoru
