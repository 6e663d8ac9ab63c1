# Runs one golden case; the variables G_* come from the generated case file.
file(REMOVE_RECURSE ${G_WORK})
file(MAKE_DIRECTORY ${G_WORK})
if(G_FIXTURE)
  file(COPY ${G_FIXTURE}/ DESTINATION ${G_WORK})
endif()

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

# Compares one actual text with its golden file.
function(compare_text label actual golden)
  if(update)
    file(WRITE ${golden} "${actual}")
    return()
  endif()
  if(NOT EXISTS ${golden})
    file(WRITE ${G_WORK}/${label}.new "${actual}")
    set(failures "${failures}missing golden file ${golden} (actual text in ${G_WORK}/${label}.new)\n" PARENT_SCOPE)
    return()
  endif()
  file(READ ${golden} expected)
  if(NOT actual STREQUAL expected)
    file(WRITE ${G_WORK}/${label}.new "${actual}")
    set(failures "${failures}${label} differs from ${golden}; actual text in ${G_WORK}/${label}.new\n" PARENT_SCOPE)
  endif()
endfunction()

compare_text(stdout "${out}" ${G_GOLDEN}/${G_NAME}.stdout)
if(NOT G_NO_STDERR)
  compare_text(stderr "${err}" ${G_GOLDEN}/${G_NAME}.stderr)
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
