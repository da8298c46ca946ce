# Runs test cases of ours that open file choosers and hand pictures to the
# AVI opener, and fails when anything below the program spoke on the
# terminal: the media framework's complaints about files it cannot read, or
# Wine's note that it cannot read the disk under drive Z: (a user who may not
# read that disk sees it at every chooser).
#   cmake -DRUN=<wine-run> -DCASES="<program>|<filter>,..." -P quiet_terminal.cmake
string(REPLACE "," ";" cases "${CASES}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 program)
  list(GET parts 1 filter)
  execute_process(COMMAND ${RUN} ${program} --gtest_filter=${filter}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${filter} failed (${rc}):\n${out}${err}")
  endif()
  # A filter that selects nothing (a renamed test) passes quietly otherwise.
  if(NOT out MATCHES "\\[==========\\] ([0-9]+) tests? from [0-9]+ test suites? ran" OR CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "${filter} selects no test case of ${program}")
  endif()
  foreach(noise "GStreamer-CRITICAL" "GStreamer-WARNING" "Read access denied")
    string(FIND "${out}${err}" "${noise}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${filter}: the terminal shows \"${noise}\":\n${err}")
    endif()
  endforeach()
endforeach()
