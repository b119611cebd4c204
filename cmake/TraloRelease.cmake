# cmake -DLRELEASE=<lrelease> -DTS=<file.ts> -DOUT=<file.lang> -P TraloRelease.cmake
# Makes the language module OUT from TS when every text of TS is translated;
# an incomplete translation ships no module (and removes an old one).
file(READ "${TS}" _content)
string(REGEX MATCHALL "<translation[^>]*type=\"unfinished\"" _open "${_content}")
list(LENGTH _open _count)
if(_count GREATER 0)
  file(REMOVE "${OUT}")
  message(STATUS "${TS}: ${_count} texts not translated yet, no module")
  return()
endif()
execute_process(COMMAND "${LRELEASE}" -silent "${TS}" -qm "${OUT}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "lrelease failed for ${TS}")
endif()
