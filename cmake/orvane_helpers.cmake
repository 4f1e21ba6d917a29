# Builds a loadable module library from the framework and the given object
# libraries, exporting only the two entry points.
function(orvane_module_library name)
  # The framework's objects first, as sources, and the rest after them: the
  # order sets where each function lands, and with the framework after the
  # equaliser the silent pass-through ran some 10% slower.
  add_library(${name} SHARED $<TARGET_OBJECTS:orvane_framework> $<TARGET_OBJECTS:orvane_exports>)
  target_link_libraries(${name} PRIVATE orvane_wire ${ARGN})
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "")
    # Static runtime so the DLL imports nothing but Windows system DLLs.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--exclude-all-symbols)
  else()
    target_link_options(${name} PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/framework/exports.map")
    # clang's sanitizer runtimes live in the executable that loads the library,
    # so an instrumented library has undefined symbols by design.
    if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (ORVANE_SANITIZE OR ORVANE_BUILD_FUZZ)))
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()

# Executables run under the cross-compiling emulator must not depend on
# runtime DLLs that are not on the emulator's path.
function(orvane_static_runtime target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
