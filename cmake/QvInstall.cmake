# The driver set as it goes onto a Windows machine.
#
#   cmake --install <build> --prefix DIR
#
# lays out the product, and nothing else, as a copy of the Windows folder:
#
#   DIR/TWAIN_32/QVDRVFB/   the driver folder: QVSRCE.DS, QVDEVM.DLL, QVUIDL.DLL,
#                           QVMONI.EXE and the default QVSRCE.INI
#   DIR/SYSTEM/             for the Windows system folder (SYSTEM on Windows
#                           95/98, SYSTEM32 on NT 4 and 2000): QVCOMX.DLL, which
#                           the device module, the applet and the monitor all
#                           look for there, and the applet QVPANL.CPL
#   DIR/QVMONI.INI          the monitor's settings, in the Windows folder
#   DIR/QVPORT.REG          the port settings (the parallel port LPT1)
#
# Settings files that the prefix already holds are kept: an older QVSRCE.INI
# or QVMONI.INI carries the user's settings.
#
# The stand-ins for the outside libraries (the source manager, the parallel
# port libraries, ASPI, Still Image, the colour-matching library) are a
# component of their own that a plain install leaves out; the Wine tests and
# the demo install them with --component standins where Windows keeps them.
# Every build also lays both out under <build>/image (the product) and
# <build>/image-standins, from which the Wine tests and the demo install.

set(QV_DRIVER_DIR TWAIN_32/QVDRVFB)

# A built target's file under its name on Windows (the build spells some
# extensions in lower case).
function(qv_install_binary target destination name)
  cmake_parse_arguments(I "" "COMPONENT" "" ${ARGN})
  if(I_COMPONENT)
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${destination} RENAME ${name}
            COMPONENT ${I_COMPONENT} EXCLUDE_FROM_ALL)
  else()
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${destination} RENAME ${name}
            COMPONENT product)
  endif()
endfunction()

# A settings file installed only where none is yet.
function(qv_install_default source destination)
  get_filename_component(name ${source} NAME)
  install(CODE "
    set(qv_target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    if(EXISTS \"\${qv_target}\")
      message(STATUS \"Kept: \${qv_target}\")
    else()
      file(INSTALL \"${source}\" DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    endif()" COMPONENT product)
endfunction()

set(qv_installed qvsrce qvdevm qvuidl qvmoni qvcomx qvpanl)
qv_install_binary(qvsrce ${QV_DRIVER_DIR} QVSRCE.DS)
qv_install_binary(qvdevm ${QV_DRIVER_DIR} QVDEVM.DLL)
qv_install_binary(qvuidl ${QV_DRIVER_DIR} QVUIDL.DLL)
qv_install_binary(qvmoni ${QV_DRIVER_DIR} QVMONI.EXE)
qv_install_binary(qvcomx SYSTEM QVCOMX.DLL)
qv_install_binary(qvpanl SYSTEM QVPANL.CPL)
qv_install_default(${PROJECT_SOURCE_DIR}/install/QVSRCE.INI ${QV_DRIVER_DIR})
qv_install_default(${PROJECT_SOURCE_DIR}/install/QVMONI.INI .)
install(FILES ${PROJECT_SOURCE_DIR}/install/QVPORT.REG DESTINATION . COMPONENT product)

set(qv_standins twain32 qvscanio qvbid32 wnaspi32 qvsti icmrt20a)
qv_install_binary(twain32 . TWAIN_32.DLL COMPONENT standins)
qv_install_binary(qvscanio ${QV_DRIVER_DIR} QVSCANIO.DLL COMPONENT standins)
qv_install_binary(qvbid32 ${QV_DRIVER_DIR} QVBID32.DLL COMPONENT standins)
qv_install_binary(wnaspi32 SYSTEM WNASPI32.DLL COMPONENT standins)
qv_install_binary(qvsti SYSTEM STI.DLL COMPONENT standins)
qv_install_binary(icmrt20a SYSTEM ICMRT20A.DLL COMPONENT standins)

add_custom_target(qv_image ALL
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/image
          --component product >/dev/null
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR}
          --prefix ${CMAKE_BINARY_DIR}/image-standins --component standins >/dev/null
  COMMENT "Laying out the installed driver set under image/")
add_dependencies(qv_image ${qv_installed} ${qv_standins})
