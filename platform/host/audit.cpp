#include "platform/host/audit.h"

#include <exception>

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/host/catalogue.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

std::wstring catalogueText(const std::string& key, const std::string& item) {
  return StringToWstring(ZeltMsg::instance()->getMsg(key, item));
}

void writeRecord(const AuditRecord& record) {
  const int32_t result = callHost("CFMAudit", Result::Fail,  //
                                  [&](auto& host) { return host.audit->write(record); });
  if (result == Result::Ok) return;
  traceError("CFMAudit, the record of \"%s\" with result %d was not written: %d",
             WstringToString(record.Info.Operation), record.Result, result);
}

}  // namespace

CommAuditInfo makeAuditInfo(const SecurityToken& token, const std::string& operationName) {
  return {token,
          catalogueText("/fmAuditInfo/OperationTypeList/" + operationName, "OperationViewDesc"),
          catalogueText("/log/data/", "targetobject"), "tarn_audit"};
}

int32_t AuditSink::write(const AuditRecord& record) {
  traceInfo("AuditSink, %s: result %d, %d of %d failed. %s", WstringToString(record.Info.Operation),
            record.Result, record.Failed, record.Total, WstringToString(record.Detail));
  return Result::Ok;
}

std::wstring LogAddtionString::getString(int32_t number) {
  return catalogueText("/fmAuditInfo/AdditionList/" + LongToString(number), "text");
}

const CFMAudit* CFMAudit::Instance() {
  static const CFMAudit audit;
  return &audit;
}

std::wstring CFMAudit::getAuditName(AuditName name) const {
  const auto number = static_cast<int32_t>(name);
  return catalogueText("/fmAuditInfo/AuditNameList/" + LongToString(number), "text");
}

void CFMAudit::handleAudit(int32_t result, const CommAuditInfo& info,
                           const std::wstring& detail) const {
  writeRecord({info, result, 1, 1, result == Result::Ok ? 0U : 1U, detail});
}

void CFMAudit::handleSingleAudit(int32_t result, AuditName idName, const std::wstring& id,
                                 const CommAuditInfo& info) const {
  handleAudit(result, info, getAuditName(idName) + id);
}

void CFMAudit::handleBatchAudit(int32_t result, uint32_t total, uint32_t failed, uint32_t handled,
                                const CommAuditInfo& info) const {
  writeRecord({info, result, total, handled, failed});
}

void CFMAudit::handleSysAudit(int32_t result, uint32_t attempted, uint32_t failed,
                              int32_t operation) const {
  writeRecord({makeAuditInfo({}, LongToString(operation)), result, attempted, attempted, failed});
}

tagFMAuditInfo::tagFMAuditInfo(uint32_t items, AuditName idName, std::wstring ids,
                               CommAuditInfo info)
    : m_record{std::move(info), Result::Fail, items, items, items},
      m_idName(idName),
      m_ids(std::move(ids)) {}

// A destructor lets nothing out, or the process would end: a record that memory does not suffice
// for is lost, and traced.
tagFMAuditInfo::~tagFMAuditInfo() {
  try {
    if (!m_ids.empty()) {
      const std::wstring rest = m_record.Detail.empty() ? L"" : getSeperator() + m_record.Detail;
      m_record.Detail = CFMAudit::Instance()->getAuditName(m_idName) + m_ids + rest;
    }
    writeRecord(m_record);
  } catch (const std::exception& error) {
    traceError("tagFMAuditInfo, %s: the audit record of result %d is lost", error.what(),
               m_record.Result);
  }
}

void tagFMAuditInfo::setResult(int32_t result, uint32_t failed) {
  m_record.Result = result;
  m_record.Failed = failed;
}

}  // namespace Zovoru
