include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zovoru_fm)

install(TARGETS zovoru_fm zovoru_platform EXPORT zovoru_fm)
install(DIRECTORY include/fm platform ${PROJECT_BINARY_DIR}/generated/platform
        DESTINATION ${ZOVORU_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN *.h PATTERN *.hh PATTERN *.idl PATTERN internal EXCLUDE)

install(EXPORT zovoru_fm NAMESPACE zovoru:: FILE zovoru_fm-targets.cmake DESTINATION ${package_dir})
write_basic_package_version_file(zovoru_fm-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/zovoru_fm-config.cmake ${PROJECT_BINARY_DIR}/zovoru_fm-config-version.cmake
        DESTINATION ${package_dir})
