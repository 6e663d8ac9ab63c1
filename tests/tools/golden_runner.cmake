# Runs one golden case; the variables G_* come from the generated case file.
file(REMOVE_RECURSE ${G_WORK})
file(MAKE_DIRECTORY ${G_WORK})
# Result files that a run left in the fixture folder (tools/run-example writes them beside the
# bundled example) are not inputs: no fixture holds a tracked *.out or frontier file. With more
# than one fixture folder, a later one adds its files to the earlier ones'.
foreach(fixture IN LISTS G_FIXTURE)
  file(COPY ${fixture}/ DESTINATION ${G_WORK} PATTERN "*.out" EXCLUDE
       PATTERN "frontier.png" EXCLUDE PATTERN "frontier.frontier.txt" EXCLUDE
       PATTERN "frontier.tsv" EXCLUDE)
endforeach()

set(input_args)
if(G_STDIN)
  set(input_args INPUT_FILE ${G_STDIN})
else()
  file(WRITE ${G_WORK}/.empty-stdin "")
  set(input_args INPUT_FILE ${G_WORK}/.empty-stdin)
endif()

set(cmd ${G_COMMAND})
if(G_ENV)
  set(cmd ${CMAKE_COMMAND} -E env ${G_ENV} ${G_COMMAND})
endif()

execute_process(COMMAND ${cmd}
  WORKING_DIRECTORY ${G_WORK}
  ${input_args}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)

set(failures "")
if(NOT "${status}" STREQUAL "${G_STATUS}")
  string(APPEND failures "exit status ${status}, expected ${G_STATUS}\n")
endif()

set(update "$ENV{UPDATE_GOLDEN}")

# Compares one actual text with its golden file. For a stream (STREAM set) an absent golden file
# means the stream must be empty, and UPDATE_GOLDEN=1 writes its golden file only when the text
# is not empty (and removes a golden file that is no longer needed). An output file always has
# a golden file.
function(compare_text label actual golden)
  cmake_parse_arguments(PARSE_ARGV 3 C "STREAM" "" "")
  if(update)
    if(C_STREAM AND "${actual}" STREQUAL "")
      file(REMOVE ${golden})
    else()
      file(WRITE ${golden} "${actual}")
    endif()
    return()
  endif()
  if(EXISTS ${golden})
    file(READ ${golden} expected)
  elseif(C_STREAM)
    set(expected "")
  else()
    file(WRITE ${G_WORK}/${label}.new "${actual}")
    set(failures "${failures}missing golden file ${golden} (actual text in ${G_WORK}/${label}.new)\n" PARENT_SCOPE)
    return()
  endif()
  if(NOT actual STREQUAL expected)
    file(WRITE ${G_WORK}/${label}.new "${actual}")
    if(EXISTS ${golden})
      set(failures "${failures}${label} differs from ${golden}; actual text in ${G_WORK}/${label}.new\n" PARENT_SCOPE)
    else()
      set(failures "${failures}${label} must be empty (no golden file ${golden}); actual text in ${G_WORK}/${label}.new\n" PARENT_SCOPE)
    endif()
  endif()
endfunction()

compare_text(stdout "${out}" ${G_GOLDEN}/${G_NAME}.stdout STREAM)
if(NOT G_NO_STDERR)
  compare_text(stderr "${err}" ${G_GOLDEN}/${G_NAME}.stderr STREAM)
endif()
foreach(f IN LISTS G_OUTPUTS)
  if(EXISTS ${G_WORK}/${f})
    file(READ ${G_WORK}/${f} content)
  else()
    set(content "<no file ${f}>\n")
  endif()
  string(REPLACE "/" "_" label "${f}")
  compare_text(${label} "${content}" ${G_GOLDEN}/${G_NAME}.${label})
endforeach()

if(failures)
  message("---- stdout ----\n${out}---- stderr ----\n${err}----")
  message(FATAL_ERROR "${G_NAME}:\n${failures}")
endif()
