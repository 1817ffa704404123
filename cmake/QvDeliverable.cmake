# What every Windows deliverable (QVSRCE.DS, QVDEVM.DLL, QVCOMX.DLL,
# QVUIDL.DLL, QVPANL.CPL, QVMONI.EXE) is linked with so that it loads on
# Windows 95, 98, NT 4 and 2000:
#
#   qv_deliverable(TARGET)
#
# - the thread primitives of runtime/ as objects, so that the static C++
#   runtime does not take the winpthread library (and its imports) in;
# - the target is listed in QV_DELIVERABLES, which the import check of the
#   32-bit build walks.
set_property(GLOBAL PROPERTY QV_DELIVERABLES "")

function(qv_deliverable target)
  if(NOT QV_WINDOWS)
    return()
  endif()
  target_link_libraries(${target} PRIVATE qv_thread_support)
  set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${target})
endfunction()

# The 32-bit build's import check: each deliverable's imports against the
# allow-list of functions that all four target systems export. Registered
# once every folder has declared its deliverables.
function(qv_register_import_check)
  get_property(deliverables GLOBAL PROPERTY QV_DELIVERABLES)
  if(NOT deliverables)
    return()
  endif()
  set(files "")
  foreach(t ${deliverables})
    list(APPEND files $<TARGET_FILE:${t}>)
  endforeach()
  qv_host_check(NAME deliverable_imports KIND wine
                COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check-imports ${CMAKE_OBJDUMP}
                        ${CMAKE_SOURCE_DIR}/tools/win32-imports.allow ${files})
endfunction()
if(QV_WINDOWS AND NOT QV_WIN64)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_register_import_check)
endif()
