# CPack pre-build script: before the staged files are archived, give all of them one fixed
# time and the folders fixed permissions, so that the ZIP does not depend on when, or with
# which umask, the build ran. The time is SOURCE_DATE_EPOCH when set, else the time of the last
# commit, else a fixed date. (The files' permissions come from the install rules.)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  find_package(Git QUIET)
  set(epoch "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CPACK_VELORIN_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1767225600) # 2026-01-01 00:00:00 UTC
  endif()
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(SORT staged)
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
execute_process(COMMAND touch -h -d @${epoch} ${staged} "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not set the time of the staged files")
endif()

# The ZIP's DOS times are local times: make them the same for every builder.
set(ENV{TZ} UTC)
