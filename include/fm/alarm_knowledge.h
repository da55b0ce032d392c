// The knowledge base: for each alarm kind, a free text on its causes and on what to do about it.
// A write goes on past an entry that fails and files its kind; what it has written stays written.
//
// Safe from any thread; it holds nothing in memory. Of two callers that write the same new kind at
// once, one may have it refused.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "fm/export.h"
#include "platform/alarm/alarm_info.h"
#include "platform/base/singleton.h"
#include "platform/tables/log.h"

namespace Zovoru {

struct AlmKnowlg_t {
  AlarmInfo_t AlarmInfo{};
  std::string Knowlg{};

  bool operator==(const AlmKnowlg_t&) const = default;
};

class ZOVORU_FM_API CAlmKnowlgLog : public CLog {
 public:
  using Kinds = std::list<AlarmInfo_t>;
  using Entries = std::list<AlmKnowlg_t>;

  // Puts the new text directly behind the stored one, unless it holds the stored one already.
  // Every other mode replaces.
  static constexpr int32_t APPEND_MODE = 1;
  // A backslash with a line feed behind it takes three of these.
  static constexpr size_t kMaxTextBytes = 4000;

  static CAlmKnowlgLog* instance();
  static void destroy();

  // Reads everything when the first kind is (-1, -1), whole NE types when every alarm id is -1, and
  // otherwise exactly the kinds given. Texts lose their trailing spaces, and blank ones are left
  // out. The last two forms give SelectFailed for no entry, and Partial for fewer than kinds.
  [[nodiscard]] int32_t Query(const Kinds& kinds, Entries& entries) const;

  // Inserts the new kinds and rewrites the others. Adds to the failures.
  [[nodiscard]] int32_t Update(const Entries& entries, int32_t mode, FailedKinds& failures);

  // These replace the failures. With NoConnection nothing is written and nothing filed.
  [[nodiscard]] int32_t add(const Entries& entries, FailedKinds& failures);
  [[nodiscard]] int32_t del(const Entries& entries, FailedKinds& failures);

 private:
  friend class Singleton<CAlmKnowlgLog>;
  CAlmKnowlgLog();
  ~CAlmKnowlgLog() override;

  [[nodiscard]] int32_t queryAllKnowlg(Entries& entries) const;
  [[nodiscard]] int32_t queryKnowlgByNeType(const Kinds& kinds, Entries& entries) const;
  [[nodiscard]] int32_t queryBySpecialAlarms(const Kinds& kinds, Entries& entries) const;

  // Each entry that these two do not get to is filed.
  [[nodiscard]] int32_t classifyInfo(const Entries& entries, Entries& fresh, Entries& stored,
                                     FailedKinds& failures) const;
  [[nodiscard]] int32_t update(const Entries& entries, int32_t mode, FailedKinds& failures);

  static ACE_Thread_Mutex m_dmtx;
  static Singleton<CAlmKnowlgLog> _instance;
};

}  // namespace Zovoru
