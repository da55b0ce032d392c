/*
 * Tests the groundwork that the rest of the platform stands on: result codes, counted pointers,
 * singletons, locks, text conversion, clocks, tracing and the fallbacks for host services. Much of
 * it is state of the whole process, such as the server clock, the TZ variable and the installed
 * services, so a test that changes the clock or the zone by hand puts it back at its end. Threads
 * started here are joined within their test, which the later count of the process's threads relies
 * on.
 */
#include <filesystem>
#include <set>
#include <thread>

#include "platform/alarm/record.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/sql/pool.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

// One moment on each side of the change to daylight saving in the northern zones used below.
constexpr int32_t kSummer = 1688212800;  // 2023-07-01 12:00 UTC.
constexpr int32_t kWinter = 1672574400;  // 2023-01-01 12:00 UTC.

TEST(BatchResult, FollowsFromWhatWasFiled) {
  // The number of failed ids is compared with the number attempted. If they are equal, a single
  // code is returned as it is and several codes become Fail; if they differ, the result is
  // Partial. Two failures of one attempted are therefore Partial too, as 2 is not 1.
  const struct {
    FailedIds failures;
    uint32_t attempted;
    int32_t expected;
  } cases[] = {
      {{}, 0, Result::Ok},
      {{{33041, {1}}}, 2, Result::Partial},
      {{{33041, {1, 2}}}, 2, 33041},
      {{{33041, {1}}, {33042, {2}}}, 2, Result::Fail},
      {{{33041, {1, 1}}}, 1, Result::Partial},
      {{{33041, {1}}}, 0, Result::Partial},
  };
  for (const auto& [failures, attempted, expected] : cases) {
    int32_t result = 0;
    getBatchResultCode(failures, attempted, result);
    EXPECT_EQ(result, expected) << testing::PrintToString(failures);
  }
}

using PoolOfTen = FMSmartPointPoolLockStrategy<10>;

TEST(CountedPointer, LastHolderFreesTheRecordWhicheverThreadItIsOn) {
  using Pointer = FMSmartPoint<std::shared_ptr<int>, PoolOfTen>;
  // Counts the records alive: the record is itself a shared_ptr to the same int, so use_count() is
  // 2 while it exists and 1 once it is freed, however many counted pointers hold it.
  const auto witness = std::make_shared<int>();
  Pointer first(new std::shared_ptr(witness));
  {
    // Leaving the block joins the threads, so the counts below are read when first is the only
    // holder left.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([mine = first] {
        Pointer assigned;
        // After the first round, assigned already holds the record, so each further round gives up
        // and takes the same one while other threads do likewise.
        for (int copies = 0; copies < 1000; ++copies) assigned = mine;
      });
    }
  }
  const Pointer& same = first;
  // Self-assignment by the last holder: releasing before taking again would free the record.
  first = same;
  EXPECT_EQ(witness.use_count(), 2);
  first = Pointer();
  EXPECT_EQ(witness.use_count(), 1);
}

TEST(CountedPointer, HoldersShareTenMutexesInTurnAndNeverCountBelowZero) {
  std::vector<ACE_Thread_Mutex*> locks(12);
  // Where the turn stands at the start does not matter: any twelve in a row give ten different
  // mutexes, and the last two repeat the first two.
  for (auto& lock : locks) lock = &PoolOfTen::nextLock();
  EXPECT_THAT(std::set(locks.begin(), locks.end()), SizeIs(10));
  EXPECT_EQ(locks[10], locks[0]);
  EXPECT_EQ(locks[11], locks[1]);

  FMCountable<int, PoolOfTen> holder(new int);
  EXPECT_EQ(holder.releaseReference(), 0);
  holder.addReference();
  // Had the release above taken the count to -1, adding would give 0 and this release -1.
  EXPECT_EQ(holder.releaseReference(), 0);
}

