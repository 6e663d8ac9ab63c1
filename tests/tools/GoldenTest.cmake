# partscore_golden_test(<name>
#     COMMAND <exe-or-target-genex> [args...]
#     [STATUS <n>]            expected exit status (default 0)
#     [STDIN <file>]          file fed to standard input (default: empty input)
#     [FIXTURE <dirs>...]     files copied into a fresh working directory first
#     [GOLDEN <dir>]          folder of golden files (default: tests/<dir>/golden)
#     [OUTPUTS <files>...]    files the program writes, compared with <GOLDEN>/<name>.<file>
#     [ENV <VAR=value>...]    extra environment for the program
#     [NO_STDERR])            do not compare standard error
#
# Runs the program as a process in its own working directory and compares standard output
# (<name>.stdout), standard error (<name>.stderr), the exit status and every listed output file
# byte for byte with the golden files. A stream without a golden file must be empty; every
# listed output file needs one. On a mismatch the actual text is written into the case's work
# folder as <file>.new; with UPDATE_GOLDEN=1 in the environment the golden files are rewritten
# (a stream's only when it is not empty).
set(_PARTSCORE_GOLDEN_RUNNER ${CMAKE_CURRENT_LIST_DIR}/golden_runner.cmake)

function(partscore_golden_test name)
  cmake_parse_arguments(PARSE_ARGV 1 G "NO_STDERR" "STATUS;STDIN;GOLDEN" "COMMAND;FIXTURE;OUTPUTS;ENV")
  if(NOT G_COMMAND)
    message(FATAL_ERROR "partscore_golden_test(${name}): COMMAND is required")
  endif()
  if(NOT DEFINED G_STATUS)
    set(G_STATUS 0)
  endif()
  if(NOT G_GOLDEN)
    set(G_GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/golden)
  endif()
  set(script "")
  foreach(var COMMAND FIXTURE OUTPUTS ENV)
    string(APPEND script "set(G_${var})\n")
    foreach(item IN LISTS G_${var})
      string(APPEND script "list(APPEND G_${var} [==[${item}]==])\n")
    endforeach()
  endforeach()
  string(APPEND script "set(G_NAME [==[${name}]==])\n")
  string(APPEND script "set(G_STATUS [==[${G_STATUS}]==])\n")
  string(APPEND script "set(G_STDIN [==[${G_STDIN}]==])\n")
  string(APPEND script "set(G_GOLDEN [==[${G_GOLDEN}]==])\n")
  string(APPEND script "set(G_NO_STDERR ${G_NO_STDERR})\n")
  string(APPEND script "set(G_WORK [==[${CMAKE_CURRENT_BINARY_DIR}/work/${name}]==])\n")
  string(APPEND script "include([==[${_PARTSCORE_GOLDEN_RUNNER}]==])\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/golden_cases/${name}.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${script}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -P ${file})
endfunction()
