# Installing: `cmake --install` into a temporary prefix gives the programs, the help document and
# desktop entries that desktop-file-validate accepts.
if(TARGET ogle AND TARGET trawl)
  add_test(NAME install.ProgramsHelpAndDesktopEntries
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${CMAKE_BINARY_DIR})
endif()
