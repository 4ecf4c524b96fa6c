# Read by CTest (a TEST_INCLUDE_FILES script): adds the private-namespace entries of one test
# executable, only for the kinds of suites it holds, as its own test list says. Listing at test
# time keeps the entries right when a suite is added to a file that had none.
#   QM_NETNS_EXE     the test executable        QM_NETNS_NAME  its CTest name
#   QM_NETNS_RUN     scripts/netns-run          QM_NETNS_ENV   environment of the entries
#   QM_CMAKE         cmake, for `cmake -E env`

if(NOT EXISTS "${QM_NETNS_EXE}")
  return() # not built yet; its own test entries report that
endif()

# The kinds found, cached beside the executable until it is rebuilt.
set(_cache "${QM_NETNS_EXE}.netns-kinds")
if(NOT EXISTS "${_cache}" OR "${QM_NETNS_EXE}" IS_NEWER_THAN "${_cache}")
  set(_kinds "")
  foreach(_suffix Netns NetnsVeth)
    execute_process(
      COMMAND "${QM_CMAKE}" -E env QT_QPA_PLATFORM=offscreen
              "${QM_NETNS_EXE}" --gtest_list_tests "--gtest_filter=*${_suffix}.*:*${_suffix}/*"
      OUTPUT_VARIABLE _list RESULT_VARIABLE _rc ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(WARNING "${QM_NETNS_NAME}: cannot list its tests (${_rc})")
      return()
    endif()
    # A case is listed on an indented line under its suite.
    if(_list MATCHES "\n  [^ \n]")
      list(APPEND _kinds ${_suffix})
    endif()
  endforeach()
  file(WRITE "${_cache}" "${_kinds}")
endif()
file(READ "${_cache}" _kinds)
list(FIND _kinds Netns _netns)
list(FIND _kinds NetnsVeth _netnsveth)

if(_netns GREATER -1)
  add_test(${QM_NETNS_NAME}.netns "${QM_NETNS_RUN}" "${QM_NETNS_EXE}" "--gtest_filter=*Netns.*:*Netns/*")
  set_tests_properties(${QM_NETNS_NAME}.netns PROPERTIES ENVIRONMENT "${QM_NETNS_ENV}" TIMEOUT 300)
endif()
if(_netnsveth GREATER -1)
  add_test(${QM_NETNS_NAME}.netnsveth "${QM_NETNS_RUN}" --veth "${QM_NETNS_EXE}" "--gtest_filter=*NetnsVeth.*:*NetnsVeth/*")
  set_tests_properties(${QM_NETNS_NAME}.netnsveth PROPERTIES ENVIRONMENT "${QM_NETNS_ENV}" TIMEOUT 300)
endif()
