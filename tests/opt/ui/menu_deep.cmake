# "--menu" typed 30,000 times at the menu: the nesting stops at its bound with one warning per
# further line, and the run ends normally at the end of its input.
# Run with -DPROG=<optui_prog> -DWORK=<scratch folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(lines 30000)
string(REPEAT "--menu\n" ${lines} input)
file(WRITE ${WORK}/input.txt "${input}-a 7\n")
execute_process(COMMAND ${PROG} dir --menu
  WORKING_DIRECTORY ${WORK}
  INPUT_FILE ${WORK}/input.txt
  OUTPUT_FILE ${WORK}/stdout.txt
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${err}")
endif()
# The command line starts the first menu, 15 lines nest further menus, the rest are refused.
string(REGEX MATCHALL "OPT Warning: Menus nested more than 16 deep: no further menu is started\n"
  warnings "${err}")
list(LENGTH warnings n)
math(EXPR expected "${lines} - 15")
if(NOT n EQUAL expected)
  message(FATAL_ERROR "${n} nesting warnings, expected ${expected}")
endif()
string(REGEX REPLACE "OPT Warning: Menus nested more than 16 deep: no further menu is started\n" ""
  rest "${err}")
if(NOT rest STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${rest}")
endif()
file(READ ${WORK}/stdout.txt out)
if(NOT out MATCHES "-> alpha=7\nbeta=2\nnsearch=3\n$")
  message(FATAL_ERROR "the values after the menu are missing")
endif()
