#include "tests/support/allocations.h"

#include <execinfo.h>
#include <link.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zovoru::test {
namespace {

// The code of the library's own shared objects.
struct Code {
  uintptr_t begin;
  uintptr_t end;
};

constexpr size_t kMaxCodeSegments = 16;
constexpr int kMaxFrames = 128;

struct LibraryCode {
  std::array<Code, kMaxCodeSegments> segments{};
  size_t count = 0;

  bool contains(const void* address) const {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (size_t i = 0; i < count; ++i) {
      if (at >= segments[i].begin && at < segments[i].end) return true;
    }
    return false;
  }
};

int addLibraryCode(dl_phdr_info* object, size_t /*size*/, void* into) {
  auto& code = *static_cast<LibraryCode*>(into);
  if (!object->dlpi_name || !std::strstr(object->dlpi_name, "libzovoru_")) return 0;
  for (int i = 0; i < object->dlpi_phnum && code.count < kMaxCodeSegments; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const uintptr_t begin = object->dlpi_addr + segment.p_vaddr;
    code.segments[code.count++] = {begin, begin + segment.p_memsz};
  }
  return 0;
}

const LibraryCode& libraryCode() {
  static const LibraryCode code = [] {
    LibraryCode found;
    dl_iterate_phdr(addLibraryCode, &found);
    std::array<void*, 1> warmUp{};  // The first backtrace loads the unwinder, which allocates.
    backtrace(warmUp.data(), 1);
    return found;
  }();
  return code;
}

// Plain thread-locals, which need no allocation of their own.
thread_local bool t_armed = false;
thread_local bool t_unwinding = false;
thread_local int64_t t_failAt = 0;
thread_local bool t_lasting = false;
thread_local int64_t t_seen = 0;
thread_local int t_spared = 0;

// Whether the library is on the stack: a test's own arguments and checks neither count nor fail.
bool isLibraryAllocation() {
  std::array<void*, kMaxFrames> frames{};
  t_unwinding = true;
  const int depth = backtrace(frames.data(), kMaxFrames);
  t_unwinding = false;
  const LibraryCode& code = libraryCode();
  for (int i = 0; i < depth; ++i) {
    if (code.contains(frames[i])) return true;
  }
  return false;
}

void countOrFail() {
  if (!t_armed || t_spared > 0 || t_unwinding || !isLibraryAllocation()) return;
  ++t_seen;
  if (t_seen == t_failAt || (t_lasting && t_failAt > 0 && t_seen > t_failAt)) {
    throw std::bad_alloc();
  }
}

void* allocate(std::size_t size, std::align_val_t alignment = std::align_val_t{0}) {
  countOrFail();
  const auto align = static_cast<std::size_t>(alignment);
  if (size == 0) size = 1;
  void* memory = align <= alignof(std::max_align_t)
                     ? std::malloc(size)
                     : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* allocateOrNull(std::size_t size, std::align_val_t alignment = std::align_val_t{0}) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

FailingAllocation::FailingAllocation(int64_t nth) : m_nth(nth) {
  libraryCode();
  t_seen = 0;
  t_failAt = nth;
  t_armed = true;
}

FailingAllocation::~FailingAllocation() { t_armed = false; }

int64_t FailingAllocation::seen() { return t_seen; }

AllocationLimit::AllocationLimit(int64_t nth) : FailingAllocation(nth) { t_lasting = true; }

AllocationLimit::~AllocationLimit() { t_lasting = false; }

SparedAllocations::SparedAllocations() { ++t_spared; }

SparedAllocations::~SparedAllocations() { --t_spared; }

}  // namespace Zovoru::test

// NOLINTBEGIN(misc-new-delete-overloads): every form is replaced, each pair over malloc and free.
void* operator new(std::size_t size) { return Zovoru::test::allocate(size); }
void* operator new[](std::size_t size) { return Zovoru::test::allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  return Zovoru::test::allocate(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return Zovoru::test::allocate(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return Zovoru::test::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return Zovoru::test::allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t align,
                   const std::nothrow_t& /*tag*/) noexcept {
  return Zovoru::test::allocateOrNull(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align,
                     const std::nothrow_t& /*tag*/) noexcept {
  return Zovoru::test::allocateOrNull(size, align);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t /*align*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t /*align*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*align*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/, std::align_val_t /*align*/) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t /*align*/,
                     const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t /*align*/,
                       const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);
}
// NOLINTEND(misc-new-delete-overloads)
