# Read by ctest (not by cmake) before the tests of tests/ and its sub-folders are listed:
# every test's TIMEOUT is multiplied by TUMBEL_TEST_TIME_FACTOR from ctest's environment,
# so a build whose programs run several times slower (scripts/test-sanitizers sets 4) keeps
# the same limits relative to its speed. Unset, 1 or below, or not a number: the limits stand.
# The whole-program tests read the same variable for their own waits (tests/e2e/GameProcess.h).

# The factor in hundredths (cmake's arithmetic is whole numbers; 2.5 gives 250), 100 when unset
# or unreadable.
function(_tumbel_time_percent out)
  set(_percent 100)
  if("$ENV{TUMBEL_TEST_TIME_FACTOR}" MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    string(SUBSTRING "${CMAKE_MATCH_3}00" 0 2 _hundredths)
    math(EXPR _percent "${CMAKE_MATCH_1} * 100 + 1${_hundredths} - 100")
  endif()
  set(${out} ${_percent} PARENT_SCOPE)
endfunction()

_tumbel_time_percent(_tumbel_percent)
# Once only (the file is read again for each test folder below), and only when it changes anything.
if(COMMAND _tumbel_timeouts_scaled OR _tumbel_percent LESS_EQUAL 100)
  return()
endif()
function(_tumbel_timeouts_scaled)
endfunction()

# The built-in stays reachable as _set_tests_properties; every argument is passed on as it
# came (bracket-quoted, so lists such as ENVIRONMENT keep their semicolons).
function(set_tests_properties)
  _tumbel_time_percent(_percent)
  set(_call "_set_tests_properties(")
  set(_is_timeout FALSE)
  math(EXPR _last "${ARGC} - 1")
  foreach(_i RANGE ${_last})
    set(_arg "${ARGV${_i}}")
    if(_is_timeout AND _arg MATCHES "^[0-9]+$")
      math(EXPR _arg "(${_arg} * ${_percent} + 99) / 100")
    endif()
    string(APPEND _call " [==[${_arg}]==]")
    if(_arg STREQUAL "TIMEOUT")
      set(_is_timeout TRUE)
    else()
      set(_is_timeout FALSE)
    endif()
  endforeach()
  cmake_language(EVAL CODE "${_call})")
endfunction()
