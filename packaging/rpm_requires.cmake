# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE): adds
# to the .rpm's requirements the soname of every library that the packaged
# programs need, as rpm names a 64-bit library. A program that is a script
# has none.
if(CPACK_GENERATOR STREQUAL "RPM")
  foreach(program IN LISTS QV_PROGRAMS)
    execute_process(COMMAND "${QV_OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dynamic ERROR_QUIET)
    string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dynamic}")
    foreach(entry IN LISTS needed)
      string(REGEX REPLACE "^NEEDED +" "" soname "${entry}")
      set(requirement "${soname}()(64bit)")
      string(FIND "${CPACK_RPM_PACKAGE_REQUIRES}" "${requirement}" at)
      if(at EQUAL -1)
        string(APPEND CPACK_RPM_PACKAGE_REQUIRES ", ${requirement}")
      endif()
    endforeach()
  endforeach()
endif()
