// The records in which a host and the library exchange alarm templates.
//
// A template is a named, typed text that a client composes; the library never looks into it. It
// belongs to one user, who may share it. Each user also keeps flags of his own on the templates
// that he uses, whoever owns them:
//   autoLoad  1 on his default template of a type
//   autoOpen  1 on the templates that open when he starts
//   addition  positive on the templates that stand on his board
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/alarm/alarm_info.h"

namespace Zovoru {

// As the type in a query, stands for every type.
inline constexpr int8_t kAnyTemplateType = 0;

// The key by which clients name a template.
struct templateName_t {
  std::string ownerName{};
  std::string name{};
};

// A template in a listing, with the flags of the user who asked.
struct CUserTemplateBaseInfo {
  int16_t type = 0;
  int16_t autoLoad = 0;
  int16_t autoOpen = 0;
  int16_t addition = 0;
  int16_t isShared = 0;
  int32_t ownerId = 0;
  std::string name{};
  std::string ownerName{};
  std::string memo{};  // Only GetUserAllTemplate fills it.

  bool operator==(const CUserTemplateBaseInfo&) const = default;
};

using TemplateList = std::list<CUserTemplateBaseInfo>;

// A template to add, with its owner's flags on it.
struct InnerTemplateInfo_t {
  // What the content selects. These two are only counted, not stored.
  std::list<AlarmInfo_t> alarms{};
  std::list<int32_t> neTypes{};
  int8_t type = 0;
  int8_t autoLoad = 0;
  int8_t autoOpen = 0;
  int8_t isShared = 0;
  templateName_t key{};  // The owner is always the caller, whatever this says.
  std::string content{};
  std::string memo{};
  int32_t addition = 0;  // Its low 16 bits are stored.
};

}  // namespace Zovoru
