// Marks what libzovoru_platform exports. Everything else in the library is hidden.
#pragma once

#define ZOVORU_PLATFORM_API __attribute__((visibility("default")))
