# find_package(zovoru_fm) gives the targets zovoru::fm and zovoru::platform.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(PkgConfig)
pkg_check_modules(ACE REQUIRED QUIET IMPORTED_TARGET ACE)
pkg_check_modules(OmniORB REQUIRED QUIET IMPORTED_TARGET omniDynamic4)

include(${CMAKE_CURRENT_LIST_DIR}/zovoru_fm-targets.cmake)
