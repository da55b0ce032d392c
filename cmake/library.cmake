set(ZOVORU_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zovoru)

# Adds libzovoru_<name>, known to hosts as zovoru::<name>. It exports what its headers mark and
# nothing else, not even the standard templates that it instantiates.
function(zovoru_add_library name)
  set(target zovoru_${name})
  set(exports ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  add_library(${target} SHARED ${ARGN})
  add_library(zovoru::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH $ORIGIN
    LINK_DEPENDS ${exports})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${ZOVORU_INSTALL_INCLUDEDIR}>)
  target_link_options(${target} PRIVATE LINKER:--version-script=${exports})
endfunction()
