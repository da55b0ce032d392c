/*
 * Drives batch operations as a client would: start one on a list of CSNs, fetch its chunks by
 * number and report a result for each. The last report ends the operation and yields one audit
 * record; a session clean ends it early and audits what had been done by then. The helpers act for
 * Alice, unless start is given another client, and share one buffer manager. Audit records gather
 * in the host fixture, so a test takes them after each operation before it counts the next.
 */
#include <functional>
#include <optional>

#include "fm/batch_operation_buffers.h"
#include "platform/host/catalogue.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

constexpr char kAcknowledge = 20;
constexpr char kLock = 13;

class BatchOperations : public HostTest {
 protected:
  static CTCBuffMgr& buffers() { return *CTCBuffMgr::Instance(); }

  static int32_t start(const CsnList& csns, int32_t chunks, char type = kAcknowledge,
                       const ClientOPInfo_t& client = kAlice) {
    return buffers().InitOperateBuff(client, csns, chunks, type, "task");
  }

  static int32_t report(int32_t chunk, int32_t result, uint32_t done = 0,
                        const FailedIds& failures = {}) {
    return buffers().SetOperateRst(chunk, kAlice.SessionID, result, failures, done, "task");
  }

  static CsnList fetch(int32_t chunk) {
    CsnList csns;
    EXPECT_OK(buffers().BuffMgr(chunk, kAlice.SessionID, csns, "task"));
    return csns;
  }

  // Takes the records out of the host, so that in a loop each pass counts its own. The size check
  // does not end the test, hence the default record when there is none to return.
  AuditRecord onlyAuditRecord() {
    const auto records = host.audit.records.take();
    EXPECT_THAT(records, SizeIs(1));
    return records.empty() ? AuditRecord() : records.front();
  }
};

TEST_F(BatchOperations, GoOutInChunksAndEndInOneAuditRecord) {
  EXPECT_EQ(start({1}, 1, 3), Result::Fail);
  // The start on the next line takes the place of this operation. The single record checked below
  // shows that the replaced one is not audited.
  ASSERT_OK(start({9}, 1));
  ASSERT_OK(start(csnRange(1, 450), 3));
  EXPECT_EQ(fetch(0), csnRange(1, 200));
  EXPECT_OK(report(0, Result::Ok, 200));
  EXPECT_EQ(fetch(1), csnRange(201, 400));
  EXPECT_OK(report(1, Result::Partial, 190));
  EXPECT_EQ(fetch(2), csnRange(401, 450));
  EXPECT_OK(report(2, Result::Ok, 50));
  // The third of three reports has ended the operation, so there is nothing left to report on.
  EXPECT_EQ(report(2, Result::Ok), Result::Fail);

  const AuditRecord record = onlyAuditRecord();
  EXPECT_EQ(record.Info.Operation, L"Acknowledge alarms");
  EXPECT_EQ(record.Info.SourceSystem, "tarn_audit");
  // Failed is what was handed out but not reported as done: 450 - (200 + 190 + 50) = 10.
  EXPECT_EQ(std::tuple(record.Result, record.Total, record.Handled, record.Failed),
            std::tuple(Result::Partial, 450U, 450U, 10U));
}

TEST_F(BatchOperations, CombineTheResultsOfTheirChunks) {
  // Two different failures combine to Fail, a failure beside a success to Partial, and Cancelled
  // outweighs both Ok and Partial.
  const std::array<int32_t, 3> cases[] = {
      {Result::Ok, Result::Ok, Result::Ok},
      {Result::Fail, Result::OutOfMemory, Result::Fail},
      {Result::Fail, Result::Ok, Result::Partial},
      {Result::Partial, Result::Cancelled, Result::Cancelled},
      {Result::Cancelled, Result::Ok, Result::Cancelled},
  };
  for (const auto& [first, second, combined] : cases) {
    // Two chunks are asked for, even for two CSNs, so that there are two results to combine.
    // Neither is fetched first, as a report does not depend on it.
    ASSERT_OK(start({1, 2}, 2));
    EXPECT_OK(report(0, first));
    EXPECT_OK(report(1, second));
    EXPECT_EQ(onlyAuditRecord().Result, combined) << first << ", " << second;
  }
}

TEST_F(BatchOperations, OnOneAlarmAreNeverAuditedAsASuccessThatTheyWereNot) {
  const struct {
    int32_t chunk, result;
    FailedIds failures;
    // With a single alarm the audit can carry that alarm's own error: of the two codes reported
    // for 7, 33041 is recorded. NoConnection comes without a failure list and is recorded as plain
    // Fail.
    int32_t audited;
  } cases[] = {
      {0, Result::Ok, {}, Result::Ok},
      {0, Result::Fail, {{33051, {7}}, {33041, {7}}}, 33041},
      {0, Result::NoConnection, {}, Result::Fail},
      {CTCBuffMgr::kCancel, Result::Cancelled, {}, Result::Cancelled},
  };
  for (const auto& [chunk, result, failures, audited] : cases) {
    ASSERT_OK(start({7}, 1));
    EXPECT_OK(report(chunk, result, 0, failures));
    EXPECT_EQ(onlyAuditRecord().Result, audited);
  }
  ASSERT_OK(start({7}, 1, kLock));
  buffers().SessionClean(kAlice.SessionID);
  const AuditRecord abandoned = onlyAuditRecord();
  EXPECT_EQ(abandoned.Result, Result::Fail);
  EXPECT_EQ(abandoned.Detail, L"Serial number in the lock list: 7");
}