TEST(Singletons, AreInitialisedOnceBeforeAnyThreadSeesThem) {
  static ACE_Thread_Mutex mutex;
  static Singleton<std::vector<int>> singleton(mutex);
  // The initialiser adds one element, so a thread that sees none came too early, and one that sees
  // two found it run again.
  const auto get = [] { return singleton.get([](auto& made) { made.push_back(1); }); };
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_THAT(*get(), SizeIs(1)); });
  }
  SingletonBase::destroyAll();
  // Called without the initialiser after the destruction, get() makes a new vector, which is
  // empty; the old one would still hold its element.
  EXPECT_THAT(*singleton.get(), IsEmpty());
}

TEST(ReadWriteLock, LetsNoNewReaderPastAWaitingWriter) {
  RW_Lock lock;
  Read_Lock_Guard reading(lock);
  const std::jthread writer([&] { Write_Lock_Guard writing(lock); });
  // Takes and gives back read locks until one is refused, which happens once the writer is
  // waiting. A lock that favoured readers would keep this loop running for good.
  std::jthread([&] {
    while (lock.tryacquire_read() == 0) lock.release();
  }).join();
  // Needed before the scope ends: writer is destroyed before reading, and its join would wait for
  // a lock that reading still holds.
  reading.release();
}

TEST(Text, NumbersAreReadWithoutWrappingAround) {
  // The whole text must be a number for parseNumber, while leadingNumber takes what stands at the
  // front, after blanks, and 0 if there is nothing. 4294967297 would wrap to 1; the first refuses
  // it and the second stops at INT32_MAX.
  const struct {
    const char* text;
    std::optional<int32_t> whole;
    int32_t leading;
  } cases[] = {
      {"12", 12, 12}, {"+7", 7, 7},   {"-2147483648", INT32_MIN, INT32_MIN},
      {" 3x", {}, 3}, {"+-1", {}, 0}, {"4294967297", {}, INT32_MAX},
      {"", {}, 0},
  };
  for (const auto& [text, whole, leading] : cases) {
    EXPECT_EQ(parseNumber(text), whole) << text;
    EXPECT_EQ(leadingNumber(text), leading) << text;
  }
}

