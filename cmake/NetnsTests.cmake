# Read by CTest (a TEST_INCLUDE_FILES script): adds the private-namespace entries of one test
# executable, one entry per suite, as its own test list says. Listing at test time keeps the
# entries right when a suite is added to a file that had none.
#   QM_NETNS_EXE     the test executable        QM_NETNS_NAME  its CTest name
#   QM_NETNS_RUN     scripts/netns-run          QM_NETNS_ENV   environment of the entries
#   QM_CMAKE         cmake, for `cmake -E env`
#
# One entry per suite, not per executable: a whole executable's namespace cases take minutes on
# a small loaded machine, past any one time-out that still catches a hung case, and separate
# entries spread over the CTest jobs.

if(NOT EXISTS "${QM_NETNS_EXE}")
  return() # not built yet; its own test entries report that
endif()

# The suites found, "<kind>|<suite>" each, cached beside the executable until it is rebuilt.
set(_cache "${QM_NETNS_EXE}.netns-suites")
if(NOT EXISTS "${_cache}" OR "${QM_NETNS_EXE}" IS_NEWER_THAN "${_cache}")
  set(_found "")
  foreach(_suffix Netns NetnsVeth)
    execute_process(
      COMMAND "${QM_CMAKE}" -E env QT_QPA_PLATFORM=offscreen
              "${QM_NETNS_EXE}" --gtest_list_tests "--gtest_filter=*${_suffix}.*:*${_suffix}/*"
      OUTPUT_VARIABLE _list RESULT_VARIABLE _rc ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(WARNING "${QM_NETNS_NAME}: cannot list its tests (${_rc})")
      return()
    endif()
    # A suite is an unindented line "Suite." (a typed suite adds "  # TypeParam = ...").
    string(REPLACE "\n" ";" _lines "${_list}")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^([^ ]+)\\.( |$)")
        list(APPEND _found "${_suffix}|${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${_cache}" "${_found}")
endif()
file(READ "${_cache}" _found)

foreach(_entry IN LISTS _found)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _kind)
  list(GET _parts 1 _suite)
  if(_kind STREQUAL "NetnsVeth")
    set(_name ${QM_NETNS_NAME}.netnsveth.${_suite})
    add_test(${_name} "${QM_NETNS_RUN}" --veth "${QM_NETNS_EXE}" "--gtest_filter=${_suite}.*")
  else()
    set(_name ${QM_NETNS_NAME}.netns.${_suite})
    add_test(${_name} "${QM_NETNS_RUN}" "${QM_NETNS_EXE}" "--gtest_filter=${_suite}.*")
  endif()
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${QM_NETNS_ENV}" TIMEOUT 300)
endforeach()
