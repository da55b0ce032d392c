#pragma once

#include <cstdint>

namespace Zovoru::bench {

// The calls of operator new so far, those of the libraries included.
uint64_t allocationsOfThisThread();

}  // namespace Zovoru::bench
