#include "platform/host/catalogue.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/host/services.h"

namespace Zovoru {
namespace {

struct Entry {
  std::string_view key;
  std::string_view text;
};

// No key has two items, so the default catalogue goes by the key alone.
constexpr auto kEnglish = std::to_array<Entry>({
    {"/log/data/", "Fault management"},

    {"/fmAuditInfo/OperationTypeList/Add_Auto_Confirm_Attr", "Add auto-acknowledge rules"},
    {"/fmAuditInfo/OperationTypeList/Update_Auto_Confirm_Attr", "Update auto-acknowledge rules"},
    {"/fmAuditInfo/OperationTypeList/Del_Auto_Confirm_Attr", "Delete auto-acknowledge rules"},
    {"/fmAuditInfo/OperationTypeList/Add_Name_Group_Attr", "Add alarm name groups"},
    {"/fmAuditInfo/OperationTypeList/Update_Name_Group_Attr", "Update alarm name groups"},
    {"/fmAuditInfo/OperationTypeList/Del_Name_Group_Attr", "Delete alarm name groups"},
    {"/fmAuditInfo/OperationTypeList/Clear_Current_Active_Alm", "Clear alarms"},
    {"/fmAuditInfo/OperationTypeList/Clear_Current_Active_Alm_NO_TO_DEV",
     "Clear alarms on the server only"},
    {"/fmAuditInfo/OperationTypeList/Confirm_Current_Active_Alm", "Acknowledge alarms"},
    {"/fmAuditInfo/OperationTypeList/Unconfirm_Current_Active_Alm", "Unacknowledge alarms"},
    {"/fmAuditInfo/OperationTypeList/Alm_Check_If_Exist", "Check alarms"},
    {"/fmAuditInfo/OperationTypeList/Lock_Alarm_List", "Lock alarms"},
    {"/fmAuditInfo/OperationTypeList/Unlock_Alarm_List", "Unlock alarms"},
    {"/fmAuditInfo/OperationTypeList/Update_Alm_Comment", "Comment on alarms"},
    {"/fmAuditInfo/OperationTypeList/20001", "Timed alarm synchronisation"},

    {"/fmAuditInfo/AuditNameList/5", "Serial number: "},
    {"/fmAuditInfo/AuditNameList/8", "Rule ID: "},
    {"/fmAuditInfo/AuditNameList/10", "ID: "},
    {"/fmAuditInfo/AuditNameList/13", "Reason: "},
    {"/fmAuditInfo/AuditNameList/17", "Serial number in the lock list: "},
    {"/fmAuditInfo/AuditNameList/21", "Delay in days: "},
    {"/fmAuditInfo/AuditNameList/26", "Start time: "},
    {"/fmAuditInfo/AdditionList/110", "The number of rules has reached the limit."},

    {"Template_All_Objects", "All Objects"},
    {"All_synchroniztions_alarm_suc", "All NEs were synchronised."},
    {"All_synchroniztions_alarm_part_suc", "Some NEs were synchronised."},
    {"All_synchroniztions_alarm_fail", "The synchronisation failed."},
    {"Success", "Succeeded"},
    {"Fail", "Failed"},
});

std::optional<std::string> lookUp(const std::string& key, const std::string& item) {
  return callHost("Catalogue::find", std::optional<std::string>(),
                  [&](auto& host) { return host.catalogue->find(key, item); });
}

}  // namespace

std::optional<std::string> Catalogue::find(const std::string& key,
                                           const std::string& /*item*/) const {
  const auto* entry = std::ranges::find(kEnglish, key, &Entry::key);
  if (entry == kEnglish.end()) return std::nullopt;
  return std::string(entry->text);
}

const ZeltMsg* ZeltMsg::instance() {
  static const ZeltMsg messages;
  return &messages;
}

std::string ZeltMsg::getMsg(const std::string& key, const std::string& item) const {
  return lookUp(key, item).value_or(key);
}

std::string ZeltGetResString(const std::string& key) { return lookUp(key, "").value_or(""); }

}  // namespace Zovoru
