// Device extensions: the host's code that talks to the NEs, looked up by name.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/base/locks.h"
#include "platform/host/client.h"

namespace Zovoru {

// For NEs behind the trap probe, and for redefinition notices.
inline constexpr const char* kTrapProbeExtension = "briskdevicecharge.DEVBusinessExtension";
// For all other NEs.
inline constexpr const char* kProductExtension = "pmdevicecharge.DEVBusinessExtension";
// For the NEs that neither of those serves.
inline constexpr const char* kFallbackExtension = "fmdevicecharge.DEVBusinessExtension";

// What getNeActiveAlarm answers. Any other number is a failure of the NE.
namespace DeviceAnswer {
inline constexpr int32_t Done = 0;
inline constexpr int32_t NotServed = 5;
inline constexpr int32_t WillSynchroniseLater = 6;
inline constexpr int32_t AlreadySynchronising = 7;
}  // namespace DeviceAnswer

// The result code of a synchronisation that ends with this answer.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t transNeErrCode(int32_t answer);

// Why getNeActiveAlarm is asked. A host that synchronises a list may pass numbers of its own.
namespace SynMode {
inline constexpr int32_t Timed = 0;
inline constexpr int32_t StartUp = 1;
inline constexpr int32_t ClientCheck = 3;
}  // namespace SynMode

class ZOVORU_PLATFORM_API DEVBusinessExtension {
 public:
  virtual ~DEVBusinessExtension() = default;

  // Appends the alarms that are active on the NE.
  virtual int32_t getNeActiveAlarm(const ITOpInfo& caller, const std::string& fdn,
                                   AlmRecordPtrList& alarms, int32_t mode) = 0;
};

// A process to which the extension forwards redefinition notices. Only it knows the four values.
struct SProcInfo {
  std::array<int32_t, 4> Values{};

  bool operator==(const SProcInfo&) const = default;
};

struct RedefineInfo_t {
  AlarmInfo_t AlarmInfo{};
  std::string Name{};  // The name now in force.
  std::string Remark{};

  bool operator==(const RedefineInfo_t&) const = default;
};

// An extension that also derives from this class hears when alarm names change.
class ZOVORU_PLATFORM_API FMExecutableExtension {
 public:
  virtual ~FMExecutableExtension() = default;

  virtual int32_t onRedefineChange(const std::list<SProcInfo>& processes,
                                   const std::list<RedefineInfo_t>& changes) = 0;
};

// By default, holds the extensions that the host has added. Safe from any thread.
class ZOVORU_PLATFORM_API ExtensionRegistry {
 public:
  virtual ~ExtensionRegistry() = default;

  void add(const std::string& name, std::shared_ptr<DEVBusinessExtension> extension);

  // Null when there is none. Each extension that is handed out is released once.
  virtual std::shared_ptr<DEVBusinessExtension> acquire(const std::string& name);
  virtual void release(const std::string& /*name*/) {}

 private:
  ACE_Thread_Mutex m_mutex;
  std::map<std::string, std::shared_ptr<DEVBusinessExtension>> m_added;  // Guarded by m_mutex.
};

class ZOVORU_PLATFORM_API PluginManager {
 public:
  static const PluginManager* Instance();

  // Null when there is none, or when memory runs out. The extension is set idle when the last copy
  // of the pointer goes.
  std::shared_ptr<DEVBusinessExtension> getSpecialExtension(const std::string& name) const;

 private:
  static void SetExtensionIdle(const std::string& name);
};

}  // namespace Zovoru