TEST(Text, EscapesAndWideTextReadBack) {
  // The ampersand is escaped as well, so a text that already looks like an escape, "&cma-", is
  // told apart from a real comma.
  EXPECT_EQ(List2String({"a|b", "", "&cma-,;"}, ",", true), "a&vtl-b,,&amp-cma-&cma-&semi-");
  // Decoding goes through the text once: "&amp-cma-" becomes "&cma-" and not a comma. An unknown
  // escape such as "&x" stays.
  EXPECT_EQ(DecodeString("&amp-cma-&cma-&semi-&x"), "&cma-,;&x");
  EXPECT_EQ(StringToWstring("aü告😀"), L"aü告😀");
  EXPECT_EQ(WstringToString(L"aü告😀"), "aü告😀");
  // In turn: a continuation byte alone, an overlong form, a character cut short, a surrogate, and
  // a code point above U+10FFFF.
  for (const char* bad : {"\x80", "\xC0\xAF", "\xE5\x91", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << testing::PrintToString(bad);
  }
}

TEST(Text, StoredNamesTellEveryTwoNamesApartAndReadBack) {
  const std::string escape = "\uFFFF";
  // A byte that is not part of valid UTF-8, or a zero byte, is stored as U+FFFF and two upper-case
  // hex digits. U+FFFF in a name is escaped by its own three bytes, so no name can pass for the
  // stored form of another.
  const std::vector<std::pair<std::string, std::string>> cases{
      {".1.Café 告😀", ".1.Café 告😀"},
      {".Caf\uFFFD", ".Caf\uFFFD"},
      {".Caf\xe9", ".Caf" + escape + "E9"},
      {".Caf\xe8", ".Caf" + escape + "E8"},
      {std::string("a\0b", 3), "a" + escape + "00b"},
      {escape + "E9", escape + "EF" + escape + "BF" + escape + "BFE9"},
      {"\xC0\xAF", escape + "C0" + escape + "AF"},
      {"", ""},
  };
  std::set<std::string> stored;
  for (const auto& [name, form] : cases) {
    EXPECT_EQ(toStoredName(name), form) << testing::PrintToString(name);
    EXPECT_TRUE(isStoredName(form) && isValidUtf8(form)) << form;
    EXPECT_EQ(fromStoredName(form), name) << form;
    EXPECT_EQ(asStoredName(form), form) << form;
    EXPECT_EQ(readingsOfName(name).front(), form) << form;  // The inventory's own name first.
    // A name that holds U+FFFF is taken as stored if it can be.
    if (name.find(escape) == std::string::npos) {
      EXPECT_EQ(asStoredName(name), form) << form;
    }
    stored.insert(form);
  }
  // As many forms as names, so no two names share one.
  EXPECT_THAT(stored, SizeIs(cases.size()));
  // This text may be a name itself or the stored form of ".."-less byte E9, so both readings are
  // given, the name's own form first.
  EXPECT_THAT(readingsOfName(escape + "E9"),
              ElementsAre(escape + "EF" + escape + "BF" + escape + "BFE9", escape + "E9"));
  // No name is stored so: they are taken as they stand.
  for (const std::string& other : {escape, escape + "e9", escape + "41", escape + "E"}) {
    // In turn: no digits, lower-case digits, a byte that is valid by itself and so is never
    // escaped, and one digit too few.
    EXPECT_FALSE(isStoredName(other)) << other;
    EXPECT_EQ(fromStoredName(other), other);
  }
}

// Local times follow a change of the zone while the process runs.
TEST(SystemClock, SeparatesDaylightSavingAndFollowsTheZoneInForce) {
  // Only the time is fixed; the zone still comes from Clock, which is what is tested.
  struct SystemZone : Clock {
    std::chrono::milliseconds now() const override { return std::chrono::seconds(kSummer); }
  };
  setServerClock(std::make_shared<SystemZone>());
  // Leaves the zone set, so each currentLocalTime() below answers for the call before it: 32400
  // seconds ahead after Tokyo, and 3600 + 3600 = 7200 after the CET rule.
  const auto in = [](const char* zone, int32_t utc) {
    setenv("TZ", zone, 1);  // NOLINT(concurrency-mt-unsafe): no other thread runs.
    const ZoneOffset offset = Clock().zoneAt(utc);
    return std::pair(offset.standard, offset.daylightSaving);
  };
  EXPECT_EQ(in("America/New_York", kSummer), std::pair(-18000, 3600));
  EXPECT_EQ(in("America/New_York", kWinter), std::pair(-18000, 0));
  EXPECT_EQ(in("Asia/Tokyo", kSummer), std::pair(32400, 0));
  EXPECT_EQ(currentLocalTime(), int64_t{kSummer} + 32400);
  EXPECT_EQ(in("CET-1CEST,M3.5.0,M10.5.0/3", kSummer), std::pair(3600, 3600));
  EXPECT_EQ(currentLocalTime(), int64_t{kSummer} + 7200);
  EXPECT_EQ(QzFMTimeUtil::GetSvrCurrentDstOffset(kSummer), 3600);
  EXPECT_EQ(in("", kSummer), std::pair(0, 0));
  EXPECT_EQ(currentLocalTime(), kSummer);
  unsetenv("TZ");  // NOLINT(concurrency-mt-unsafe)
  setServerClock(nullptr);
}

TEST(Loading, StartsNoThreadAndOpensNoConnection) {
  // Linux lists one entry here for each thread of the process, so 1 means the main thread alone.
  const std::filesystem::directory_iterator threads("/proc/self/task");
  EXPECT_EQ(std::distance(begin(threads), end(threads)), 1);
  EXPECT_EQ(CDBMaintain::instance()->GetDBPool(), nullptr);
}

using Tracing = HostTest;

TEST_F(Tracing, TakesClientTextAsDataAndSkipsLevelsThatAreOff) {
  // The conversions follow the arguments' real types: the size is beyond 32 bits and is printed
  // whole, and the int8_t comes out as a number, not a character. The "%n%s" inside the argument
  // is not formatted again.
  traceError("name:%s, size:%d, id:%ld, level:%d", "%n%s{}", size_t{5000000000}, -1, int8_t{3});
  traceInfo("not at this level");
  EXPECT_THAT(host.traces.take(), ElementsAre("[16] name:%n%s{}, size:5000000000, id:-1, level:3"));
}

using HostClock = HostTest;

TEST_F(HostClock, ThatThrowsIsTracedAndTheSystemClockAnswers) {
  struct Throwing : Clock {
    bool standard = true;
    [[noreturn]] void fail() const {
      if (standard) throw std::runtime_error("no time");
      // Not derived from std::exception, so a handler for that type alone would let it through.
      throw 42;  // NOLINT(hicpp-exception-baseclass): hosts may throw anything.
    }
    std::chrono::milliseconds now() const override { fail(); }
    ZoneOffset zoneAt(int32_t /*utcSeconds*/) const override { fail(); }
    void sleep(std::chrono::milliseconds /*duration*/) override { fail(); }
  };
  for (const bool standard : {true, false}) {
    auto services = host.services();
    auto clock = std::make_shared<Throwing>();
    clock->standard = standard;
    services.clock = clock;
    installHostServices(services);
    // Read straight from the system's clock, as the value that the fallback must come close to.
    const auto system = std::chrono::floor<std::chrono::seconds>(Clock().now()).count();
    int32_t now = 0;
    ASSERT_NO_THROW(now = currentTime());
    EXPECT_LE(std::abs(now - system), 5);
    EXPECT_NO_THROW(currentLocalTime());
    EXPECT_NO_THROW(QzFMTimeUtil::GetSvrCurrentDstOffset(now));
    EXPECT_NO_THROW(Sleep(0));
    // The clock that serverClock() hands out also keeps the host's exception from the caller.
    EXPECT_NO_THROW(serverClock()->sleep(std::chrono::milliseconds(0)));
    const auto traces = host.traces.take();
    // Five calls were made above, and each leaves at least one trace.
    EXPECT_GE(traces.size(), 5U);
    EXPECT_THAT(traces, Each(HasSubstr("The host's clock threw"))) << standard;
  }
}

// A stamp a little ahead was made by a clock that runs fast: it is just made. One far ahead was
// made while the clock ran far ahead, which has since been set right: it is as old as it is far
// ahead.
TEST_F(HostClock, AgesAStampAheadByHowFarAheadItIs) {
  constexpr int64_t kTenYears = int64_t{3650} * kSecondsPerDay;
  // Up to kStampLeadSeconds ahead the age is 0; one second more and it jumps to the full distance.
  const std::pair<int64_t, int32_t> cases[] = {
      {-30, 30},
      {0, 0},
      {1, 0},
      {2 * kSecondsPerDay, 0},
      {kStampLeadSeconds, 0},
      {kStampLeadSeconds + 1, kStampLeadSeconds + 1},
      {kTenYears, kTenYears},
  };
  const int32_t now = currentTime();
  for (const auto& [ahead, age] : cases) {
    EXPECT_EQ(secondsSince(now + ahead), age) << ahead;
    EXPECT_EQ(ageOfStamp(now + ahead, now), age) << ahead;
  }
  // Distances beyond 32 bits stop at the largest int32_t instead of turning negative.
  EXPECT_EQ(secondsSince(uint32_t{0xFFFFFFFF}), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ageOfStamp(std::numeric_limits<int64_t>::min() / 2, 0),
            std::numeric_limits<int32_t>::max());
}

using DefaultServices = HostTest;

TEST_F(DefaultServices, GrantNothingAndNeitherDoesAServiceThatThrows) {
  struct Throwing : RightsService {
    bool isSuperUser(const SecurityToken&) const override { throw std::runtime_error("down"); }
  };
  // First no services at all, then a rights service that throws: in both rounds even root is
  // refused and has no user id.
  for (const HostServices& services : {HostServices{}, {.rights = std::make_shared<Throwing>()}}) {
    installHostServices(services);
    EXPECT_EQ(CFMCallSMImpl::instance()->isInSuperUserGroup(kRoot.Token), Result::NoRight);
    EXPECT_EQ(g_UserMaintain->GetUserID("root"), CUserIDMaintain::kNoSuchUser);
  }
}

}  // namespace
}  // namespace Zovoru::test
