// What the runs over many NEs have in common.
#pragma once

#include <cstdint>
#include <string>

#include "fm/ne_synchronisation.h"
#include "platform/base/delay_counter.h"
#include "platform/base/result.h"

namespace Zovoru::SynRun {

struct Access {
  // OnlyOneNeSyn for an NE that a run names in its stored form.
  [[nodiscard]] static int32_t synchronise(const QzFMAlmSynOperatorWrapper& synchroniser,
                                           const ITOpInfo& caller, const std::string& oid,
                                           int32_t mode) {
    return synchroniser.synchroniseNE(caller, oid, mode, /*storedForm=*/true);
  }
};

// Traces under the operation's name when it is.
bool isServiceStopping(const char* operation);

// Whether a stop of the service may be what kept an NE from the synchronisation that answered
// this: the service is stopping, or the platform refused the work. Such an NE stays due.
bool mayBeKeptByStop(int32_t result);

// Without the service's token, the run goes on with the empty one.
ITOpInfo serviceAsCaller(const char* operation);

CFMDelayCounter pacing();

// Every NE but the management system.
[[nodiscard]] int32_t listNetwork(StringList& fdns);

// Has the shield check load the stored rules unless it holds them already. A synchronisation that
// does not know them must not store what they would hide.
[[nodiscard]] int32_t knowShieldRules();

// Takes an OID or an FDN as the store holds it. A failure is only traced: the task's next run
// tries again.
void deleteAlarmsOf(const std::string& goneNE);

struct Tally {
  size_t attempted = 0;
  FailedNEs failures{};

  void count(const std::string& ne, int32_t result);
  // The batch result, or NothingToSynchronise.
  [[nodiscard]] int32_t result() const;
  // Whether the SynNEList that gave this result ended before its last NE. The failures alone would
  // then make the run look better than it was.
  bool wasCutShort(int32_t listResult) const;
  // Whether a stop may have kept one of the NEs that failed from its synchronisation.
  bool mayBeKeptByStop() const;
};

// The notices that open and close a run for clients. Made, it sends the one that opens; a run that
// leaves without closing it, by an exception, is closed with `abandoned`, the code that the run
// then answers, so that no client waits for an end that never comes. The failures are the run's
// own, named as they then stand.
class Announcement {
 public:
  Announcement(int32_t begins, int32_t ends, const FailedNEs& failures,
               int32_t abandoned = Result::UnexpectedException);
  ~Announcement();
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;

  // The end of a run over a list, which names its failures unless all went well.
  void endList(int32_t result);
  // The end of a run over single NEs, which names its failures unless it had nothing to do.
  void end(const Tally& tally);

 private:
  void close(int32_t result, bool named);

  const int32_t m_ends;
  const FailedNEs& m_failures;
  const int32_t m_abandoned;
  bool m_closed = false;
};

inline constexpr int32_t kComplete = 100;  // Per cent.

// The task's text for a code.
std::string resultText(int32_t code);
// Hands the task the final progress of a run. Only Partial keeps the record's own result text.
void closeProgress(int32_t taskId, ProductTaskInfo& progress, int32_t result);

}  // namespace Zovoru::SynRun