TEST_F(BatchOperations, CutShortByTheirSessionAreAuditedWithWhatWasDone) {
  const struct {
    // Fetched chunks count as handled, reported or not: two chunks fetched and 150 alarms done in
    // the first give 400 handled and 400 - 150 = 250 failed.
    int32_t fetched;
    std::vector<std::pair<int32_t, uint32_t>> reports;  // Result and alarms done of each chunk.
    int32_t result;
    uint32_t handled, failed;
  } cases[] = {
      {0, {}, Result::Fail, 0, 0},
      {1, {}, Result::Fail, 200, 200},
      {2, {{Result::Ok, 200}}, Result::Partial, 400, 200},
      {2, {{Result::Fail, 0}}, Result::Fail, 400, 400},
      {2, {{Result::Partial, 150}}, Result::Partial, 400, 250},
      {3, {{Result::Ok, 200}, {Result::Ok, 200}, {Result::Ok, 50}}, Result::Ok, 450, 0},
  };
  for (const auto& [fetched, reports, result, handled, failed] : cases) {
    // The 450 alarms fill three chunks. Asking for four keeps the operation open after three
    // reports, so that in the last case too it is the session clean that writes the record.
    ASSERT_OK(start(csnRange(1, 450), 4));
    for (int32_t chunk = 0; chunk < fetched; ++chunk) fetch(chunk);
    for (size_t chunk = 0; chunk < reports.size(); ++chunk) {
      EXPECT_OK(report(static_cast<int32_t>(chunk), reports[chunk].first, reports[chunk].second));
    }
    buffers().SessionClean(kAlice.SessionID);
    const AuditRecord record = onlyAuditRecord();
    EXPECT_EQ(std::tuple(record.Result, record.Total, record.Handled, record.Failed),
              std::tuple(result, 450U, handled, failed))
        << fetched << " fetched, " << reports.size() << " reported";
  }
}

TEST_F(BatchOperations, BeingStartedWhenTheirSessionIsCleanedAreNotKept) {
  // Cleans a session while the first audit text is looked up.
  struct CleaningCatalogue : Catalogue {
    mutable std::function<void()> clean;
    std::optional<std::string> find(const std::string& key,
                                    const std::string& item) const override {
      // Empties clean before running it, so that it runs for one lookup and later ones go straight
      // to the base class.
      if (clean) std::exchange(clean, {})();
      return Catalogue::find(key, item);
    }
  };
  // The test keeps a share in the catalogue to arm clean anew for each case.
  const auto catalogue = std::make_shared<CleaningCatalogue>();
  HostServices services = host.services();
  services.catalogue = catalogue;
  installHostServices(services);

  const struct {
    const char* cleaning;
    std::function<void()> clean;
    int32_t result;
  } cases[] = {
      {"the session", [] { buffers().SessionClean(kAlice.SessionID); }, Result::Cancelled},
      {"all others", [] { buffers().SessionCleanExceptOne(kBob.SessionID); }, Result::Cancelled},
      {"another", [] { buffers().SessionClean(kBob.SessionID); }, Result::Ok},
      {"all but this", [] { buffers().SessionCleanExceptOne(kAlice.SessionID); }, Result::Ok},
  };
  for (const auto& [cleaning, clean, result] : cases) {
    catalogue->clean = clean;
    EXPECT_EQ(start(csnRange(1, 3), 1), result) << cleaning;
    // A cancelled start leaves neither an operation to fetch from nor an audit record; a kept one
    // is audited by the clean at the end of the pass.
    const bool kept = result == Result::Ok;
    CsnList chunk;
    EXPECT_EQ(buffers().BuffMgr(0, kAlice.SessionID, chunk, "task"),
              kept ? Result::Ok : Result::Fail)
        << cleaning;
    buffers().SessionClean(kAlice.SessionID);
    EXPECT_THAT(host.audit.records.take(), SizeIs(kept ? 1 : 0)) << cleaning;
  }
}

TEST_F(BatchOperations, OfAllOtherSessionsCanBeCleaned) {
  for (const auto& client : {kRoot, kAlice, kBob}) ASSERT_OK(start({1, 2}, 1, kLock, client));
  buffers().SessionCleanExceptOne(kAlice.SessionID);
  const auto audited = host.audit.records.take();
  ASSERT_THAT(audited, SizeIs(2));
  for (const AuditRecord& record : audited) EXPECT_EQ(record.Result, Result::Fail);
  CsnList chunk;
  // Fetching with kCancel answers Cancelled but does not end the operation: chunk 0 can still be
  // fetched afterwards.
  EXPECT_EQ(buffers().BuffMgr(CTCBuffMgr::kCancel, kAlice.SessionID, chunk, "task"),
            Result::Cancelled);
  EXPECT_THAT(fetch(0), ElementsAre(1, 2));
}

}  // namespace
}  // namespace Zovoru::test
