// Reads and writes the short comments that operators attach to alarms and events. An empty text
// clears a comment. A category is RecordType::Alarm, for current and history alarms alike, or
// RecordType::Event.
//
// Records are found through the query task: while there is none, whatever needs one gives Fail.
// The manager has no state, and is safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "fm/export.h"
#include "platform/host/client.h"
#include "platform/store/attribute.h"

namespace Zovoru {

// What setAlarmEventComment has done.
namespace CommentChangeKind {
inline constexpr int32_t Cleared = 0;
inline constexpr int32_t Added = 1;
inline constexpr int32_t Replaced = 2;
inline constexpr int32_t None = 255;
}  // namespace CommentChangeKind

class ZOVORU_FM_API CAlmShortCommentMgr {
 public:
  // An unknown CSN is no failure, and reads as a record without a comment.
  [[nodiscard]] int32_t getAlarmComment(int32_t csn, std::string& comment,
                                        std::string& operatorName, int32_t& utc,
                                        int32_t category) const;

  // Whether the token's user may add or change comments on the object. The NE is only traced.
  bool hasMoRight(const std::string& fdn, const std::string& neFdn,
                  const SecurityToken& token) const;

  // Comments on those of the records that the client has the right to, and adds the CSNs that were
  // refused or failed to `failures`. NoRight when every record is refused. An unknown alarm is
  // never filed, and counts as failed only where rights are checked.
  [[nodiscard]] int32_t batchOpAlarmComment(const ClientOPInfo_t& client, const CsnList& csns,
                                            const std::string& comment, int32_t category,
                                            FailedIds& failures) const;

  // Takes the record as it is stored, and leaves rights to the caller.
  [[nodiscard]] int32_t setAlarmEventComment(int32_t userId, const AlmRecord_t& record,
                                             const std::string& comment, int32_t& changeKind) const;

 private:
  // In these, the Flag of a comment is the comment bit alone.

  static void filterUserMORight(AlmRecordMap& records, const ClientOPInfo_t& client,
                                FailedIds& failures, int32_t exemption);
  // Replaces the CSNs by those of the records that the client may comment on.
  [[nodiscard]] static int32_t keepPermitted(const ClientOPInfo_t& client, int32_t category,
                                             int32_t exemption, bool moAudit, CsnList& csns,
                                             FailedIds& failures);

  // These take distinct CSNs, and return those that a failure has left unchanged, each once.
  [[nodiscard]] static int32_t commentAll(const ClientOPInfo_t& client, const CsnList& csns,
                                          const std::string& comment, int32_t category,
                                          FailedIds& failures);
  static FailedIds batchChangeAlarmComment(const CsnList& csns, const AlarmComment& comment);
  static FailedIds batchChangeEventComment(const CsnList& csns, const AlarmComment& comment);

  [[nodiscard]] static int32_t setComment(int32_t userId, const AlmRecord_t& record,
                                          const std::string& comment, int32_t& changeKind);
  [[nodiscard]] static int32_t setShortComment(const AlmRecord_t& record,
                                               const AlarmComment& comment);

  static std::string setFlagForDBRecords(int32_t commentFlag);
  static ChangeOp changedEvents(const CsnList& csns, const AlmRecordMap& before,
                                const AlarmComment& comment);
  static void sendEvent2Client(const CsnList& csns, ChangeOp& change, const FailedIds& failures);
  static void processChangeOp(const ChangeOp& change);
};

}  // namespace Zovoru
