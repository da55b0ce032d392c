// Adding, rewriting and deleting.
#include "fm/alarm_knowledge.h"
#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "src/fm/alarm_records/knowledge_text.h"

namespace Zovoru {
namespace {

using Entries = CAlmKnowlgLog::Entries;

constexpr const char* kAdd = "CAlmKnowlgLog::add";
constexpr const char* kDel = "CAlmKnowlgLog::del";
constexpr const char* kUpdate = "CAlmKnowlgLog::update";

bool fits(const std::string& stored) { return stored.size() <= CAlmKnowlgLog::kMaxTextBytes; }

void fileAll(Entries::const_iterator first, Entries::const_iterator last, int32_t code,
             FailedKinds& failures) {
  for (; first != last; ++first) addFailedInfo(failures, first->AlarmInfo, code);
}

int32_t refuseEmptyList(TraceFormat<0> message) {
  traceError(message);
  return Result::InvalidInput;
}

// `allFailed` is Fail or UpdateFailed.
int32_t writeResult(const char* operation, const FailedKinds& failures, size_t attempted,
                    int32_t allFailed) {
  const int32_t result = batchResult(failures, attempted);
  if (result == Result::Ok) return result;
  if (result == Result::Partial) {
    traceError("%s, FM_HOK", operation);
    return result;
  }
  traceError("%s, %s", operation, allFailed == Result::Fail ? "FM_FAI" : "FM_UPDATE_DB_FAI");
  return allFailed;
}

bool isBatchResult(int32_t result) {
  return Result::isOkOrPartial(result) || result == Result::Fail;
}

void traceStatement(TraceLevel level, const std::string& sql) {
  trace(level, "Error occured when execute SQL : \"%s\"!", sql);
}

int32_t insertEntry(SACommand& insert, const std::string& table, const AlmKnowlg_t& entry) {
  const AlarmInfo_t kind = entry.AlarmInfo;
  const std::string text = KnowledgeText::toStoredForm(entry.Knowlg);
  if (!fits(text)) {
    traceDebug("CAlmKnowlgLogImpl::add too long:%d, id:%d", text.size(), kind.AlarmID);
    return Result::KnowledgeRefused;
  }
  const int32_t result = reportingErrors(kAdd, Result::KnowledgeRefused, [&] {
    insert.Execute(kind.NEType, kind.AlarmID, Clob{text});
    return Result::Ok;
  });
  if (result == Result::Ok) return result;
  traceError("Insert record to table %s failure!", table);
  traceStatement(TraceLevel::Error, insert.CommandText());
  return result;
}

int32_t deleteEntry(SACommand& remove, const std::string& table, AlarmInfo_t kind) {
  const int32_t result = reportingErrors(kDel, Result::KnowledgeRefused, [&] {
    remove.Execute(kind.NEType, kind.AlarmID);
    return Result::Ok;
  });
  if (result == Result::Ok && remove.RowsAffected() == 1) return result;
  if (result != Result::Ok) traceError("Delete record from table %s failure!", table);
  traceStatement(result == Result::Ok ? TraceLevel::Debug : TraceLevel::Error,
                 remove.CommandText());
  return Result::KnowledgeRefused;
}

// Puts the stored text in front of `text`, unless that holds it already.
int32_t prependStoredText(SAConnection& db, const std::string& table, AlarmInfo_t kind,
                          std::string& text) {
  const int32_t result = reportingErrors(kUpdate, Result::KnowledgeReadFailed, [&] {
    SACommand select(db, KnowledgeText::selectOneKind(table));
    select.Execute(kind.NEType, kind.AlarmID);
    const std::string stored = select.FetchNext() ? KnowledgeText::read(select.Field(1)) : "";
    if (text.find(stored) == std::string::npos) text.insert(0, stored);
    return Result::Ok;
  });
  if (result != Result::Ok) traceError("CAlmKnowlgLogImpl::update, APPEND_MODE Query fail");
  if (result != Result::Ok || fits(text)) return result;
  traceInfo("CAlmKnowlgLogImpl::update too long:%d,id:%d", text.size(), kind.AlarmID);
  return Result::KnowledgeRefused;
}

// Reads and writes in one transaction, so that of two texts appended at once neither is lost.
int32_t rewriteEntry(const std::string& table, const AlmKnowlg_t& entry, bool append) {
  const AlarmInfo_t kind = entry.AlarmInfo;
  std::string text = KnowledgeText::toStoredForm(entry.Knowlg);
  if (!fits(text)) {
    traceInfo("CAlmKnowlgLogImpl::update too long:%d,alarmid:%d", text.size(), kind.AlarmID);
    return Result::KnowledgeRefused;
  }
  const std::string sql =
      " update " + table + " set Knowlg = :v1 where NEType = :v2 and AlarmID = :v3 ";
  const int32_t result = withTransaction(kUpdate, Result::WriteFailed, [&](SAConnection& db) {
    const int32_t joined = append ? prependStoredText(db, table, kind, text) : Result::Ok;
    if (joined != Result::Ok) return joined;
    const int64_t rows = executeSql(db, sql, Clob{text}, kind.NEType, kind.AlarmID);
    return rows == 0 ? Result::NothingToUpdate : Result::Ok;
  });
  if (result != Result::WriteFailed) return result;
  traceInfo("CAlmKnowlgLog::update return value is : false");
  traceError("Update record of table %s failure!", table);
  traceStatement(TraceLevel::Error, sql);
  return result;
}

}  // namespace

int32_t CAlmKnowlgLog::Update(const Entries& entries, int32_t mode, FailedKinds& failures) {
  return answeringOutOfMemory("CAlmKnowlgLog::Update", [&]() -> int32_t {
    if (entries.empty()) return refuseEmptyList("CAlmKnowlgLogImpl::Update, Infos empty");
    Entries fresh;
    Entries stored;
    FailedKinds all;
    int32_t result = classifyInfo(entries, fresh, stored, all);
    if (result != Result::Ok) traceError("classifyInfo fail, code=%ld", result);

    FailedKinds ofStep;
    if (!fresh.empty()) {
      result = add(fresh, ofStep);
      if (!isBatchResult(result)) {
        traceError("add fail when Update, code=%ld", result);
        fileAll(fresh.begin(), fresh.end(), result, ofStep);
      }
      mergeFailures(all, ofStep);
    }
    if (!stored.empty()) {
      result = update(stored, mode, ofStep);
      if (!isBatchResult(result)) traceError("update fail when Update, code=%ld", result);
      mergeFailures(all, ofStep);
    }
    mergeFailures(failures, all);
    return writeResult("CAlmKnowlgLogImpl::Update", all, entries.size(), Result::UpdateFailed);
  });
}

int32_t CAlmKnowlgLog::add(const Entries& entries, FailedKinds& failures) {
  return answeringOutOfMemory("CAlmKnowlgLog::add", [&]() -> int32_t {
    failures.clear();
    if (entries.empty()) return refuseEmptyList("CAlmKnowlgLogImpl::add, Infos empty");
    return withConnection(kAdd, Result::Fail, [&](SAConnection& db) {
      SACommand insert(db, " insert into " + tableName() + " values (:v1,:v2,:v3)");
      for (const AlmKnowlg_t& entry : entries) {
        const int32_t result = insertEntry(insert, tableName(), entry);
        if (result != Result::Ok) addFailedInfo(failures, entry.AlarmInfo, result);
      }
      return writeResult("CAlmKnowlgLogImpl::add", failures, entries.size(), Result::Fail);
    });
  });
}

int32_t CAlmKnowlgLog::del(const Entries& entries, FailedKinds& failures) {
  return answeringOutOfMemory("CAlmKnowlgLog::del", [&]() -> int32_t {
    failures.clear();
    if (entries.empty()) return refuseEmptyList("CAlmKnowlgLogImpl::del, Infos empty!");
    return withConnection(kDel, Result::Fail, [&](SAConnection& db) {
      SACommand remove(db,
                       " delete from " + tableName() + " where NEType = :v1 and AlarmID = :v2 ");
      for (const AlmKnowlg_t& entry : entries) {
        const int32_t result = deleteEntry(remove, tableName(), entry.AlarmInfo);
        if (result != Result::Ok) addFailedInfo(failures, entry.AlarmInfo, result);
      }
      return writeResult("CAlmKnowlgLogImpl::del", failures, entries.size(), Result::Fail);
    });
  });
}

int32_t CAlmKnowlgLog::classifyInfo(const Entries& entries, Entries& fresh, Entries& stored,
                                    FailedKinds& failures) const {
  auto entry = entries.begin();
  const int32_t result =
      withConnection("CAlmKnowlgLog::classifyInfo", Result::Fail, [&](SAConnection& db) {
        SACommand select(
            db, " select NEType from " + tableName() + " where NEType = :v2 and AlarmID = :v3 ");
        for (; entry != entries.end(); ++entry) {
          select.Execute(entry->AlarmInfo.NEType, entry->AlarmInfo.AlarmID);
          (select.FetchNext() ? stored : fresh).push_back(*entry);
        }
        return Result::Ok;
      });
  if (result == Result::Fail) traceError("CAlmKnowlgLog::classifyInfo, select fail");
  fileAll(entry, entries.end(), result == Result::Fail ? Result::WriteFailed : result, failures);
  return result;
}

int32_t CAlmKnowlgLog::update(const Entries& entries, int32_t mode, FailedKinds& failures) {
  failures.clear();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const int32_t result = rewriteEntry(tableName(), *entry, mode == APPEND_MODE);
    if (result == Result::NoConnection) {
      fileAll(entry, entries.end(), result, failures);
      return result;
    }
    if (result != Result::Ok) addFailedInfo(failures, entry->AlarmInfo, result);
  }
  return writeResult(kUpdate, failures, entries.size(), Result::UpdateFailed);
}

}  // namespace Zovoru
