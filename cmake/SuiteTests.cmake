# Read by CTest (a TEST_INCLUDE_FILES script): adds the entries of one test executable, one per
# test suite, as its own test list says. Listing at test time keeps the entries right when a
# suite is added.
#   QM_SUITES_EXE    the test executable        QM_SUITES_NAME  its CTest name
#   QM_NETNS_RUN     scripts/netns-run          QM_SUITES_ENV   environment of the entries
#   QM_CMAKE         cmake, for `cmake -E env`
#
# One entry per suite, not per case: a process per case spends more on starting (a Qt
# application, the test fixtures) than many cases on their work; one per executable would run
# past any time-out that still catches a hung case, and separate entries spread over the CTest
# jobs. Suites whose name ends in "Netns" run inside a private network namespace
# (scripts/netns-run), those ending in "NetnsVeth" there with its veth pair.

if(NOT EXISTS "${QM_SUITES_EXE}")
  # Not built: an entry that fails and says so.
  add_test(${QM_SUITES_NAME}.NOT_BUILT "${QM_SUITES_EXE}")
  return()
endif()

# The suites found, one per line, cached beside the executable until it is rebuilt.
set(_cache "${QM_SUITES_EXE}.suites")
if(NOT EXISTS "${_cache}" OR "${QM_SUITES_EXE}" IS_NEWER_THAN "${_cache}")
  execute_process(
    COMMAND "${QM_CMAKE}" -E env QT_QPA_PLATFORM=offscreen "${QM_SUITES_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE _list RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    add_test(${QM_SUITES_NAME}.CANNOT_LIST "${QM_SUITES_EXE}" --gtest_list_tests)
    return()
  endif()
  set(_found "")
  # A suite is an unindented line "Suite." (a typed suite adds "  # TypeParam = ...").
  string(REPLACE "\n" ";" _lines "${_list}")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+)\\.( |$)")
      list(APPEND _found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${_cache}" "${_found}")
endif()
file(READ "${_cache}" _found)

foreach(_suite IN LISTS _found)
  # "Prefix/NameNetns" (parameterised) and "NameNetns/0" (typed) count by the suite's own name.
  if(_suite MATCHES "NetnsVeth(/|$)")
    set(_name ${QM_SUITES_NAME}.netnsveth.${_suite})
    add_test(${_name} "${QM_NETNS_RUN}" --veth "${QM_SUITES_EXE}" "--gtest_filter=${_suite}.*")
  elseif(_suite MATCHES "Netns(/|$)")
    set(_name ${QM_SUITES_NAME}.netns.${_suite})
    add_test(${_name} "${QM_NETNS_RUN}" "${QM_SUITES_EXE}" "--gtest_filter=${_suite}.*")
  else()
    set(_name ${QM_SUITES_NAME}.${_suite})
    add_test(${_name} "${QM_SUITES_EXE}" "--gtest_filter=${_suite}.*")
  endif()
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${QM_SUITES_ENV}" TIMEOUT 300)
endforeach()
