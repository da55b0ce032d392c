// The names of alarm kinds. The host stores a kind's base names, of which the first is in force
// until a redefinition rule renames the kind. Renamings are stored too, so they outlast a restart.
//
// Safe from any thread. Any call may need a connection, so the caller must not hold one.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/alarm/redefine_attr.h"
#include "platform/base/export.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/sql/connection.h"
#include "platform/sql/held_tables.h"

namespace Zovoru {

using AlmExpList = std::list<AlmExp_t>;

// The change codes of alarm name events.
namespace NameChange {
inline constexpr int32_t Redefined = 4;
inline constexpr int32_t BackToBase = 5;
}  // namespace NameChange

class ZOVORU_PLATFORM_API CFMDBUtil {
 public:
  // Appends the base names of the kinds, once for each kind however often it is listed.
  [[nodiscard]] static int32_t getAlarmExp(const std::list<AlarmInfo_t>& kinds, AlmExpList& names);
  // The same on the caller's connection. Throws SAException.
  static void getAlarmExp(SAConnection& db, const std::list<AlarmInfo_t>& kinds, AlmExpList& names);
};

// Rises whenever names change, so that clients can tell when their copy is out of date.
class ZOVORU_PLATFORM_API AlmExpVersionID {
 public:
  static const AlmExpVersionID* instance();

  [[nodiscard]] int32_t getVersion(int32_t& version) const;
  [[nodiscard]] int32_t upgradeVersion() const;
  // The same inside the caller's transaction. A failure is answered, and leaves the transaction to
  // be rolled back.
  [[nodiscard]] int32_t upgradeVersion(SAConnection& db) const;
};

// The buffer of the names in force.
class ZOVORU_PLATFORM_API CAlarmExpOperator {
 public:
  static CAlarmExpOperator* instance();

  // Replaces the base names of the kinds that are listed, of all or none, and raises the version.
  // A kind that is renamed stays so.
  [[nodiscard]] int32_t storeBaseNames(const AlmExpList& names);

  // The name in force. A kind without base names gives RecordNotHeld and leaves the text alone.
  [[nodiscard]] int32_t getAlarmName(AlarmInfo_t kind, std::string& text);

  // Takes the entries that getAlarmExp gave, renamed or not, and puts each kind's first in force.
  // When a kind's entries come several times, the last time counts. `held` gets the entries of the
  // kinds that have base names, or none after a failure.
  [[nodiscard]] int32_t updateExpListToBuffer(const AlmExpList& entries, AlmExpList& held);

  // Puts the new names of the active rules in force, without events. A kind's last rule counts.
  [[nodiscard]] int32_t mergeRedefinedName(const RedefineAttrList& rules);

  int32_t batchSendExpEvent(int32_t changeCode, const AlmExpList& entries) const;

  class Stage;

 private:
  struct Names {
    StringList base;        // Never empty.
    std::string redefined;  // Empty while the first base name is in force.
  };
  // The new name of each kind; the empty name takes a renaming back.
  using Renamings = std::map<AlarmInfo_t, std::string>;

  // These need m_lock.
  [[nodiscard]] int32_t nameInForce(AlarmInfo_t kind, std::string& text) const;
  Renamings renamingsOf(const AlmExpList& entries, AlmExpList& known) const;
  void putInForce(Renamings& renamings);

  friend class Singleton<CAlarmExpOperator>;
  CAlarmExpOperator() = default;

  // Fills the buffer unless that is done, and fills it again when it may differ from the tables.
  // Takes m_lock.
  [[nodiscard]] int32_t load();
  [[nodiscard]] int32_t readAll();

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CAlarmExpOperator> m_instance;

  RW_Lock m_lock;
  std::atomic<bool> m_loaded = false;    // Set under m_lock.
  std::map<AlarmInfo_t, Names> m_names;  // Guarded by m_lock.
  HeldTables m_tables{"CAlarmExpOperator"};
};

// updateExpListToBuffer for a caller that stores the names in a transaction of its own, so that
// they commit with its change. The stage keeps every other change of names out while it lives, so
// the caller makes it before the transaction begins and ends it after the commit.
class ZOVORU_PLATFORM_API CAlarmExpOperator::Stage {
 public:
  explicit Stage(CAlarmExpOperator& names);
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Not Ok when the buffer could not be filled. Then the stage stores nothing.
  [[nodiscard]] int32_t loaded() const { return m_loaded; }

  [[nodiscard]] int32_t getAlarmName(AlarmInfo_t kind, std::string& text) const;

  // Writes what updateExpListToBuffer would store. The caller raises the version in the same
  // transaction. Throws SAException.
  void store(SAConnection& db, const AlmExpList& entries);
  // After the commit: puts the stored names in force, and gives `held` as updateExpListToBuffer.
  void putInForce(AlmExpList& held);

 private:
  CAlarmExpOperator& m_names;
  const int32_t m_loaded;
  Write_Lock_Guard m_guard;
  Renamings m_renamings;
  AlmExpList m_held;
};

}  // namespace Zovoru
