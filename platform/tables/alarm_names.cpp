/*
 * Keeps alarm names in two tables, numbered base names and at most one renaming for each kind, and
 * mirrors both in a buffer that answers lookups. A change goes to the tables first, under the
 * buffer's write lock, and reaches the buffer once the transaction has succeeded, so a reader
 * never gets a name that was rolled back. The buffer fills on first use and is read again when its
 * tables are in doubt. Storing base names raises the version counter in the same transaction,
 * while the paths for renamings leave that to their caller.
 */
#include "platform/tables/alarm_names.h"

#include <set>
#include <utility>

#include "platform/base/memory.h"
#include "platform/host/events.h"
#include "platform/host/services.h"
#include "platform/sql/guard.h"
#include "platform/tables/id_counter.h"

namespace Zovoru {
namespace {

constexpr const char* kVersionCounter = "alarm_name_version";

// Deletes a kind's rows before inserting, so that a shorter list leaves no old names behind.
// Ordinals follow the list from 1: the names A and B become rows 1 and 2, and row 1 is the one in
// force without a renaming. Needs the caller's transaction, or a failure between delete and insert
// would lose the kind's names.
void writeBaseNames(SAConnection& db, const std::map<AlarmInfo_t, StringList>& namesByKind) {
  SACommand remove(db, "delete from tbl_alarm_name where NEType = :type and AlarmID = :id");
  SACommand insert(db, "insert into tbl_alarm_name values (:type, :id, :ordinal, :name)");
  for (const auto& [kind, names] : namesByKind) {
    remove.Execute(kind.NEType, kind.AlarmID);
    int32_t ordinal = 0;
    for (const std::string& name : names) {
      insert.Execute(kind.NEType, kind.AlarmID, ++ordinal, name);
    }
  }
}

void writeRenamings(SAConnection& db, const std::map<AlarmInfo_t, std::string>& renamings) {
  SACommand remove(db, "delete from tbl_alarm_renaming where NEType = :type and AlarmID = :id");
  SACommand insert(db, "insert into tbl_alarm_renaming values (:type, :id, :name)");
  for (const auto& [kind, name] : renamings) {
    remove.Execute(kind.NEType, kind.AlarmID);
    // With no row left, the left join in readAll finds no renaming, and the kind is back at its
    // first base name.
    if (!name.empty()) insert.Execute(kind.NEType, kind.AlarmID, name);
  }
}

}  // namespace

int32_t CFMDBUtil::getAlarmExp(const std::list<AlarmInfo_t>& kinds, AlmExpList& names) {
  return withConnection("CFMDBUtil::getAlarmExp", Result::SelectFailed, [&](SAConnection& db) {
    getAlarmExp(db, kinds, names);
    return Result::Ok;
  });
}

void CFMDBUtil::getAlarmExp(SAConnection& db, const std::list<AlarmInfo_t>& kinds,
                            AlmExpList& names) {
  SACommand select(db,
                   "select Name from tbl_alarm_name where NEType = :type and AlarmID = :id "
                   "order by Ordinal");
  // Rows gather in a list of their own, and splice moves them over without allocating. When a
  // fetch throws halfway, the caller's list is still as it was.
  AlmExpList found;
  // The set drops repeated kinds and makes the result ascend by kind, whatever the order of the
  // argument.
  for (const AlarmInfo_t kind : std::set(kinds.begin(), kinds.end())) {
    select.Execute(kind.NEType, kind.AlarmID);
    while (select.FetchNext()) found.push_back({kind, select.Field(1).asString()});
  }
  names.splice(names.end(), found);
}

const AlmExpVersionID* AlmExpVersionID::instance() {
  static const AlmExpVersionID version;
  return &version;
}

int32_t AlmExpVersionID::getVersion(int32_t& version) const {
  const SqlText query("select LastId from tbl_fm_counter where Name = ?", {kVersionCounter});
  return queryNumber("AlmExpVersionID::getVersion", query, version);
}

int32_t AlmExpVersionID::upgradeVersion() const {
  constexpr const char* kOperation = "AlmExpVersionID::upgradeVersion";
  return withTransaction(kOperation, Result::UpdateFailed, [](SAConnection& db) {
    takeIds(db, kVersionCounter, 1);
    return Result::Ok;
  });
}

int32_t AlmExpVersionID::upgradeVersion(SAConnection& db) const {
  // The exception ends here, so the transaction around this call does not notice it. A caller that
  // ignored the result could commit its names without a new version.
  try {
    takeIds(db, kVersionCounter, 1);
    return Result::Ok;
  } catch (const SAException& error) {
    traceError("AlmExpVersionID::upgradeVersion, %s", error.what());
    return Result::UpdateFailed;
  }
}

// The mutex has to stay above the singleton that takes it: statics of one source file are
// initialized from top to bottom.
ACE_Thread_Mutex CAlarmExpOperator::m_instanceMutex;
Singleton<CAlarmExpOperator> CAlarmExpOperator::m_instance{m_instanceMutex};

CAlarmExpOperator* CAlarmExpOperator::instance() { return m_instance.get(); }

int32_t CAlarmExpOperator::storeBaseNames(const AlmExpList& names) {
  return answeringOutOfMemory("CAlarmExpOperator::storeBaseNames", [&]() -> int32_t {
    // load() may take m_lock for writing, so it has to run before the guard below and never under
    // it.
    if (const int32_t loaded = load(); loaded != Result::Ok) return loaded;
    std::map<AlarmInfo_t, StringList> namesByKind;
    // Groups the list by kind and keeps the order within a kind. A kind gets its entry together
    // with a name, so no empty base list can reach the buffer.
    for (const AlmExp_t& name : names) namesByKind[name.AlarmInfo].push_back(name.Name);

    Write_Lock_Guard guard(m_lock);
    constexpr const char* kOperation = "CAlarmExpOperator::storeBaseNames";
    const int32_t result = withTransaction(kOperation, Result::WriteFailed, [&](SAConnection& db) {
      writeBaseNames(db, namesByKind);
      takeIds(db, kVersionCounter, 1);
      return Result::Ok;
    });
    if (result != Result::Ok) return result;
    // Replaces the base names only, so a renaming in `redefined` stays in force.
    for (auto& [kind, base] : namesByKind) m_names[kind].base = std::move(base);
    return Result::Ok;
  });
}

int32_t CAlarmExpOperator::getAlarmName(AlarmInfo_t kind, std::string& text) {
  if (const int32_t loaded = load(); loaded != Result::Ok) return loaded;
  Read_Lock_Guard guard(m_lock);
  return nameInForce(kind, text);
}

int32_t CAlarmExpOperator::nameInForce(AlarmInfo_t kind, std::string& text) const {
  const auto found = m_names.find(kind);
  if (found == m_names.end()) return Result::RecordNotHeld;
  const Names& names = found->second;
  // front() needs no test, because every entry of the buffer is made with at least one base name.
  text = names.redefined.empty() ? names.base.front() : names.redefined;
  return Result::Ok;
}

// Picks out the entries that stand for a kind's first name, relying on getAlarmExp listing all
// base names of a kind in order. With the base names A and B, the entries X, B, A, B are counted 0
// to 3: number 0 sets the new name X, 1 is passed over, and 2 replaces X by the empty name,
// because A is the first base name itself.
CAlarmExpOperator::Renamings CAlarmExpOperator::renamingsOf(const AlmExpList& entries,
                                                            AlmExpList& known) const {
  std::map<AlarmInfo_t, size_t> seen;
  Renamings renamings;
  for (const auto& [kind, name] : entries) {
    const auto found = m_names.find(kind);
    if (found == m_names.end()) continue;
    known.push_back({kind, name});
    const StringList& base = found->second.base;
    if (seen[kind]++ % base.size() == 0) renamings[kind] = name == base.front() ? "" : name;
  }
  return renamings;
}

void CAlarmExpOperator::putInForce(Renamings& renamings) {
  // Every kind here came from renamingsOf, so the lookup finds an entry and does not make one with
  // an empty base list, which nameInForce could not read. That holds only while the lock is kept
  // from renamingsOf to here.
  for (auto& [kind, name] : renamings) m_names[kind].redefined = std::move(name);
}

int32_t CAlarmExpOperator::updateExpListToBuffer(const AlmExpList& entries, AlmExpList& held) {
  held.clear();
  if (const int32_t loaded = load(); loaded != Result::Ok) return loaded;
  Write_Lock_Guard guard(m_lock);
  AlmExpList known;
  Renamings renamings = renamingsOf(entries, known);
  // Empty only when none of the kinds has base names, since a known kind's first entry is number 0
  // and so gets in.
  if (!renamings.empty()) {
    constexpr const char* kOperation = "CAlarmExpOperator::updateExpListToBuffer";
    const int32_t stored = withTransaction(kOperation, Result::WriteFailed, [&](SAConnection& db) {
      writeRenamings(db, renamings);
      return Result::Ok;
    });
    if (stored != Result::Ok) return stored;
  }
  putInForce(renamings);
  held = std::move(known);
  return Result::Ok;
}

// load() may take the write lock, so it has to finish before m_guard takes it for the life of the
// stage. Members are initialized in the order of their declaration, so m_loaded must stay declared
// ahead of m_guard.
CAlarmExpOperator::Stage::Stage(CAlarmExpOperator& names)
    : m_names(names), m_loaded(names.load()), m_guard(names.m_lock) {}

int32_t CAlarmExpOperator::Stage::getAlarmName(AlarmInfo_t kind, std::string& text) const {
  if (m_loaded != Result::Ok) return m_loaded;
  return m_names.nameInForce(kind, text);
}

void CAlarmExpOperator::Stage::store(SAConnection& db, const AlmExpList& entries) {
  // Returns without an error and without writing, so the caller has to look at loaded() to learn
  // that nothing was stored.
  if (m_loaded != Result::Ok) return;
  // A second call starts over, and what the first one collected is not put in force.
  m_held.clear();
  m_renamings = m_names.renamingsOf(entries, m_held);
  writeRenamings(db, m_renamings);
}

void CAlarmExpOperator::Stage::putInForce(AlmExpList& held) {
  m_names.putInForce(m_renamings);
  m_renamings.clear();
  // Leaves the stage empty, so a second call changes no name and gives an empty list.
  held = std::exchange(m_held, {});
}

int32_t CAlarmExpOperator::mergeRedefinedName(const RedefineAttrList& rules) {
  // The map leaves one entry for each kind. Two entries for a kind with two base names would go
  // wrong: renamingsOf would take the second for the second base name and pass over it, and the
  // earlier rule would win.
  std::map<AlarmInfo_t, std::string> newNames;
  for (const CAlarmRedefineAttr& rule : rules) {
    if (rule.renames()) newNames[rule.m_AlarmInfo] = rule.m_NewName;
  }
  AlmExpList entries;
  for (const auto& [kind, name] : newNames) entries.push_back({kind, name});
  AlmExpList held;
  return updateExpListToBuffer(entries, held);
}

int32_t CAlarmExpOperator::batchSendExpEvent(int32_t changeCode, const AlmExpList& entries) const {
  return callHost("CAlarmExpOperator::batchSendExpEvent", Result::Fail,
                  [&](auto& host) { return host.events->onAlarmNameEvent(changeCode, entries); });
}

int32_t CAlarmExpOperator::load() {
  if (m_loaded && !m_tables.inDoubt()) return Result::Ok;
  Write_Lock_Guard guard(m_lock);
  // Tested again under the lock, because another thread may have filled the buffer while this one
  // waited.
  if (!m_loaded) return readAll();
  return m_tables.inLine([this] { return readAll(); });
}

// Builds the names aside, and swaps them in.
int32_t CAlarmExpOperator::readAll() {
  return withConnection("CAlarmExpOperator::load", Result::SelectFailed, [&](SAConnection& db) {
    // A kind with three base names comes as three rows that repeat its renaming, so setting
    // `redefined` on each row does no harm. The ordinal puts the first base name at the front, and
    // the left join keeps kinds without a renaming.
    SACommand select(db,
                     "select NEType, AlarmID, b.Name, r.Name from tbl_alarm_name b "
                     "left join tbl_alarm_renaming r using (NEType, AlarmID) "
                     "order by NEType, AlarmID, Ordinal");
    select.Execute();
    std::map<AlarmInfo_t, Names> stored;
    while (select.FetchNext()) {
      Names& names = stored[{select.Field(1).asLong(), select.Field(2).asLong()}];
      names.base.push_back(select.Field(3).asString());
      names.redefined = select.Field(4).asString();
    }
    // Reached only after the last row. An exception before this leaves the old names in place, and
    // a first fill that failed is tried again by the next load().
    m_names = std::move(stored);
    m_loaded = true;
    return Result::Ok;
  });
}

}  // namespace Zovoru
