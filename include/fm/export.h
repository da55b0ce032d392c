// Marks what libzovoru_fm exports. Everything else in the library is hidden.
#pragma once

#define ZOVORU_FM_API __attribute__((visibility("default")))
