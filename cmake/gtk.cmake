# The GTK 3 back end of the dialog framework. The program in main/ and the GUI tests build on
# it; without GTK they are left out and the plain build goes on.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GTK3 QUIET IMPORTED_TARGET gtk+-3.0)
endif()
if(NOT GTK3_FOUND)
  message(WARNING "GTK 3 not found (libgtk-3-dev): camera-updater, camera-updater-sim and the GUI "
                  "tests are not built; the programs without a window are")
  return()
endif()

cu_library(cu_ui_gtk DIRS platform/ui/gtk LINKS cu_platform PkgConfig::GTK3)
